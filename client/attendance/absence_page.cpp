/*
 * Builds and runs the form that creates or edits one leave, recess, overtime or holiday record for
 * the view type it is given. The constructor lays out the widgets and calls init, which fills the
 * kind list from the server and, in mode 3, loads the record named by the first id of keyText.
 * Choosing employees reloads the shift groups; clicking a group lists its members, and clicking a
 * member copies that member's shift into the selected group row. save gathers the fields into
 * core::AbsenceInput, lets core check, build and store the record, and keeps the bound view list
 * in a change while the batch runs.
 */
#include "client/attendance/absence_page.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/admin/employee_chooser_dialog.h"
#include "client/attendance/attendance_ui.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "net/gbk.h"
#include "client/core/record_requests.h"
#include "client/core/field_check.h"
#include "client/output/output.h"
#include "client/shell/form_message.h"
#include "net/message.h"

namespace {

struct Kind {
    int type;
    const char *title, *dictionary;
};
const Kind kKinds[] = {{31, "请假单", "Afl_Type"}, {32, "休假单", "Rec_Type"}, {33, "加班申请", "Ove_Type"}, {36, "放假记录", "Vac_Type"}};

// Any view type not in kKinds gets the first entry's title and dictionary.
const Kind& kindOf(int type) {
    for (const auto& k : kKinds)
        if (k.type == type) return k;
    return kKinds[0];
}

core::ClientContext& ctx() { return core::clientContext(); }

} // namespace

AbsencePage::AbsencePage(RowListBase* viewList, int viewType, int mode, const QString& keyText, QWidget* parent)
    : QWidget(parent), m_view(viewList), m_viewType(viewType), m_mode(mode), m_employees(new QLineEdit(this)),
      m_choose(new QPushButton(QStringLiteral("选择员工"), this)), m_type(new QComboBox(this)),
      m_start(new QDateTimeEdit(this)), m_end(new QDateTimeEdit(this)), m_days(new QLineEdit(this)),
      m_minutes(new QLineEdit(this)), m_remark(new QLineEdit(this)), m_groups(new EditableGrid(this)),
      m_members(new EditableGrid(this)) {
    const Kind& k = kindOf(viewType);
    // Mode 3 is editing: the title gains the 修改 prefix and keyText is kept as the key; in any
    // other mode the key stays empty until employees are chosen.
    m_title = (mode == 3 ? QStringLiteral("修改") : QString()) + QString::fromUtf8(k.title);
    if (mode == 3) m_key = keyText;

    m_employees->setReadOnly(true);
    m_remark->setMaxLength(256);
    for (auto* e : {m_start, m_end}) {
        e->setMinimumWidth(170); // the whole date and time, and the calendar button
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
        // Both pickers start at today's midnight; the signal is connected only after this value is
        // set, so construction does not run updateDuration, and the duration fields get 0 by hand
        // below.
        e->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { updateDuration(); });
    }
    m_days->setText(QStringLiteral("0"));
    m_minutes->setText(QStringLiteral("0"));

    attendance_ui::styleSmallList(m_groups);
    attendance_ui::styleSmallList(m_members);
    // Both lists show every column without a scroll bar at the form's size.
    m_groups->setMinimumWidth(90 + 90 + 60 + 40);
    // Each minimum is the sum of the list's column widths plus 40.
    m_members->setMinimumWidth(80 + 80 + 50 + 80 + 40 + 40);
    m_groups->InsertColumn(0, QStringLiteral("班组"), core::AlignLeft, 90);
    m_groups->InsertColumn(1, QStringLiteral("班次"), core::AlignLeft, 90);
    m_groups->InsertColumn(2, QStringLiteral("ID"), core::AlignLeft, 60);
    const std::pair<const char*, int> members[] = {{"班组", 80}, {"班次", 80}, {"开始", 50}, {"结束", 80}, {"夜班", 40}};
    int col = 0;
    for (auto [t, w] : members)
        m_members->InsertColumn(col, QString::fromUtf8(t), col == 4 ? core::AlignCenter : core::AlignLeft, w), ++col;
    connect(m_groups, &RowListBase::rowClicked, this, [this](int row, int) { groupSelected(row); });
    connect(m_members, &RowListBase::rowClicked, this, [this](int row, int) { memberSelected(row); });
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseEmployees(); });
    m_choose->setAutoDefault(false); // Enter in a field opens no chooser

    auto* top = new QHBoxLayout;
    top->addWidget(m_choose);
    top->addWidget(m_employees, 1);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("类型*"), this), 0, 0);
    form->addWidget(m_type, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("开始时间"), this), 1, 0);
    form->addWidget(m_start, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("结束时间"), this), 1, 2);
    form->addWidget(m_end, 1, 3);
    auto* dur = new QHBoxLayout;
    dur->addWidget(m_days);
    dur->addWidget(new QLabel(QStringLiteral("分"), this));
    dur->addWidget(m_minutes);
    form->addWidget(new QLabel(QStringLiteral("时长  (天):"), this), 2, 0);
    form->addLayout(dur, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("备注说明(限长256个字母或者128个汉字)"), this), 3, 0, 1, 2);
    form->addWidget(m_remark, 4, 0, 1, 4);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_groups, 1);
    lists->addWidget(m_members, 1);
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(saveButton);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(form);
    lay->addLayout(lists, 1);
    lay->addLayout(bottom);

    // m_ok keeps whether init loaded everything it needed.
    m_ok = init();
}

