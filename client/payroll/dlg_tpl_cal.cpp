/*
 * Builds the salary calculation dialog, a single tab holding the calculation page for the given
 * type and record ids, and opens it modally from a view.
 */
#include "client/payroll/dlg_tpl_cal.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/payroll/page_calsalary.h"
#include "client/shell/formmessage.h"
#include "client/views/qxbastview.h"

Dlg_Tpl_Cal::Dlg_Tpl_Cal(uint16_t type, const QString& ids, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("计算"));
    m_tabs = new QTabWidget(this);
    m_salary = new Page_CalSalary(type, ids, m_tabs);
    m_tabs->addTab(m_salary, QStringLiteral("薪资计算 "));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    shell::addMessageLine(this);
    resize(460, 220);
}

void OpenSalaryCalculation(QWidget* view, int, const QString& ids) {
    auto* v = qobject_cast<QXBastView*>(view);
    // A view that is not a QXBastView still gets the dialog, for type 72, but is not refreshed
    // afterwards.
    Dlg_Tpl_Cal dlg(v ? v->viewType() : 72, ids, view);
    dlg.exec();
    // What was computed shows at once.
    if (v) v->RunCommand(CMD_REFRESH);
}
