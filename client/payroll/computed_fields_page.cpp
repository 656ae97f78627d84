/*
 * Edits the computed fields of one type, m_type. The left grid lists the base fields and the right
 * grid lists the computed fields already added. Double-clicking a base field or pressing a token
 * button changes the formula box through core's edit-state helpers, which take the text, caret and
 * selection and return the new state; every formula change also refreshes the Chinese reading
 * shown below it. The add, rename, caption, delete and formula buttons first run core's checks,
 * report an issue and focus its field, and otherwise ask core to change the stored field and
 * mirror the result in the right grid.
 */
#include "client/payroll/computed_fields_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/shell/form_message.h"

namespace {
// The base grid's column captions, in the order load fills them: the name first, then the five
// cells.
const char* const kBaseTitles[6] = {"字段", "中文", "类型|数据", "可空", "占用|内存", "主键"};
} // namespace

ComputedFieldsPage::ComputedFieldsPage(uint16_t type, QWidget* parent) : QWidget(parent), m_type(type) {
    m_base = new EditableGrid(this);
    m_base->setObjectName(QStringLiteral("基本字段(可用计算)"));
    // Wide enough for "Sam_HolidayOvertime" and "decimal(18,2)" at common font sizes.
    const int widths[6] = {150, 100, 110, 44, 60, 44};
    for (int i = 0; i < 6; ++i) m_base->InsertColumn(i, QString::fromUtf8(kBaseTitles[i]), core::AlignLeft, widths[i]);
    m_base->SetRowHeight(22);
    m_extended = new EditableGrid(this);
    m_extended->setObjectName(QStringLiteral("已扩展计算字段"));
    m_extended->InsertColumn(0, QStringLiteral("英文名"), core::AlignLeft, 130);
    m_extended->InsertColumn(1, QStringLiteral("中文名"), core::AlignLeft, 110);
    m_extended->SetRowHeight(22);
    m_name = new QLineEdit(this);
    m_name->setMaxLength(16);
    m_caption = new QLineEdit(this);
    m_highlight = new QLineEdit(this);
    m_formula = new QPlainTextEdit(this);
    m_chinese = new QPlainTextEdit(this);
    // Read-only because only refreshChinese writes it.
    m_chinese->setReadOnly(true);

    m_base->setMinimumHeight(240);
    m_extended->setMinimumHeight(240);
    m_formula->setMaximumHeight(110);
    m_chinese->setMaximumHeight(90);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("基本字段(可用计算)"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("已扩展计算字段"), this), 0, 3);
    g->addWidget(m_base, 1, 0, 6, 3);
    g->addWidget(m_extended, 1, 3, 6, 3);
    auto btn = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        // The object name is the caption, so button() can find the button again by its text.
        b->setObjectName(text);
        return b;
    };
    g->addWidget(m_highlight, 7, 0, 1, 2);
    g->addWidget(btn(QStringLiteral("基本字段高亮")), 7, 2);
    g->addWidget(new QLabel(QStringLiteral("*英文名:"), this), 7, 3);
    g->addWidget(m_name, 7, 4);
    auto* nameBtns = new QHBoxLayout;
    nameBtns->addWidget(btn(QStringLiteral("添加")));
    nameBtns->addWidget(btn(QStringLiteral("修改")));
    g->addLayout(nameBtns, 7, 5);
    g->addWidget(new QLabel(QStringLiteral("*中文名"), this), 8, 3);
    g->addWidget(m_caption, 8, 4);
    auto* captionBtns = new QHBoxLayout;
    captionBtns->addWidget(btn(QStringLiteral("删除")));
    auto* recaption = btn(QStringLiteral("修改"));
    // Two buttons are captioned 修改, so this one gets its own object name; otherwise button("修改")
    // could find either one.
    recaption->setObjectName(QStringLiteral("修改中文名"));
    captionBtns->addWidget(recaption);
    g->addLayout(captionBtns, 8, 5);
    auto* tokens = new QHBoxLayout;
    // The caption 一 stands for minus; tokenOf below maps it to "-".
    for (const char* t : {"+", "一", "*", "/", "%", "（）", "[]", "case  when ... end  结构"}) tokens->addWidget(btn(QString::fromUtf8(t)));
    g->addLayout(tokens, 9, 0, 1, 6);
    g->addWidget(new QLabel(QStringLiteral("*计算公式:"), this), 10, 0);
    g->addWidget(m_formula, 11, 0, 2, 5);
    g->addWidget(btn(QStringLiteral("修改公式")), 11, 5);
    g->addWidget(new QLabel(QStringLiteral("中文公式:"), this), 13, 0);
    g->addWidget(m_chinese, 14, 0, 2, 6);
    g->addWidget(new QLabel(QStringLiteral("注意：计算字段非物理存在,值结果由系统自动维护,不允许TSQL手动更新"), this), 16, 0, 1, 6);
    // Only the grid rows stretch, so any extra height goes to the two lists.
    for (int r = 1; r <= 6; ++r) g->setRowStretch(r, 1);
    shell::markField(m_name, QStringLiteral("英文名"));
    shell::markField(m_caption, QStringLiteral("中文名"));
    shell::markField(m_formula, QStringLiteral("公式"));

    connect(m_base, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { insertBaseField(i.row()); });
    connect(m_extended, &RowListBase::rowClicked, this, [this](int row, int) { selectExtended(row); });
    connect(m_formula, &QPlainTextEdit::textChanged, this, [this] { refreshChinese(); });
    connect(button(QStringLiteral("基本字段高亮")), &QPushButton::clicked, this,
            [this] { m_base->SetHighlightText(m_highlight->text()); });
    connect(button(QStringLiteral("添加")), &QPushButton::clicked, this, [this] { addField(); });
    connect(button(QStringLiteral("修改")), &QPushButton::clicked, this, [this] { renameField(); });
    connect(recaption, &QPushButton::clicked, this, [this] { recaptionField(); });
    connect(button(QStringLiteral("删除")), &QPushButton::clicked, this, [this] { deleteField(); });
    connect(button(QStringLiteral("修改公式")), &QPushButton::clicked, this, [this] { reformulateField(); });
    // Maps each caption to the token passed to TokenText; （） and [] are not listed because they
    // wrap the selection instead of inserting.
    const std::pair<const char*, const char*> tokenOf[] = {{"+", "+"}, {"一", "-"}, {"*", "*"}, {"/", "/"}, {"%", "%"},
                                                           {"case  when ... end  结构", "case"}};
    for (const auto& [caption, token] : tokenOf) {
        // Copied into a std::string so each lambda owns its token after the array goes out of
        // scope.
        std::string t = token;
        connect(button(QString::fromUtf8(caption)), &QPushButton::clicked, this, [this, t] { insertToken(t); });
    }
    connect(button(QStringLiteral("（）")), &QPushButton::clicked, this, [this] { wrap("(", ")"); });
    connect(button(QStringLiteral("[]")), &QPushButton::clicked, this, [this] { wrap("[", "]"); });
    load();
}

