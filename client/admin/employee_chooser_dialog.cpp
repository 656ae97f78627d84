/*
 * Lets the user search the staff and gather employees into m_selection, which the opening form
 * reads back after the dialog closes. The search boxes and combos feed search(). refresh turns
 * that into a condition string and sends it with the chosen department id. The grid is then
 * refilled from the reply chain. collect copies the ticked rows into the selection. Each change to
 * the selection goes through showSelection, which rewrites the count label and the names line.
 */
#include "client/admin/employee_chooser_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/admin/department_chooser_dialog.h"
#include "client/admin/organization_page.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/shell/form_message.h"
#include "net/exchange.h"

namespace {

// Loads one list of id and text pairs into the combo, with each id as the item's data. The combo
// is left with no current item, so the field starts unset.
void fillCombo(QComboBox* box, const char* key) {
    std::vector<std::pair<int32_t, std::string>> pairs;
    core::LoadComboPairs(core::clientContext(), key, pairs, 1, 8);
    for (const auto& [id, text] : pairs) box->addItem(QString::fromStdString(text), id);
    box->setCurrentIndex(-1);
}

// A combo with no current item yields an empty text, which is what search() sends for an unset
// field.
std::string comboText(const QComboBox* box) {
    return box->currentIndex() >= 0 ? box->currentText().toStdString() : std::string();
}

} // namespace

