/*
 * Wraps a RecordHistoryPanel and a single close button in a dialog. The history is loaded in the
 * constructor, and the result is kept so that callers can check loaded() before exec().
 */
#include "client/views/record_history_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/views/record_history_panel.h"

RecordHistoryDialog::RecordHistoryDialog(uint16_t viewType, int32_t recordId, QWidget* parent)
    : QDialog(parent), m_panel(new RecordHistoryPanel(this)) {
    setWindowTitle(QStringLiteral("修改记录"));
    resize(820, 420);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_panel);
    lay->addWidget(buttons);
    m_loaded = m_panel->load(viewType, recordId);
}
