/*
 * Shows a record type's stored base fields next to its list of stored formulas, and lets the user
 * add, modify, delete, enable or switch off those formulas. Both grids are filled once from the
 * server by load(). Clicking a formula row copies its columns into the edit boxes on the right.
 * Each button then sends one request for the selected row and changes that row in the grid only
 * when the request succeeds. Input problems are reported through report(), which also moves focus
 * to the box at fault.
 */
#include "client/payroll/salary_formulas_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/shell/form_message.h"

namespace {
// Column titles of the two grids, in column order; they match the widths set in the constructor.
const char* const kBaseTitles[6] = {"名|字段", "描述|字段", "类型|数据", "可空|属性", "内存|属性", "主键|属性"};
const char* const kListTitles[5] = {"启用", "描述", "顺序|执行", "方式|执行", "公式"};
} // namespace

// Layout: the base-field grid fills rows 1–6 of columns 0–2, and the edit form sits beside it in
// columns 3–5. Row 7 holds the highlight box and both button sets. The formula list spans all six
// columns from row 8.
SalaryFormulasPage::SalaryFormulasPage(uint16_t type, QWidget* parent) : QWidget(parent), m_type(type) {
    m_base = new EditableGrid(this);
    m_base->setObjectName(QStringLiteral("基础物理字段"));
    const int bw[6] = {120, 90, 90, 45, 45, 45};
    for (int i = 0; i < 6; ++i) m_base->InsertColumn(i, QString::fromUtf8(kBaseTitles[i]), core::AlignLeft, bw[i]);
    m_base->SetRowHeight(22);
    m_list = new EditableGrid(this);
    m_list->setObjectName(QStringLiteral("公式列表"));
    const int lw[5] = {40, 110, 45, 45, 360};
    for (int i = 0; i < 5; ++i) m_list->InsertColumn(i, QString::fromUtf8(kListTitles[i]), core::AlignLeft, lw[i]);
    m_list->SetRowHeight(22);
    m_highlight = new QLineEdit(this);
    m_order = new QLineEdit(this);
    m_mode = new QLineEdit(QStringLiteral("0"), this);
    m_desc = new QLineEdit(this);
    m_sql = new QPlainTextEdit(this);

    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("基础物理字段"), this), 0, 0);
    g->addWidget(m_base, 1, 0, 6, 3);
    g->addWidget(m_highlight, 7, 0);
    auto* hlField = new QPushButton(QStringLiteral("高亮字段"), this);
    auto* hlFormula = new QPushButton(QStringLiteral("高亮公式内容"), this);
    g->addWidget(hlField, 7, 1);
    g->addWidget(hlFormula, 7, 2);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("执行顺序*"), this), 0, 0);
    form->addWidget(m_order, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("方式"), this), 0, 2);
    form->addWidget(m_mode, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("描述*"), this), 1, 0);
    form->addWidget(m_desc, 1, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("sql公式*"), this), 2, 0);
    form->addWidget(m_sql, 3, 0, 3, 4);
    g->addLayout(form, 1, 3, 6, 3);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("添加"), this);
    auto* del = new QPushButton(QStringLiteral("删除"), this);
    m_toggle = new QPushButton(QStringLiteral("启用"), this);
    auto* mod = new QPushButton(QStringLiteral("修改"), this);
    for (auto* b : {add, del, m_toggle, mod}) buttons->addWidget(b);
    g->addLayout(buttons, 7, 3, 1, 3);
    g->addWidget(m_list, 8, 0, 5, 6);
    // Registers each required box under the name that checks use, so a message about that field
    // can focus it.
    shell::markField(m_order, QStringLiteral("执行顺序"));
    shell::markField(m_desc, QStringLiteral("描述"));
    shell::markField(m_sql, QStringLiteral("公式"));

    // Both highlight buttons read the same box; one marks matches in the base fields and the other
    // in the formulas.
    connect(hlField, &QPushButton::clicked, this, [this] { m_base->SetHighlightText(m_highlight->text()); });
    connect(hlFormula, &QPushButton::clicked, this, [this] { m_list->SetHighlightText(m_highlight->text()); });
    connect(m_list, &RowListBase::rowClicked, this, [this](int row, int) { selectFormula(row); });
    connect(add, &QPushButton::clicked, this, [this] { addFormula(); });
    connect(mod, &QPushButton::clicked, this, [this] { modifyFormula(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteFormula(); });
    connect(m_toggle, &QPushButton::clicked, this, [this] { toggleFormula(); });
    // Runs last, once both grids have their columns.
    load();
}

// If a load fails, its grid stays empty without a message. In both grids the first column is the
// item text and the server id is the item data. The other columns are written in the order of the
// cells array.
void SalaryFormulasPage::load() {
    auto& ctx = core::clientContext();
    std::vector<core::BaseFieldRow> fields;
    if (core::LoadBaseFields(ctx, m_type, fields))
        for (const auto& f : fields) {
            int row = m_base->InsertItem(m_base->GetItemCount(), QString::fromStdString(f.name), f.id);
            const std::string cells[5] = {f.caption, f.sqlType, f.nullable, f.size, f.key};
            for (int c = 0; c < 5; ++c) m_base->SetItemText(row, c + 1, QString::fromStdString(cells[c]));
        }
    std::vector<core::FormulaRow> rows;
    if (core::LoadFormulas(ctx, m_type, rows))
        for (const auto& r : rows) {
            int row = m_list->InsertItem(m_list->GetItemCount(), QString::fromStdString(r.enabled), r.id);
            const std::string cells[4] = {r.description, r.order, r.mode, r.sql};
            for (int c = 0; c < 4; ++c) m_list->SetItemText(row, c + 1, QString::fromStdString(cells[c]));
        }
}

