/*
 * Hosts the shifts page and the shift groups page as tabs of one modal "班次设计" dialog. The groups
 * page is handed the shifts page so it can copy its shift list. OnInitDialog loads both pages
 * before exec; their results are ignored, so the dialog always opens.
 */
#include "client/attendance/shift_design_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/attendance/shifts_page.h"
#include "client/attendance/shift_groups_page.h"
#include "client/shell/form_message.h"

ShiftDesignDialog::ShiftDesignDialog(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("班次设计"));
    m_ban = new ShiftsPage(m_tabs);
    m_group = new ShiftGroupsPage(m_ban, m_tabs);
    m_tabs->addTab(m_ban, QStringLiteral("班次设置"));
    m_tabs->addTab(m_group, QStringLiteral("班组设置"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    resize(1180, 640);
    shell::addMessageLine(this);
}

bool ShiftDesignDialog::OnInitDialog() {
    m_ban->OnInitDialog();
    m_group->OnInitDialog();
    return true;
}

void OpenShiftDesign(QWidget* parent) {
    ShiftDesignDialog dlg(parent);
    if (dlg.OnInitDialog()) dlg.exec();
}