QPushButton* ComputedFieldsPage::button(const QString& text) const { return findChild<QPushButton*>(text); }

void ComputedFieldsPage::load() {
    auto& ctx = core::clientContext();
    // Each base row keeps the field's id as row data, which insertBaseField uses later to find the
    // field in m_fields.
    if (core::LoadBaseFields(ctx, m_type, m_fields))
        for (const auto& f : m_fields) {
            int row = m_base->InsertItem(m_base->GetItemCount(), QString::fromStdString(f.name), f.id);
            const std::string cells[5] = {f.caption, f.sqlType, f.nullable, f.size, f.key};
            for (int c = 0; c < 5; ++c) m_base->SetItemText(row, c + 1, QString::fromStdString(cells[c]));
        }
    std::vector<core::ComputedRow> rows;
    // Each computed row keeps its id as row data, which selection, delete, rename and recaption
    // all read.
    if (core::LoadComputedFields(ctx, m_type, rows))
        for (const auto& r : rows) {
            int row = m_extended->InsertItem(m_extended->GetItemCount(), QString::fromStdString(r.name), r.id);
            m_extended->SetItemText(row, 1, QString::fromStdString(r.caption));
        }
}

core::EditState ComputedFieldsPage::editState() const {
    QTextCursor c = m_formula->textCursor();
    // Gives the selection bounds and the caret position as QTextCursor counts them over the plain
    // text.
    return {m_formula->toPlainText().toStdString(), c.selectionStart(), c.selectionEnd(), c.position()};
}

void ComputedFieldsPage::applyEditState(const core::EditState& s) {
    m_formula->setPlainText(QString::fromStdString(s.text));
    QTextCursor c = m_formula->textCursor();
    // The caret is clamped to the new text's length, so a caret of 15 in a 10-character text lands
    // at 10; the selection is not restored.
    c.setPosition(std::min<int>(s.caret, m_formula->toPlainText().size()));
    m_formula->setTextCursor(c);
    m_formula->ensureCursorVisible();
    m_formula->setFocus();
}

void ComputedFieldsPage::insertBaseField(int row) {
    // Ignores a double-click that did not land on a row.
    if (row < 0 || row >= m_base->GetItemCount()) return;
    // The row's own id names the field: after a header click the rows no longer follow m_fields.
    const int32_t id = m_base->GetItemData(row);
    for (const auto& f : m_fields)
        if (f.id == id) return applyEditState(core::InsertAtCaret(editState(), core::NullSafeField(f.name, f.sqlType)));
}