bool AbsencePage::init() {
    std::vector<std::pair<int32_t, std::string>> pairs;
    // The kinds are the view's own codes: asked for as the view's drop-down attribute.
    if (core::LoadComboPairs(ctx(), kindOf(m_viewType).dictionary, pairs, 1, m_viewType) != 1) return false;
    for (const auto& [id, text] : pairs) m_type->addItem(QString::fromStdString(text), id);
    // No kind is chosen at first, so the user has to pick one.
    m_type->setCurrentIndex(-1);
    if (m_mode != 3) return true;
    // Editing keeps the record's employees fixed: the chooser is disabled and their names come
    // from the server for the ids in the key.
    m_choose->setEnabled(false);
    std::string names;
    if (!core::GetEmpNameList(ctx(), names, m_key.toStdString(), m_viewType)) return false;
    m_employees->setText(QString::fromStdString(names));
    // Only the first id of a comma-separated key picks the record shown; for example "265, 270"
    // loads record 265.
    const int32_t id = m_key.section(QLatin1Char(','), 0, 0).trimmed().toInt();
    net::AbsenceRecord r;
    if (!core::FetchAbsence(ctx(), m_viewType, id, r)) return false;
    m_type->setCurrentIndex(m_type->findData(r.type));
    auto when = [](const char* t) {
        return QDateTime::fromSecsSinceEpoch(core::RecordTimeSecs(net::fieldText(t, 28)));
    };
    {
        // Blocking the signals keeps updateDuration from running, so the days and minutes stored
        // with the record, set next, are not overwritten by a recomputed span.
        const QSignalBlocker b1(m_start), b2(m_end);
        m_start->setDateTime(when(r.begin));
        m_end->setDateTime(when(r.end));
    }
    m_days->setText(QString::number(r.days));
    m_minutes->setText(QString::number(r.minutes));
    m_remark->setText(QString::fromStdString(net::fieldText(r.remark, sizeof r.remark)));
    loadGroups();
    return true;
}

void AbsencePage::loadGroups() {
    std::vector<core::GroupRow> rows;
    m_groups->DeleteAllItems();
    m_members->DeleteAllItems();
    // Both lists are cleared first, so a failed request leaves them empty; the request mode is 3
    // when editing and 1 otherwise, and both send the current key.
    if (!core::LoadShiftGroups(ctx(), m_viewType, m_mode == 3 ? 3 : 1, m_key.toStdString(), rows)) return;
    for (const auto& g : rows) {
        // The group id travels as row data, and column 2 holds the shift id as text, which input()
        // sends for each row.
        int r = m_groups->InsertItem(m_groups->GetItemCount(), QString::fromStdString(g.group), g.groupId);
        m_groups->SetItemText(r, 1, QString::fromStdString(g.shift));
        m_groups->SetItemText(r, 2, QString::fromStdString(g.shiftId));
    }
}

void AbsencePage::chooseEmployees() {
    EmployeeChooserDialog dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    setEmployees(dlg.chosenIds(), dlg.chosenNames());
}

void AbsencePage::setEmployees(const QString& ids, const QString& names) {
    m_key = ids;
    m_employees->setText(names);
    loadGroups();
}

