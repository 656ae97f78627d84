/*
 * Builds the dormitory information dialog: one tab holding a Page_DormitoryBase, plus a message
 * line and field marks set up in the constructor. OpenDormitoryInfo returns at once without
 * HasRight(76, 4). Otherwise it loads the page through OnInitDialog and shows the dialog modally,
 * whether or not that load succeeded.
 */
#include "client/dormitory/dlg_tpl_dormitory.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/core/context.h"
#include "client/dormitory/page_dormitorybase.h"
#include "client/shell/formmessage.h"

Dlg_Tpl_Dormitory::Dlg_Tpl_Dormitory(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("宿舍基础信息"));
    m_page = new Page_DormitoryBase(m_tabs);
    m_tabs->addTab(m_page, QStringLiteral("宿舍信息管理"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(1180, 720);
    shell::addMessageLine(this);
    m_page->markFields();
}

bool Dlg_Tpl_Dormitory::OnInitDialog() { return m_page->OnInitDialog(); }

void OpenDormitoryInfo(QWidget* parent) {
    if (!core::clientContext().HasRight(76, 4)) return;
    Dlg_Tpl_Dormitory dlg(parent);
    dlg.OnInitDialog();
    dlg.exec();
}
