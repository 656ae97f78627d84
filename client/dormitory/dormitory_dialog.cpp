/*
 * Builds the dormitory information dialog: one tab holding a DormitoryPage, plus a message line
 * and field marks set up in the constructor. OpenDormitoryInfo returns at once without
 * HasRight(76, 4). Otherwise it loads the page through OnInitDialog and shows the dialog modally,
 * ignoring whether that load succeeded.
 */
#include "client/dormitory/dormitory_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/dormitory/dormitory_page.h"
#include "client/shell/form_message.h"

DormitoryDialog::DormitoryDialog(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("宿舍基础信息"));
    m_page = new DormitoryPage(m_tabs);
    m_tabs->addTab(m_page, QStringLiteral("宿舍信息管理"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(1180, 720);
    shell::addMessageLine(this);
    m_page->markFields();
}

bool DormitoryDialog::OnInitDialog() { return m_page->OnInitDialog(); }

void OpenDormitoryInfo(QWidget* parent) {
    if (!core::clientContext().HasRight(76, 4)) return;
    DormitoryDialog dlg(parent);
    dlg.OnInitDialog();
    dlg.exec();
}