void AbsencePage::groupSelected(int row) {
    // The member list is cleared before the row check, so clicking outside the groups leaves it
    // empty.
    m_members->DeleteAllItems();
    if (row < 0 || row >= m_groups->GetItemCount()) return;
    std::vector<core::MemberRow> rows;
    // Members are requested with the clicked group's id taken from its row data.
    if (!core::LoadGroupMembers(ctx(), m_groups->GetItemData(row), rows)) return;
    for (const auto& m : rows) {
        // Each member row keeps its shift id as row data; columns 1 to 4 receive shift, begin, end
        // and night in that order.
        int r = m_members->InsertItem(m_members->GetItemCount(), QString::fromStdString(m.group), m.shiftId);
        const std::string* cells[] = {&m.shift, &m.begin, &m.end, &m.night};
        for (int c = 0; c < 4; ++c) m_members->SetItemText(r, c + 1, QString::fromStdString(*cells[c]));
    }
}

void AbsencePage::memberSelected(int row) {
    // The member's shift goes into the group row last selected; without a selected group nothing
    // changes.
    const int g = m_groups->GetSelectionMark();
    if (row < 0 || row >= m_members->GetItemCount() || g < 0) return;
    m_groups->SetItemText(g, 1, m_members->GetItemText(row, 1));
    m_groups->SetItemText(g, 2, QString::number(m_members->GetItemData(row)));
}

void AbsencePage::updateDuration() {
    int days = 0, minutes = 0;
    // core::AbsenceDuration turns the two epoch times into days and minutes, and the results
    // replace whatever the user typed into those fields.
    core::AbsenceDuration(m_start->dateTime().toSecsSinceEpoch(), m_end->dateTime().toSecsSinceEpoch(), days, minutes);
    m_days->setText(QString::number(days));
    m_minutes->setText(QString::number(minutes));
}

core::AbsenceInput AbsencePage::input() const {
    core::AbsenceInput in;
    in.viewType = m_viewType;
    in.title = m_title.toStdString();
    in.keyText = m_key.toStdString();
    // An index of -1 means no kind was picked; type is then 0, and typeChosen tells that apart
    // from a real kind.
    in.typeChosen = m_type->currentIndex() >= 0;
    in.type = in.typeChosen ? m_type->currentData().toInt() : 0;
    in.daysText = m_days->text().toStdString();
    in.minutesText = m_minutes->text().toStdString();
    in.start = m_start->dateTime().toSecsSinceEpoch();
    in.end = m_end->dateTime().toSecsSinceEpoch();
    in.remark = m_remark->text().toStdString();
    // Each group row contributes its group id and the shift id text from column 2.
    for (int r = 0; r < m_groups->GetItemCount(); ++r)
        in.shifts.push_back({m_groups->GetItemData(r), m_groups->GetItemText(r, 2).toStdString()});
    return in;
}

bool AbsencePage::save() {
    const core::AbsenceInput in = input();
    net::AbsenceRecord rec;
    if (!core::BuildAbsence(ctx(), in, rec)) {
        // The field at fault, in the order the checks run.
        const int days = m_days->text().trimmed().toInt(), minutes = m_minutes->text().trimmed().toInt();
        QWidget* faulty = m_groups;
        if (core::Trim(in.keyText).empty()) faulty = m_choose;
        else if (days < 0 || minutes < 0 || (days == 0 && minutes == 0)) faulty = m_days;
        else if (!in.typeChosen) faulty = m_type;
        else if (in.remark.size() > 255) faulty = m_remark;
        attendance_ui::focusFault(faulty);
        return false;
    }
    // Without a bound view the batch runs with no table to update.
    core::RowTable* table = m_view ? &m_view->table() : nullptr;
    if (m_view) m_view->listModel()->beginChange();
    // The batch ends with its summary line; the reason a record was refused ("在此时间段已有
    // 请假单 265") is what the user needs to read in the form, so it is kept while the batch runs.
    int problemLevel = 0;
    QString problem;
    // For the batch every message still reaches the output pane, while the last error or tip is
    // kept; the hook stays until output::install() runs after the save.
    ctx().setOutput([&](int level, const std::string& text) {
        if (level == net::MsgError || level == net::MsgTip) problemLevel = level, problem = QString::fromStdString(text);
        output::OutputMessage(level, QString::fromStdString(text));
    });
    core::BatchResult r = core::SaveAbsence(ctx(), in, rec, m_mode, table);
    output::install();
    if (m_view) m_view->listModel()->endChange();
    // The kept message appears in the form only when fewer records were saved than expected.
    if (r.succeeded < r.expected && !problem.isEmpty())
        if (auto* line = shell::messageLineOf(window())) line->showMessage(problemLevel, problem);
    // True only when the batch did not stop and saved at least one record; for example, 2 of 3
    // saved without a stop returns true.
    return !r.stopped && r.succeeded > 0;
}
