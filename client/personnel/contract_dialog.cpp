/*
 * Builds the labour-contract dialog around a core::ContractForm that holds the dates, the
 * probation flag and the lengths derived from them. Each date edit or probation toggle writes into
 * the form, lets it recompute and check itself, then redraws every control through showForm(). New
 * contracts start from default dates and the company's default probation. Modified ones are loaded
 * from the first selected record. save() checks the form, builds a record and sends one batch for
 * all chosen employees.
 */
#include "client/personnel/contract_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/shell/form_message.h"

namespace {
// Read-only boxes for the lengths the form computes; the user changes them only by changing dates.
QLineEdit* lengthBox(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setObjectName(name);
    e->setMaximumWidth(60);
    return e;
}
} // namespace

ContractDialog::ContractDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent)
    : PersonnelFormBase(viewList, viewType, mode, ids, parent) {
    setWindowTitle(QStringLiteral("添加\\修改劳动合同"));
    m_begin = dateEdit(QStringLiteral("合同开始时间"));
    m_end = dateEdit(QStringLiteral("合同结束时间"));
    m_probEnd = dateEdit(QStringLiteral("试用期结束时间"));
    m_probation = new QCheckBox(QStringLiteral("试用期结束"), this);
    m_years = lengthBox(this, QStringLiteral("合同时长(年)"));
    m_months = lengthBox(this, QStringLiteral("(月)"));
    m_probMonths = lengthBox(this, QStringLiteral("试用期时长(月)"));
    m_probDays = lengthBox(this, QStringLiteral("(天)"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("备注"));

    auto* g = new QGridLayout(this);
    g->addWidget(employeeRow(), 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("合同开始时间"), this), 1, 0);
    g->addWidget(m_begin, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("合同结束时间"), this), 1, 2);
    g->addWidget(m_end, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("合同时长(年)"), this), 2, 0);
    g->addWidget(m_years, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("(月)"), this), 2, 2);
    g->addWidget(m_months, 2, 3);
    g->addWidget(m_probation, 3, 0);
    g->addWidget(m_probEnd, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("试用期时长(月)"), this), 4, 0);
    g->addWidget(m_probMonths, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("(天)"), this), 4, 2);
    g->addWidget(m_probDays, 4, 3);
    g->addWidget(new QLabel(QStringLiteral("备注"), this), 5, 0);
    g->addWidget(m_remark, 5, 1, 1, 3);
    auto* saveBtn = new QPushButton(QStringLiteral("保存"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    g->addWidget(saveBtn, 6, 2);
    g->addWidget(closeBtn, 6, 3);
    // Remark and the three dates can be focused by reported issues; the length boxes have no
    // entry.
    markField(core::CF_Employees, chooseButton());
    markField(core::CF_Begin, m_begin);
    markField(core::CF_End, m_end);
    markField(core::CF_ProbEnd, m_probEnd);
    markField(core::CF_Remark, m_remark);

    // Defaults: the contract begins today and ends three years later, less one day. Probation ends
    // three months from today.
    m_form.begin = toYmd(QDate::currentDate());
    m_form.end = toYmd(QDate::currentDate().addYears(3).addDays(-1));
    m_form.probEnd = toYmd(QDate::currentDate().addMonths(3));
    // Called so the form's derived values match the default dates; its issue is not shown.
    m_form.endChanged();
    if (!modifying()) {
        // Record 0 is the company's defaults for a new contract: its probation, when one is set.
        net::ContractRecord defaults{};
        // Record id 0 is fetched; its probation months are applied only when the fetch succeeds
        // and its probation flag is set.
        if (core::FetchBatchRecord(core::clientContext(), m_viewType, core::FetchOpName(m_viewType), 0, &defaults,
                                   sizeof defaults) &&
            defaults.probation)
            m_form.applyDefaultProbation(defaults.probMonths);
    }
    if (modifying()) {
        net::ContractRecord r;
        std::string remark;
        // On failure the constructor returns before showForm and every connection;
        // OpenContractEditor shows the dialog only when opened() is true.
        m_opened = core::FetchBatchRecord(core::clientContext(), m_viewType, core::FetchOpName(m_viewType), firstId(), &r, sizeof r);
        if (!m_opened) return;
        core::ReadContractRecord(r, m_form, remark);
        m_remark->setText(QString::fromStdString(remark));
        showRecordEmployees();
    }
    showForm();
    connect(m_begin, &QDateEdit::dateChanged, this, [this] { dateChanged(m_begin); });
    connect(m_end, &QDateEdit::dateChanged, this, [this] { dateChanged(m_end); });
    connect(m_probEnd, &QDateEdit::dateChanged, this, [this] { dateChanged(m_probEnd); });
    // Turning probation on rechecks the probation end and reports any issue; turning it off only
    // redraws, which shows zero lengths.
    connect(m_probation, &QCheckBox::toggled, this, [this](bool on) {
        m_form.probation = on;
        if (on) report(m_form.probEndChanged());
        showForm();
    });
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    shell::addMessageLine(this);
}

void ContractDialog::showForm() {
    // Setting the dates and the box would fire their signals and run dateChanged and the checks
    // again. Blocking them keeps m_form as the only source.
    QSignalBlocker b1(m_begin), b2(m_end), b3(m_probEnd), b4(m_probation);
    m_begin->setDate(toDate(m_form.begin));
    m_end->setDate(toDate(m_form.end));
    m_probEnd->setDate(toDate(m_form.probEnd));
    m_probation->setChecked(m_form.probation);
    m_probEnd->setEnabled(m_form.probation);
    m_years->setText(QString::number(m_form.years));
    m_months->setText(QString::number(m_form.months));
    // With probation off the boxes show 0 while m_form keeps its probation values.
    m_probMonths->setText(QString::number(m_form.probation ? m_form.probMonths : 0));
    m_probDays->setText(QString::number(m_form.probation ? m_form.probDays : 0));
}

// The changed widget's date is copied into the form and the matching hook recomputes. The redraw
// comes before the report, so the message describes what is shown.
void ContractDialog::dateChanged(QDateEdit* which) {
    core::FormIssue issue;
    if (which == m_begin) {
        m_form.begin = toYmd(m_begin->date());
        issue = m_form.beginChanged();
    } else if (which == m_end) {
        m_form.end = toYmd(m_end->date());
        issue = m_form.endChanged();
    } else {
        m_form.probEnd = toYmd(m_probEnd->date());
        issue = m_form.probEndChanged();
    }
    showForm();
    report(issue);
}

core::BatchResult ContractDialog::save() {
    core::BatchResult none;
    none.stopped = true;
    // The check is told whether any employee is chosen.
    if (report(core::CheckContract(m_form, !m_ids.empty()))) return none;
    net::ContractRecord r;
    if (report(core::FillContractRecord(m_form, m_remark->text().toStdString(), r))) return none;
    // Without a list view no table is passed along with the batch.
    auto* table = m_viewList ? &m_viewList->table() : nullptr;
    auto res = core::SendBatchRecord(core::clientContext(), m_viewType, m_mode, core::BatchOpName(m_viewType, m_mode), m_ids, &r, sizeof r, table);
    finishBatch(res);
    return res;
}

void OpenContractEditor(QWidget* view, int mode, const QString& ids) {
    RowListBase* list = qobject_cast<RowListBase*>(view);
    // 83 is the view type this dialog is opened with.
    ContractDialog dlg(list, 83, mode, ids, view);
    if (dlg.opened()) dlg.exec();
}
