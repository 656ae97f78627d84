/*
 * Builds the salary calculation dialog with one SalaryCalcPage tab and opens it modally for a
 * record view.
 */
#include "client/payroll/salary_calc_dialog.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "client/payroll/salary_calc_page.h"
#include "client/shell/form_message.h"
#include "client/views/record_view.h"

SalaryCalcDialog::SalaryCalcDialog(uint16_t type, const QString& ids, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("计算"));
    m_tabs = new QTabWidget(this);
    m_salary = new SalaryCalcPage(type, ids, m_tabs);
    m_tabs->addTab(m_salary, QStringLiteral("薪资计算 "));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    shell::addMessageLine(this);
    resize(460, 220);
}

void OpenSalaryCalculation(QWidget* view, int, const QString& ids) {
    auto* v = qobject_cast<RecordView*>(view);
    // Without a RecordView, the type falls back to 72, the monthly salary's number, and no refresh
    // follows.
    SalaryCalcDialog dlg(v ? v->viewType() : 72, ids, view);
    dlg.exec();
    // What was computed shows at once.
    if (v) v->RunCommand(CMD_REFRESH);
}