void ComputedFieldsPage::insertToken(const std::string& token) {
    applyEditState(core::InsertAtCaret(editState(), core::TokenText(token)));
}

void ComputedFieldsPage::wrap(const std::string& open, const std::string& close) {
    applyEditState(core::WrapSelection(editState(), open, close));
}

void ComputedFieldsPage::refreshChinese() {
    // Uses m_fields, so only base fields loaded by load() can be rendered by their captions.
    m_chinese->setPlainText(QString::fromStdString(core::ChineseRendering(m_formula->toPlainText().toStdString(), m_fields)));
}

void ComputedFieldsPage::report(const core::FormIssue& issue) {
    core::clientContext().OutputMessage(issue.level, issue.text);
    // Picks the widget to focus from the issue's field; any other field, such as XF_List, falls
    // through to the computed grid.
    QWidget* w = issue.field == core::XF_Name ? static_cast<QWidget*>(m_name)
               : issue.field == core::XF_Caption ? static_cast<QWidget*>(m_caption)
               : issue.field == core::XF_Formula ? static_cast<QWidget*>(m_formula)
                                                 : static_cast<QWidget*>(m_extended);
    shell::focusField(w);
}

int32_t ComputedFieldsPage::selectedId() const {
    const int row = m_extended->GetSelectionMark();
    // 0 means no row is selected; the checks receive selectedId() > 0 so they can report this.
    return row >= 0 ? m_extended->GetItemData(row) : 0;
}

void ComputedFieldsPage::selectExtended(int row) {
    if (row < 0 || row >= m_extended->GetItemCount()) return;
    QString name = m_extended->GetItemText(row, 0);
    // A leading "Ex_" is dropped for the name box, so "Ex_Bonus" shows as "Bonus".
    m_name->setText(name.startsWith(QStringLiteral("Ex_")) ? name.mid(3) : name);
    m_caption->setText(m_extended->GetItemText(row, 1));
    std::string formula;
    // The formula box changes only when the fetch succeeds, and its textChanged signal then
    // refreshes the Chinese reading.
    if (core::FetchComputedFormula(core::clientContext(), m_type, m_extended->GetItemData(row), formula))
        m_formula->setPlainText(QString::fromStdString(formula));
}

void ComputedFieldsPage::addField() {
    std::string name = m_name->text().toStdString(), caption = m_caption->text().toStdString(),
                formula = m_formula->toPlainText().toStdString();
    // Nothing is sent while a check reports an issue.
    if (auto issue = core::CheckNewComputed(name, caption, formula)) return report(issue);
    int id = core::AddComputedField(core::clientContext(), m_type, name, caption, formula);
    // A non-positive id means the add failed, so the grid is left as it was.
    if (id <= 0) return;
    int row = m_extended->InsertItem(m_extended->GetItemCount(), QString::fromStdString(name), id);
    m_extended->SetItemText(row, 1, QString::fromStdString(caption));
}

void ComputedFieldsPage::deleteField() {
    const int row = m_extended->GetSelectionMark();
    // With nothing selected, a tip is shown and focus goes to the computed grid.
    if (row < 0) return report({net::MsgTip, "请选择要删除的字段", core::XF_List});
    // The grid row is removed only when the delete call returns zero or more.
    if (core::DeleteComputedField(core::clientContext(), m_type, m_extended->GetItemData(row)) >= 0) m_extended->DeleteItem(row);
}

void ComputedFieldsPage::renameField() {
    std::string name = m_name->text().toStdString();
    if (auto issue = core::CheckComputedName(selectedId() > 0, name)) return report(issue);
    // The selection mark is read again to choose which row shows the new name.
    if (core::RenameComputedField(core::clientContext(), m_type, selectedId(), name) >= 0)
        m_extended->SetItemText(m_extended->GetSelectionMark(), 0, QString::fromStdString(name));
}

void ComputedFieldsPage::recaptionField() {
    std::string caption = m_caption->text().toStdString();
    if (auto issue = core::CheckComputedCaption(selectedId() > 0, caption)) return report(issue);
    if (core::RecaptionComputedField(core::clientContext(), m_type, selectedId(), caption) >= 0)
        m_extended->SetItemText(m_extended->GetSelectionMark(), 1, QString::fromStdString(caption));
}

void ComputedFieldsPage::reformulateField() {
    std::string formula = m_formula->toPlainText().toStdString();
    if (auto issue = core::CheckComputedFormula(selectedId() > 0, formula)) return report(issue);
    // The result is not used, because the grid shows no formula that would need updating.
    core::ReformulateComputedField(core::clientContext(), m_type, selectedId(), formula);
}
