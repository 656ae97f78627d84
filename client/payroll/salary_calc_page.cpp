/*
 * Builds the page that starts the month's salary or dormitory fee computation. Given record ids
 * from the view, the records fix who and which month, and the chooser, year, month and
 * all-employees controls are disabled; otherwise the user chooses employees or ticks all.
 * computeSalary gathers the controls through request, has core check them and warns about missing
 * month inputs before asking the server.
 */
#include "client/payroll/salary_calc_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "client/admin/employee_chooser_dialog.h"
#include "client/core/context.h"
#include "client/core/dormitory.h"
#include "client/core/record_requests.h"
#include "client/payroll/month_combos.h"
#include "client/shell/form_message.h"

SalaryCalcPage::SalaryCalcPage(uint16_t type, const QString& ids, QWidget* parent)
    : QWidget(parent), m_type(type), m_records(!ids.isEmpty()), m_ids(ids) {
    m_choose = new QPushButton(QStringLiteral("选择员工"), this);
    m_choose->setAutoDefault(false); // Enter in a field opens no chooser
    m_names = new QLineEdit(this);
    m_names->setReadOnly(true);
    m_all = new QCheckBox(QStringLiteral("所有员工"), this);
    m_year = new QComboBox(this);
    m_month = new QComboBox(this);
    fillYearMonth(m_year, m_month);
    auto* dorm = new QPushButton(QStringLiteral("计算宿舍费用"), this);
    auto* salary = new QPushButton(QStringLiteral("计算薪资"), this);

    auto* g = new QGridLayout(this);
    g->addWidget(m_choose, 0, 0);
    g->addWidget(m_names, 0, 1, 1, 3);
    g->addWidget(m_all, 1, 0);
    g->addWidget(m_year, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("年"), this), 1, 2);
    g->addWidget(m_month, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("月"), this), 1, 4);
    g->addWidget(dorm, 2, 2);
    g->addWidget(salary, 2, 3);
    g->setRowStretch(3, 1);
    shell::markField(m_choose, QStringLiteral("计算员工"));
    shell::markField(m_year, QStringLiteral("年份"));
    shell::markField(m_month, QStringLiteral("月份"));

    if (m_records) {
        // The records decide who and which month: only the computation is left to start.
        std::string names;
        // The names field stays empty if the lookup fails, while the ids still go with the
        // request.
        if (core::GetEmpNameList(core::clientContext(), names, ids.toStdString(), type))
            m_names->setText(QString::fromStdString(names));
        for (QWidget* w : {static_cast<QWidget*>(m_choose), static_cast<QWidget*>(m_year), static_cast<QWidget*>(m_month),
                           static_cast<QWidget*>(m_all)})
            w->setEnabled(false);
    }
    // In record mode the chooser stays disabled whichever way the box turns.
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) { m_choose->setEnabled(!on && !m_records); });
    connect(m_choose, &QPushButton::clicked, this, [this] {
        EmployeeChooserDialog dlg(this);
        // A cancelled chooser or an empty choice keeps the previous employees.
        if (dlg.exec() == QDialog::Accepted && !dlg.chosenIds().isEmpty()) setEmployees(dlg.chosenIds(), dlg.chosenNames());
    });
    connect(salary, &QPushButton::clicked, this, [this] { computeSalary(); });
    connect(dorm, &QPushButton::clicked, this, [this] { computeDormitory(); });
}

void SalaryCalcPage::setEmployees(const QString& ids, const QString& names) {
    m_ids = ids;
    m_names->setText(names);
}

core::SalaryRequest SalaryCalcPage::request() const {
    core::SalaryRequest r;
    r.year = m_year->currentText().toStdString();
    r.month = m_month->currentText().toStdString();
    // Passes on whether the month was open to choose; in record mode the combos are disabled, so
    // this is false.
    r.combosEnabled = m_year->isEnabled();
    r.allEmployees = m_all->isChecked();
    r.idText = m_ids.toStdString();
    r.records = m_records;
    return r;
}

int SalaryCalcPage::computeSalary() {
    auto& ctx = core::clientContext();
    const auto r = request();
    // A failed check is shown and counts as stopped, returning 0.
    if (auto issue = core::CheckSalaryRequest(r)) {
        ctx.OutputMessage(issue.level, issue.text);
        return 0;
    }
    // Computed before the month's dormitory fees or attendance, pay silently lacks them: say so
    // first and let the user decide.
    if (!r.records) {
        std::string missing;
        // The month key joins the combo texts with a hyphen, and the "; " separators in the
        // missing-input text become line breaks in the question.
        if (core::MissingSalaryInputs(ctx, r.year + "-" + r.month, missing) > 0) {
            const QString text = QString::fromStdString(missing).replace(QStringLiteral("; "), QStringLiteral("\n"));
            // No is the default button, so pressing Enter cancels.
            if (QMessageBox::question(this, QStringLiteral("薪资计算"), text + QStringLiteral("\n\n仍然计算薪资?"),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
                ctx.OutputMessage(net::MsgTip, "薪资计算 已取消: " + missing);
                return 0;
            }
        }
    }
    return core::ComputeSalary(ctx, m_type, r);
}

// The month comes from the combos even in record mode, where they are disabled but still show the
// month that fillYearMonth chose.
int SalaryCalcPage::computeDormitory() {
    // The dormitory module's request: the fees of the month the combos show.
    return core::ComputeDormitoryFees(core::clientContext(),
                                      (m_year->currentText() + "-" + m_month->currentText()).toStdString(), "计算宿舍费用 ");
}
