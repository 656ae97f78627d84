/*
 * Builds a dialog that records one welfare payment (year, month, type, amount, remark) for the
 * employees chosen in the form base. For modification it first fetches the first selected record
 * and fills the boxes from it. save() validates the input into a record, then sends one batch for
 * all chosen ids, updating the view's table when there is one.
 */
#include "client/payroll/welfare_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/payroll_forms.h"
#include "client/payroll/month_combos.h"
#include "client/shell/form_message.h"

namespace {
// Record type used both to fetch a record for editing and as the view type given by
// OpenWelfareEditor.
constexpr uint16_t kType = 70;
} // namespace

WelfareDialog::WelfareDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent)
    : PersonnelFormBase(viewList, viewType, mode, ids, parent) {
    setWindowTitle(QStringLiteral("添加\\修改福利薪资"));
    m_amount = new QLineEdit(QStringLiteral("0"), this);
    m_amount->setObjectName(QStringLiteral("金额*"));
    // Accepts only integers, so toInt in save() reads a number; an empty box reads as 0.
    m_amount->setValidator(new QIntValidator(m_amount));
    m_year = new QComboBox(this);
    m_month = new QComboBox(this);
    fillYearMonth(m_year, m_month);
    m_type = new QComboBox(this);
    // Editable, so a type missing from the "Wel_Type" dictionary loaded below can still be typed.
    m_type->setEditable(true);
    m_type->setObjectName(QStringLiteral("福利类型*"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("备注"));

    auto* g = new QGridLayout(this);
    g->addWidget(employeeRow(), 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("年"), this), 1, 0);
    g->addWidget(m_year, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("月"), this), 1, 2);
    g->addWidget(m_month, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("福利类型*"), this), 2, 0);
    g->addWidget(m_type, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("金额*"), this), 2, 2);
    g->addWidget(m_amount, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("备注"), this), 3, 0);
    g->addWidget(m_remark, 3, 1, 1, 3);
    auto* saveBtn = new QPushButton(QStringLiteral("保存"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    g->addWidget(saveBtn, 4, 2);
    g->addWidget(closeBtn, 4, 3);
    // Links each checked field to its control, so a reported issue focuses it; an employee issue
    // lands on the choose button.
    markField(core::PY_Employees, chooseButton());
    markField(core::PY_Amount, m_amount);
    markField(core::PY_Type, m_type);
    markField(core::PY_Month, m_month);
    markField(core::PY_Remark, m_remark);

    fillCombo(m_type, "Wel_Type");
    if (modifying()) {
        net::WelfareRecord r;
        // A record that cannot be fetched leaves the form empty for input; the reason is shown.
        if (core::FetchBatchRecord(core::clientContext(), kType, " 获取福利信息", firstId(), &r, sizeof r)) {
            core::WelfareInput in;
            core::ReadWelfareRecord(r, in);
            m_amount->setText(QString::number(in.amount));
            // A stored year outside the prepared list is added first, otherwise setCurrentText
            // would not select it.
            if (m_year->findText(QString::fromStdString(in.year)) < 0) m_year->addItem(QString::fromStdString(in.year));
            m_year->setCurrentText(QString::fromStdString(in.year));
            m_month->setCurrentText(QString::fromStdString(in.month));
            selectText(m_type, in.type);
            m_remark->setText(QString::fromStdString(in.remark));
            showRecordEmployees();
        }
    }
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    shell::addMessageLine(this);
}

// Returns a result marked stopped whenever it ends before sending, so callers can tell that no
// batch ran.
core::BatchResult WelfareDialog::save() {
    core::BatchResult none;
    none.stopped = true;
    if (m_ids.empty()) {
        report({net::MsgTip, "请选择员工", core::PY_Employees});
        return none;
    }
    core::WelfareInput in;
    in.amount = m_amount->text().toInt();
    in.year = m_year->currentText().toStdString();
    in.month = m_month->currentText().toStdString();
    in.type = comboText(m_type);
    in.remark = m_remark->text().toStdString();
    net::WelfareRecord r;
    // A truthy report means FillWelfareRecord found a problem, which has already been shown.
    if (report(core::FillWelfareRecord(in, r))) return none;
    // Without a list view no table is passed along with the batch.
    auto* table = m_viewList ? &m_viewList->table() : nullptr;
    auto res = core::SendBatchRecord(core::clientContext(), m_viewType, m_mode,
                                     m_mode == 1 ? "添加福利记录 " : "修改福利记录 ", m_ids, &r, sizeof r, table);
    finishBatch(res);
    return res;
}

void OpenWelfareEditor(QWidget* view, int mode, const QString& ids) {
    // The cast gives nullptr when the view is not a RowListBase; the dialog then works without a
    // table.
    WelfareDialog dlg(qobject_cast<RowListBase*>(view), kType, mode, ids, view);
    if (dlg.opened()) dlg.exec();
}
