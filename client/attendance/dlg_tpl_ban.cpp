/*
 * Puts the shift page and the shift group page on two tabs. The group page is built second and
 * given the shift page. OpenShiftDesign loads both pages before showing the dialog.
 */
#include "client/attendance/dlg_tpl_ban.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/page_ban.h"
#include "client/attendance/page_bangroup.h"
#include "client/shell/formmessage.h"

Dlg_Tpl_Ban::Dlg_Tpl_Ban(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("班次设计"));
    m_ban = new Page_Ban(m_tabs);
    // The shift page must exist first, because the group page is constructed with it.
    m_group = new Page_BanGroup(m_ban, m_tabs);
    m_tabs->addTab(m_ban, QStringLiteral("班次设置"));
    m_tabs->addTab(m_group, QStringLiteral("班组设置"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(1180, 640);
    shell::addMessageLine(this);
}

// The pages' own results are not checked, so this always returns true and the dialog is always
// shown.
bool Dlg_Tpl_Ban::OnInitDialog() {
    m_ban->OnInitDialog();
    m_group->OnInitDialog();
    return true;
}

void OpenShiftDesign(QWidget* parent) {
    Dlg_Tpl_Ban dlg(parent);
    if (dlg.OnInitDialog()) dlg.exec();
}
