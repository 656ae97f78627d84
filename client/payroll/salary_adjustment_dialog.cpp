/*
 * Builds the salary adjustment form for record type 73: sixteen amounts (six fixed items and ten
 * reserved ones), an effective date and a remark, written for each chosen employee. Reserved items
 * carry a server-kept description and a deduction flag. Clicking a label selects an item, and
 * describe and changeKind then send changes for it, updating the label only when the server
 * accepts. save reads the amounts in record order and checks them with core::FillAdjustRecord
 * before sending.
 */
#include "client/payroll/salary_adjustment_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/payroll_forms.h"
#include "client/shell/form_message.h"

namespace {
constexpr uint16_t kType = 73;
// Captions of record positions 0..5, in record order.
const char* const kFixed[6] = {"底薪", "餐补", "油补", "话补", "房补", "差旅费"};
} // namespace

SalaryAdjustmentDialog::SalaryAdjustmentDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent)
    : PersonnelFormBase(viewList, viewType, mode, ids, parent) {
    setWindowTitle(QStringLiteral("薪资调整"));
    auto& ctx = core::clientContext();
    auto* g = new QGridLayout(this);
    g->addWidget(employeeRow(), 0, 0, 1, 6);
    // Builds one integer-only, right-aligned amount edit starting at 0 and files it at position i
    // of m_amounts.
    auto amount = [this](int i) {
        auto* e = new QLineEdit(QStringLiteral("0"), this);
        e->setValidator(new QIntValidator(e));
        e->setAlignment(Qt::AlignRight);
        m_amounts[i] = e;
        return e;
    };
    // Three label-edit pairs per row: position 4, for example, goes to row 1 + 4/3 = 2, with its
    // label in column 2 and its edit in column 3.
    for (int i = 0; i < 6; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(kFixed[i]), this), 1 + i / 3, (i % 3) * 2);
        auto* e = amount(i);
        e->setObjectName(QString::fromUtf8(kFixed[i]));
        g->addWidget(e, 1 + i / 3, (i % 3) * 2 + 1);
    }
    // The reserved items by number; their labels are the descriptions the server keeps.
    auto* box = new QGroupBox(QStringLiteral("预留项目(点击名称可修改描述)"), this);
    auto* rg = new QGridLayout(box);
    for (int pos = 6; pos < 16; ++pos) {
        // Record positions 6..15 map to reserved item numbers through kAdjustReservedItem. Those
        // numbers index m_reserved and m_deductions, whose 11 slots leave 0 unused, and they set
        // the layout: item 5 sits in row 4/3 = 1, label column (4 % 3) * 2 = 2.
        const int item = net::kAdjustReservedItem[pos - 6];
        auto* label = new QPushButton(QStringLiteral("预留%1").arg(item), box);
        label->setFlat(true);
        label->setCheckable(true);
        m_reserved[item] = label;
        auto* e = new QLineEdit(QStringLiteral("0"), box);
        e->setValidator(new QIntValidator(e));
        e->setAlignment(Qt::AlignRight);
        m_amounts[pos] = e;
        rg->addWidget(label, (item - 1) / 3, ((item - 1) % 3) * 2);
        rg->addWidget(e, (item - 1) / 3, ((item - 1) % 3) * 2 + 1);
        connect(label, &QPushButton::clicked, this, [this, item] { selectItem(item); });
    }
    g->addWidget(box, 3, 0, 1, 6);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("描述"));
    auto* describeBtn = new QPushButton(QStringLiteral("修改描述"), this);
    g->addWidget(new QLabel(QStringLiteral("描述"), this), 4, 0);
    g->addWidget(m_description, 4, 1, 1, 3);
    g->addWidget(describeBtn, 4, 4);
    // Net pay adds a reserved item unless it is a deduction (a fine, the income tax withheld).
    m_deduction = new QCheckBox(QStringLiteral("扣款项"), this);
    m_deduction->setToolTip(QStringLiteral("勾选后该预留项目从实发工资中减去, 否则计入应发"));
    // Stays disabled until selectItem picks an item, since the flag belongs to a single item.
    m_deduction->setEnabled(false);
    g->addWidget(m_deduction, 4, 5);
    m_date = dateEdit(QStringLiteral("生效日期"));
    g->addWidget(new QLabel(QStringLiteral("生效日期"), this), 5, 0);
    g->addWidget(m_date, 5, 1);
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("备注"));
    g->addWidget(new QLabel(QStringLiteral("备注"), this), 6, 0);
    g->addWidget(m_remark, 6, 1, 1, 5);
    auto* saveBtn = new QPushButton(QStringLiteral("保存"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    g->addWidget(saveBtn, 7, 4);
    g->addWidget(closeBtn, 7, 5);
    markField(core::PY_Employees, chooseButton());
    markField(core::PY_Remark, m_remark);

    std::vector<std::string> names;
    std::vector<bool> deductions;
    // On success, names and deductions are read by item number 1..10, a blank name keeps the
    // placeholder caption, and each label's colour and tooltip follow its flag; on failure every
    // item stays a payment with its placeholder.
    if (core::LoadReservedItems(ctx, kType, names, &deductions))
        for (int item = 1; item <= 10; ++item) {
            if (!names[item].empty()) m_reserved[item]->setText(QString::fromStdString(names[item]));
            m_deductions[item] = deductions[item];
            showKind(item);
        }
    if (modifying()) {
        net::SalaryAdjustRecord r;
        // A record that cannot be fetched leaves the form empty for input; the reason is shown.
        if (core::FetchBatchRecord(ctx, kType, "获取基础薪资信息 ", firstId(), &r, sizeof r)) {
            core::AdjustInput in;
            core::ReadAdjustRecord(r, in);
            for (int i = 0; i < 16; ++i) m_amounts[i]->setText(QString::number(in.amounts[i]));
            // A zero year means the record holds no date, so the default date stays.
            if (in.date.y) m_date->setDate(toDate(in.date));
            m_remark->setText(QString::fromStdString(in.remark));
            showRecordEmployees();
        }
    }
    connect(describeBtn, &QPushButton::clicked, this, [this] { describe(); });
    // clicked, unlike toggled, is not emitted by setChecked, so the revert in changeKind and the
    // update in selectItem do not call back here.
    connect(m_deduction, &QCheckBox::clicked, this, [this](bool on) { changeKind(on); });
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    shell::addMessageLine(this);
}

// m_item is the selection that describe and changeKind act on; the description box starts from the
// label's current text, and the checkbox from the stored flag.
void SalaryAdjustmentDialog::selectItem(int item) {
    m_item = item;
    for (int i = 1; i <= 10; ++i) m_reserved[i]->setChecked(i == item);
    m_description->setText(m_reserved[item]->text());
    m_deduction->setEnabled(true);
    m_deduction->setChecked(m_deductions[item]);
    m_description->setFocus();
}

void SalaryAdjustmentDialog::showKind(int item) {
    // Deductions read in red beside the items that are paid.
    m_reserved[item]->setStyleSheet(m_deductions[item] ? QStringLiteral("color:#c00000;") : QString());
    m_reserved[item]->setToolTip(m_deductions[item] ? QStringLiteral("扣款项: 从实发工资中减去")
                                                    : QStringLiteral("应发项: 计入实发工资"));
}

// A result of zero or more means the server took the new kind; only then do the stored flag and
// the label change.
void SalaryAdjustmentDialog::changeKind(bool deduction) {
    if (m_item < 1) return;
    if (core::SetReservedKind(core::clientContext(), kType, m_item, deduction) >= 0) {
        m_deductions[m_item] = deduction;
        showKind(m_item);
    } else {
        m_deduction->setChecked(m_deductions[m_item]); // refused: the box shows what holds
    }
}

void SalaryAdjustmentDialog::describe() {
    auto& ctx = core::clientContext();
    if (m_item < 1) {
        ctx.OutputMessage(net::MsgTip, "请先点击要修改描述的预留项目");
        return;
    }
    // Surrounding spaces are dropped before sending, so on success the label shows exactly what
    // was stored; if a refused text was empty, the cursor goes back to the box.
    const std::string text = m_description->text().trimmed().toStdString();
    if (core::SetReservedItem(ctx, kType, m_item, text) >= 0) m_reserved[m_item]->setText(QString::fromStdString(text));
    else if (text.empty()) m_description->setFocus();
}

core::BatchResult SalaryAdjustmentDialog::save() {
    core::BatchResult none;
    none.stopped = true;
    if (m_ids.empty()) {
        report({net::MsgTip, "请选择员工", core::PY_Employees});
        return none;
    }
    core::AdjustInput in;
    // toInt gives 0 for text it cannot read, so an emptied box or a lone minus sign counts as 0.
    for (int i = 0; i < 16; ++i) in.amounts[i] = m_amounts[i]->text().toInt();
    in.date = toYmd(m_date->date());
    in.remark = m_remark->text().toStdString();
    net::SalaryAdjustRecord r;
    // An issue from FillAdjustRecord is shown and ends the save before anything is sent.
    if (report(core::FillAdjustRecord(in, r))) return none;
    auto* table = m_viewList ? &m_viewList->table() : nullptr;
    auto res = core::SendBatchRecord(core::clientContext(), m_viewType, m_mode,
                                     m_mode == 1 ? "添加薪资调整 " : "修改薪资调整记录 ", m_ids, &r, sizeof r, table);
    finishBatch(res);
    return res;
}

void OpenSalaryAdjustmentEditor(QWidget* view, int mode, const QString& ids) {
    // The form is shown only when opened() reports success; a view that is not a RowListBase gives
    // a null view list.
    SalaryAdjustmentDialog dlg(qobject_cast<RowListBase*>(view), kType, mode, ids, view);
    if (dlg.opened()) dlg.exec();
}