// The layout stacks the search grid, the buttons, the ticked list and then the selection line.
// Combos are filled last, and showSelection runs once so the count label reads 已选 0 人 from the
// start.
EmployeeChooserDialog::EmployeeChooserDialog(QWidget* parent)
    : QDialog(parent), m_chosenCount(new QLabel(this)), m_chosen(new QLineEdit(this)), m_ids(new QLineEdit(this)),
      m_jobNums(new QLineEdit(this)), m_names(new QLineEdit(this)), m_department(new QLineEdit(this)),
      m_sex(new QComboBox(this)), m_position(new QComboBox(this)), m_state(new QComboBox(this)),
      m_list(new EditableGrid(this)) {
    setWindowTitle(QStringLiteral("选择员工"));
    resize(900, 600);
    // Both lines are only filled by code: the department through chooseDepartment and the
    // selection through showSelection.
    for (QLineEdit* e : {m_chosen, m_department}) e->setReadOnly(true);
    m_chosen->setObjectName(QStringLiteral("chosen"));
    m_chosen->setFocusPolicy(Qt::NoFocus);

    // The selection is one line of names with their job numbers: a second row of 工号 and 姓名
    // boxes above the search boxes reads as a second search and invites typing where nothing
    // can be typed.
    auto* chosen = new QHBoxLayout;
    chosen->addWidget(m_chosenCount);
    chosen->addWidget(m_chosen, 1);

    // Each button's object name is its caption, so a button can be found by the text it shows.
    auto button = [this](const char* caption, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(caption));
        // Enter belongs to the search boxes (it searches); no button is pressed by it.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* search = new QGridLayout;
    search->addWidget(new QLabel(QStringLiteral("ID号"), this), 0, 0);
    search->addWidget(m_ids, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("工号"), this), 0, 2);
    search->addWidget(m_jobNums, 0, 3);
    search->addWidget(new QLabel(QStringLiteral("姓名"), this), 0, 4);
    search->addWidget(m_names, 0, 5);
    search->addWidget(new QLabel(QStringLiteral("部门"), this), 1, 0);
    auto* dep = new QHBoxLayout;
    dep->addWidget(m_department);
    QPushButton* choose = button("选", [this] { chooseDepartment(); });
    choose->setFixedWidth(28);
    dep->addWidget(choose);
    search->addLayout(dep, 1, 1);
    search->addWidget(new QLabel(QStringLiteral("性别"), this), 1, 2);
    search->addWidget(m_sex, 1, 3);
    search->addWidget(new QLabel(QStringLiteral("职位"), this), 1, 4);
    search->addWidget(m_position, 1, 5);
    search->addWidget(new QLabel(QStringLiteral("在职状态"), this), 2, 0);
    search->addWidget(m_state, 2, 1);
    // Enter in any of the three text boxes runs the same refresh as the 刷新 button.
    for (QLineEdit* e : {m_ids, m_jobNums, m_names}) connect(e, &QLineEdit::returnPressed, this, [this] { refresh(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button("刷新", [this] { refresh(); }));
    buttons->addWidget(button("添加", [this] { collect(); }));
    buttons->addWidget(button("列表全选", [this] { checkAll(); }));
    buttons->addWidget(button("列表反选", [this] { invertChecks(); }));
    buttons->addWidget(button("清空条件", [this] { clearConditions(); }));
    buttons->addWidget(button("清空已选", [this] { clearSelection(); }));
    buttons->addStretch(1);
    buttons->addWidget(button("确定", [this] { accept(); }));
    buttons->addWidget(button("关闭窗口", [this] { reject(); }));

    m_list->SetCheckBoxes(true);
    m_list->SetFullRowSelect(true);
    m_list->SetRowHeight(22);
    const std::pair<const char*, int> columns[] = {{"ID号", 110}, {"工号", 90},  {"姓名", 100}, {"部门", 230},
                                                   {"职位", 100}, {"性别", 70}, {"状态", 90}};
    int col = 0;
    for (auto [title, width] : columns) m_list->InsertColumn(col++, QString::fromUtf8(title), core::AlignLeft, width);
    m_list->table().column(0).data |= 1u << 16; // ids sort as numbers

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(search);
    lay->addLayout(buttons);
    lay->addWidget(m_list, 1);
    lay->addLayout(chosen);
    shell::addMessageLine(this);
    shell::markField(m_ids, QStringLiteral("ID号"));
    shell::markField(m_jobNums, QStringLiteral("工号"));
    shell::markField(m_names, QStringLiteral("姓名"));

    fillCombo(m_sex, "sex");
    fillCombo(m_position, "Position");
    fillCombo(m_state, "State");
    // A freshly built dialog has an empty selection, so this sets the count label and clears the
    // names line.
    showSelection();
    // The user comes to type a search: the first box takes the keys.
    m_ids->setFocus(Qt::OtherFocusReason);
}

// An id of 0 means no department; refresh leaves the department out of the request when the id is
// not positive.
void EmployeeChooserDialog::setDepartment(int32_t id, const QString& name) {
    m_departmentId = id;
    m_department->setText(name);
}

core::ChooserSearch EmployeeChooserDialog::search() const {
    core::ChooserSearch s;
    s.ids = m_ids->text().toStdString();
    s.jobNums = m_jobNums->text().toStdString();
    s.names = m_names->text().toStdString();
    s.sex = comboText(m_sex);
    s.position = comboText(m_position);
    s.state = comboText(m_state);
    return s;
}

// Returns 0 without touching the network reply when the send fails; otherwise it returns whatever
// ReceiveChain returns.
int EmployeeChooserDialog::refresh() {
    auto& ctx = core::clientContext();
    if (ctx.clearOutput) ctx.clearOutput();
    const std::string condition = core::BuildChooserCondition(search());
    // The grid is emptied before sending, so a failed send or reply leaves an empty list rather
    // than the previous results.
    m_list->DeleteAllItems();
    net::NetPacket p(0x05, 0x10);
    // The department travels beside the condition text, only when one has been chosen; for
    // example, id 12 is sent as the text "12".
    if (m_departmentId > 0) p.setText1(std::to_string(m_departmentId));
    if (!net::SendWithText(p, ctx.conn, condition)) return 0;
    // Each chunk of the reply is appended as rows as it arrives; the grid is redrawn once, after
    // the whole chain.
    int rc = net::ReceiveChain("获取员工信息 ", ctx.conn, p, [this](std::span<const char> payload) {
        m_list->AppendRows(payload.data(), payload.size(), true);
    });
    m_list->refresh();
    return rc;
}

// Columns 0, 1 and 2 are ID号, 工号 and 姓名, in the order the constructor inserted them.
void EmployeeChooserDialog::collect() {
    for (int r = 0; r < m_list->GetItemCount(); ++r) {
        if (!m_list->GetCheck(r)) continue;
        m_selection.add(m_list->GetItemText(r, 0).toStdString(), m_list->GetItemText(r, 1).toStdString(),
                        m_list->GetItemText(r, 2).toStdString());
        // Unticking the row after adding it means a second 添加 does not pass the same row again
        // unless it is ticked anew.
        m_list->SetCheck(r, false);
    }
    showSelection();
}

void EmployeeChooserDialog::checkAll() { m_list->CheckAll(true); }

void EmployeeChooserDialog::invertChecks() {
    for (int r = 0; r < m_list->GetItemCount(); ++r) m_list->SetCheck(r, !m_list->GetCheck(r));
}

// Only the search conditions are reset; the list and the gathered selection are kept.
void EmployeeChooserDialog::clearConditions() {
    for (QLineEdit* e : {m_ids, m_jobNums, m_names}) e->clear();
    for (QComboBox* c : {m_sex, m_position, m_state}) c->setCurrentIndex(-1);
    setDepartment(0, QString());
}

void EmployeeChooserDialog::clearSelection() {
    m_selection.clear();
    showSelection();
}

// The department changes only when the chooser is accepted; cancelling keeps the previous one.
void EmployeeChooserDialog::chooseDepartment() {
    DepartmentChooserDialog dlg(this);
    if (dlg.exec() == QDialog::Accepted) setDepartment(dlg.departmentId(), dlg.name());
}

// Names and job numbers are comma lists paired by position. For example, names "张三,李四" and job
// numbers "001," give "张三(001), 李四" and 已选 2 人.
void EmployeeChooserDialog::showSelection() {
    const auto names = QString::fromStdString(m_selection.names).split(',', Qt::SkipEmptyParts);
    // Empty job numbers are kept here so that positions stay aligned with the names.
    const auto jobs = QString::fromStdString(m_selection.jobNums).split(',');
    QStringList shown;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A name with no job number at its position is shown bare.
        const QString job = i < jobs.size() ? jobs[i].trimmed() : QString();
        shown << (job.isEmpty() ? names[i] : names[i] + '(' + job + ')');
    }
    m_chosenCount->setText(QStringLiteral("已选 %1 人").arg(names.size()));
    m_chosen->setText(shown.join(QStringLiteral(", ")));
    m_chosen->setToolTip(m_chosen->text());
}

// Joins the label and the names line with a space, for example "已选 2 人 张三(001), 李四".
QString EmployeeChooserDialog::chosenLine() const { return m_chosenCount->text() + ' ' + m_chosen->text(); }
