#include "client/attendance/absence_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/absence_page.h"
#include "client/controls/row_list_base.h"
#include "client/shell/form_message.h"

AbsenceDialog::AbsenceDialog(RowListBase* viewList, int viewType, int mode, const QString& keyText, QWidget* parent)
    : QDialog(parent), m_page(new AbsencePage(viewList, viewType, mode, keyText, this)) {
    setWindowTitle(m_page->title());
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_page, QStringLiteral("基础信息"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    shell::addMessageLine(this);
    // 640 x 480 cut the end-time picker and the member columns; the layout's own size fits them
    // and still fits a 1366 x 768 screen.
    resize(sizeHint().expandedTo(QSize(760, 520)));
}

void OpenAbsenceEditor(int viewType, QWidget* view, int mode, const QString& ids) {
    RowListBase* list = qobject_cast<RowListBase*>(view);
    if (!list && view) list = view->findChild<RowListBase*>();
    AbsenceDialog dlg(list, viewType, mode, ids, view);
    if (dlg.page()->initialised()) dlg.exec();
}