// Any field other than order, description or SQL, including the list marker used when nothing is
// selected, sends focus to the formula list.
void SalaryFormulasPage::report(const core::FormIssue& issue) {
    core::clientContext().OutputMessage(issue.level, issue.text);
    QWidget* w = issue.field == core::FF_Order ? static_cast<QWidget*>(m_order)
               : issue.field == core::FF_Description ? static_cast<QWidget*>(m_desc)
               : issue.field == core::FF_Sql ? static_cast<QWidget*>(m_sql)
                                             : static_cast<QWidget*>(m_list);
    shell::focusField(w);
}

// Columns 1–4 go back into the form. The toggle button offers "关闭" only when column 0 is exactly
// "是"; for "否" or an empty cell it offers "启用".
void SalaryFormulasPage::selectFormula(int row) {
    if (row < 0 || row >= m_list->GetItemCount()) return;
    m_desc->setText(m_list->GetItemText(row, 1));
    m_order->setText(m_list->GetItemText(row, 2));
    m_mode->setText(m_list->GetItemText(row, 3));
    m_sql->setPlainText(m_list->GetItemText(row, 4));
    m_toggle->setText(m_list->GetItemText(row, 0) == QStringLiteral("是") ? QStringLiteral("关闭") : QStringLiteral("启用"));
}

// The raw box texts go to FillFormulaRecord. A returned issue is reported and makes the save stop
// before anything is sent.
bool SalaryFormulasPage::fill(const std::string& opName, net::FormulaRecord& r) {
    core::FormulaInput in{m_order->text().toStdString(), m_mode->text().toStdString(), m_desc->text().toStdString(),
                          m_sql->toPlainText().toStdString()};
    if (auto issue = core::FillFormulaRecord(in, opName, r)) {
        report(issue);
        return false;
    }
    return true;
}

// Order and mode are normalised through toInt, so " 07 " shows as "7" and non-numeric text as "0".
// Both callers pass an empty enabled text, so column 0 keeps whatever it held.
void SalaryFormulasPage::writeRow(int row, const std::string& enabled) {
    if (!enabled.empty()) m_list->SetItemText(row, 0, QString::fromStdString(enabled));
    m_list->SetItemText(row, 1, m_desc->text().trimmed());
    m_list->SetItemText(row, 2, QString::number(m_order->text().trimmed().toInt()));
    m_list->SetItemText(row, 3, QString::number(m_mode->text().trimmed().toInt()));
    m_list->SetItemText(row, 4, m_sql->toPlainText().trimmed());
}

// Operation 1 with the type in both id places; the result is the new formula's id, and any value
// of 0 or below leaves the list unchanged.
void SalaryFormulasPage::addFormula() {
    net::FormulaRecord r;
    if (!fill("添加计算公式 ", r)) return;
    int id = core::SaveFormula(core::clientContext(), m_type, 1, m_type, r);
    if (id <= 0) return;
    // A newly added formula starts as "否", so selecting it offers "启用".
    writeRow(m_list->InsertItem(m_list->GetItemCount(), QStringLiteral("否"), id), "");
}

void SalaryFormulasPage::modifyFormula() {
    const int row = m_list->GetSelectionMark();
    if (row < 0) return report({net::MsgTip, "请选择要修改的公式", core::FF_List});
    net::FormulaRecord r;
    if (!fill("修改计算公式 ", r)) return;
    // The row's item data is the stored formula id; a status of 0 or more counts as success.
    if (core::SaveFormula(core::clientContext(), m_type, 3, m_list->GetItemData(row), r) >= 0) writeRow(row, "");
}

void SalaryFormulasPage::deleteFormula() {
    const int row = m_list->GetSelectionMark();
    if (row < 0) return report({net::MsgTip, "请选择要删除的公式", core::FF_List});
    // The grid row is removed only after the server accepts the delete.
    if (core::DeleteFormula(core::clientContext(), m_type, m_list->GetItemData(row)) >= 0) m_list->DeleteItem(row);
}

void SalaryFormulasPage::toggleFormula() {
    const int row = m_list->GetSelectionMark();
    if (row < 0) return report({net::MsgTip, "请选择要修改的公式", core::FF_List});
    // The button's current text decides the direction. It was last set by selectFormula or by a
    // previous toggle.
    const bool on = m_toggle->text() == QStringLiteral("启用");
    if (core::SwitchFormula(core::clientContext(), m_type, m_list->GetItemData(row), on) < 0) return;
    m_toggle->setText(on ? QStringLiteral("关闭") : QStringLiteral("启用"));
    // Switched off, the column is left empty: "否" stays for formulas never enabled.
    m_list->SetItemText(row, 0, on ? QStringLiteral("是") : QString());
}
