/*
 * Edits shifts and their time segments on the server. The left grid lists shifts with a night
 * flag; the right grid shows the selected shift's segments in 20 columns, and the form under it
 * edits one segment. Selecting a shift loads its segments, selecting a segment fills the form from
 * that row's cells, and adding or changing a segment reads the form back, validates it against the
 * previous segment's end, checks right 24/3 and writes it. m_shownShift and m_segmentRow record
 * what is loaded, so repeat clicks do nothing.
 */
#include "client/attendance/shifts_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "net/message.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }

// Digit-only edit of fixed width; the pattern also accepts an empty text, so a blank field reaches
// readForm as an empty string.
QLineEdit* numberEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setFixedWidth(48);
    return e;
}

QCheckBox* box(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

QPushButton* button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    // Keeps the button from becoming the default, so Enter in an edit does not press it.
    b->setAutoDefault(false);
    return b;
}

// Title, pixel width and alignment of one segment column. The table's order is the cell order
// selectSegment reads (0 to 19), and columns 12 and 13, "明天|下班" and "下班时间|下班", are where
// addSegment and changeSegment read a segment's end time.
struct SegmentColumn {
    const char* title;
    int width;
    int align;
};
const SegmentColumn kSegmentColumns[20] = {
    {"班次", 90, core::AlignLeft},          {"班段", 40, core::AlignLeft},
    {"加班|是否", 40, core::AlignCenter},     {"明天|上班", 40, core::AlignCenter},
    {"时长|上班", 40, core::AlignLeft},       {"上班时间|上班", 60, core::AlignLeft},
    {"免卡|上班", 40, core::AlignCenter},     {"浮动|上班", 40, core::AlignCenter},
    {"班前打卡有效时间|上班", 110, core::AlignLeft}, {"班后打卡有效时间|上班", 110, core::AlignLeft},
    {"早到算加班|上班", 70, core::AlignLeft},  {"迟到不计算|上班", 70, core::AlignLeft},
    {"明天|下班", 40, core::AlignCenter},     {"下班时间|下班", 60, core::AlignLeft},
    {"免卡|下班", 35, core::AlignCenter},     {"浮动|下班", 35, core::AlignCenter},
    {"班前打卡有效时间|下班", 110, core::AlignLeft}, {"班后打卡有效时间|下班", 110, core::AlignLeft},
    {"早退不计算|下班", 70, core::AlignLeft},  {"延迟算加班|下班", 70, core::AlignLeft},
};

// A custom context menu policy makes right-clicks emit customContextMenuRequested, which the
// constructor turns into the delete menu.
void setUpList(EditableGrid* list) {
    list->SetCheckBoxes(false);
    list->SetRowHeight(22);
    list->SetGridLines(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
}

} // namespace

ShiftsPage::ShiftsPage(QWidget* parent)
    : QWidget(parent), m_shifts(new EditableGrid(this)), m_segments(new EditableGrid(this)), m_name(new QLineEdit(this)),
      m_night(box(this, "夜班", "night")) {
    m_shifts->setObjectName(QStringLiteral("shifts"));
    m_segments->setObjectName(QStringLiteral("segments"));
    m_name->setObjectName(QStringLiteral("shiftName"));
    setUpList(m_shifts);
    setUpList(m_segments);
    m_shifts->InsertColumn(0, QStringLiteral("班次"), core::AlignLeft, 150);
    m_shifts->InsertColumn(1, QStringLiteral("夜班"), core::AlignCenter, 50);
    for (int i = 0; i < 20; ++i)
        m_segments->InsertColumn(i, QString::fromUtf8(kSegmentColumns[i].title), kSegmentColumns[i].align,
                                 kSegmentColumns[i].width);

    auto* nameBox = new QGroupBox(QStringLiteral("新增/修改班次名称"), this);
    auto* nameLay = new QGridLayout(nameBox);
    nameLay->addWidget(new QLabel(QStringLiteral("*班别名:"), nameBox), 0, 0);
    nameLay->addWidget(m_name, 0, 1, 1, 2);
    auto* addShiftB = button(nameBox, "添加", "addShift");
    auto* renameB = button(nameBox, "修改", "renameShift");
    nameLay->addWidget(addShiftB, 1, 1);
    nameLay->addWidget(renameB, 1, 2);
    nameLay->addWidget(m_night, 1, 0);

    // The "上班" block takes the s-fields and the "下班" block the x-fields; hours and minutes take at
    // most 2 digits, minute offsets at most 4.
    Form& f = m_form;
    f.sHour = numberEdit(this, "sHour", 2), f.sMinute = numberEdit(this, "sMinute", 2);
    f.sBefore = numberEdit(this, "sBefore", 4), f.sAfter = numberEdit(this, "sAfter", 4);
    f.xHour = numberEdit(this, "xHour", 2), f.xMinute = numberEdit(this, "xMinute", 2);
    f.xBefore = numberEdit(this, "xBefore", 4), f.xAfter = numberEdit(this, "xAfter", 4);
    f.sFree = box(this, "免卡", "sFree"), f.sTomorrow = box(this, "明天", "sTomorrow");
    f.sFloat = box(this, "时间浮动", "sFloat");
    f.xFree = box(this, "免卡", "xFree"), f.xTomorrow = box(this, "明天", "xTomorrow");
    f.xFloat = box(this, "时间浮动", "xFloat");
    f.overtime = box(this, "加班", "overtime");
    f.early = numberEdit(this, "early", 4), f.late = numberEdit(this, "late", 4);
    f.leaveEarly = numberEdit(this, "leaveEarly", 4), f.leaveLate = numberEdit(this, "leaveLate", 4);

    // Lays out one time block: the time as hour and minute, punch-valid minutes before and after,
    // then the free, tomorrow and floating boxes.
    auto timeGroup = [&](const char* title, QLineEdit* h, QLineEdit* m, QLineEdit* before, QLineEdit* after,
                         QCheckBox* free, QCheckBox* tomorrow, QCheckBox* floating) {
        auto* g = new QGroupBox(QString::fromUtf8(title), this);
        auto* l = new QGridLayout(g);
        l->addWidget(new QLabel(QStringLiteral("*时间:"), g), 0, 0);
        auto* t = new QHBoxLayout;
        t->addWidget(h);
        t->addWidget(new QLabel(QStringLiteral("时"), g));
        t->addWidget(m);
        t->addWidget(new QLabel(QStringLiteral("分"), g));
        t->addStretch();
        l->addLayout(t, 0, 1);
        l->addWidget(new QLabel(QStringLiteral("*打卡有效时间(班前)"), g), 1, 0);
        auto* b = new QHBoxLayout;
        b->addWidget(before);
        b->addWidget(new QLabel(QStringLiteral("分"), g));
        b->addStretch();
        l->addLayout(b, 1, 1);
        l->addWidget(new QLabel(QStringLiteral("*打卡有效时间(班后)"), g), 2, 0);
        auto* a = new QHBoxLayout;
        a->addWidget(after);
        a->addWidget(new QLabel(QStringLiteral("分"), g));
        a->addStretch();
        l->addLayout(a, 2, 1);
        auto* checks = new QHBoxLayout;
        checks->addWidget(free);
        checks->addWidget(tomorrow);
        checks->addWidget(floating);
        l->addLayout(checks, 3, 0, 1, 2);
        return g;
    };
    // Puts an edit between a caption and a tail label, e.g. "迟到 [late] 分内,不计算迟到(填0不启用)".
    auto sentence = [&](const char* caption, QLineEdit* e, const char* tail) {
        auto* l = new QHBoxLayout;
        l->addWidget(new QLabel(QString::fromUtf8(caption), this));
        l->addWidget(e);
        l->addWidget(new QLabel(QString::fromUtf8(tail), this));
        l->addStretch();
        return l;
    };

    auto* segBox = new QGroupBox(QStringLiteral("班段设置"), this);
    auto* segLay = new QVBoxLayout(segBox);
    auto* groups = new QHBoxLayout;
    groups->addWidget(timeGroup("上班", f.sHour, f.sMinute, f.sBefore, f.sAfter, f.sFree, f.sTomorrow, f.sFloat));
    groups->addWidget(timeGroup("下班", f.xHour, f.xMinute, f.xBefore, f.xAfter, f.xFree, f.xTomorrow, f.xFloat));
    segLay->addLayout(groups);
    auto* tolerances = new QGridLayout;
    tolerances->addLayout(sentence("提前", f.early, ">分上班,计算加班(填0不启用)"), 0, 0);
    tolerances->addLayout(sentence("迟到", f.late, "分内,不计算迟到(填0不启用)"), 0, 1);
    tolerances->addLayout(sentence("早退", f.leaveEarly, "分内,不计算早退(填0不启用)"), 1, 0);
    tolerances->addLayout(sentence("延迟", f.leaveLate, ">分下班,计算加班(填0不启用)"), 1, 1);
    segLay->addLayout(tolerances);
    auto* segButtons = new QHBoxLayout;
    segButtons->addWidget(f.overtime);
    segButtons->addStretch();
    auto* addSegB = button(segBox, "添加", "addSegment");
    auto* changeSegB = button(segBox, "修改", "changeSegment");
    segButtons->addWidget(addSegB);
    segButtons->addWidget(changeSegB);
    segLay->addLayout(segButtons);

    auto* left = new QVBoxLayout;
    left->addWidget(m_shifts, 1);
    left->addWidget(nameBox);
    auto* right = new QVBoxLayout;
    right->addWidget(m_segments, 1);
    right->addWidget(segBox);
    auto* lay = new QHBoxLayout(this);
    lay->addLayout(left, 0);
    lay->addLayout(right, 1);
    // The left column is fixed at 240 pixels, so the segment grid takes all spare width.
    m_shifts->setFixedWidth(240);
    nameBox->setFixedWidth(240);

    connect(addShiftB, &QPushButton::clicked, this, &ShiftsPage::addShift);
    connect(renameB, &QPushButton::clicked, this, &ShiftsPage::renameShift);
    connect(m_night, &QCheckBox::clicked, this, &ShiftsPage::nightClicked);
    connect(addSegB, &QPushButton::clicked, this, &ShiftsPage::addSegment);
    connect(changeSegB, &QPushButton::clicked, this, &ShiftsPage::changeSegment);
    connect(m_shifts, &RowListBase::rowClicked, this, [this](int row, int) { selectShift(row); });
    connect(m_segments, &RowListBase::rowClicked, this, [this](int row, int) { selectSegment(row); });
    // A right-click selects the row under it the way a click does, segments and form included,
    // so that the menu and the buttons act on what the lists show.
    connect(m_shifts, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const int row = m_shifts->indexAt(p).row();
        if (row >= 0) selectShift(row);
        showDeleteMenu(m_shifts, p, true);
    });
    connect(m_segments, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const int row = m_segments->indexAt(p).row();
        if (row >= 0) selectSegment(row);
        showDeleteMenu(m_segments, p, false);
    });
}

// The grid is refreshed only when LoadShifts returns 1, through the comma expression inside &&;
// the result is that same test.
bool ShiftsPage::OnInitDialog() { return core::LoadShifts(ctx(), m_shifts->table()) == 1 && (m_shifts->refresh(), true); }

// Id of the selected shift, 0 when none; callers treat 0 as no shift.
int32_t ShiftsPage::currentShiftId() const {
    const int r = m_shifts->GetSelectionMark();
    return r >= 0 ? m_shifts->GetItemData(r) : 0;
}

// Fills the name edit and the night box ("是" means ticked) from the row, and reloads segments only
// when this shift's id differs from the one shown.
void ShiftsPage::selectShift(int row) {
    if (row < 0 || row >= m_shifts->GetItemCount()) return;
    m_shifts->SetSelectionMark(row);
    m_name->setText(m_shifts->GetItemText(row, 0));
    m_night->setChecked(m_shifts->GetItemText(row, 1) == QStringLiteral("是"));
    if (m_shifts->GetItemData(row) != m_shownShift) reloadSegments();
}

// Forgets the selected segment row before loading, so a stale m_segmentRow cannot block a click on
// the same row of the new list. With no selected shift (id 0) nothing is loaded and the grid is
// shown empty.
void ShiftsPage::reloadSegments() {
    m_segments->DeleteAllItems();
    m_segmentRow = -1;
    const int32_t id = currentShiftId();
    m_shownShift = id;
    if (id) core::LoadSegments(ctx(), id, m_segments->table());
    m_segments->refresh();
}

void ShiftsPage::selectSegment(int row) {
    // A click on the row already in the form is ignored, so unsaved edits in the form are kept.
    if (row < 0 || row >= m_segments->GetItemCount() || row == m_segmentRow) return;
    m_segmentRow = row;
    m_segments->SetSelectionMark(row);
    std::vector<std::string> cells;
    // Reads the 20 raw cells of the row, in kSegmentColumns order, as the input SegmentFormFromRow
    // expects.
    for (int c = 0; c < 20; ++c) cells.push_back(m_segments->table().text(row, c));
    fillForm(core::SegmentFormFromRow(cells));
}

// Copies each field as raw text or check state; all checking is left to CheckSegmentForm.
core::SegmentForm ShiftsPage::readForm() const {
    core::SegmentForm f;
    const Form& c = m_form;
    auto t = [](QLineEdit* e) { return e->text().toStdString(); };
    f.sHour = t(c.sHour), f.sMinute = t(c.sMinute), f.xHour = t(c.xHour), f.xMinute = t(c.xMinute);
    f.sTomorrow = c.sTomorrow->isChecked(), f.xTomorrow = c.xTomorrow->isChecked();
    f.sFree = c.sFree->isChecked(), f.xFree = c.xFree->isChecked();
    f.sFloat = c.sFloat->isChecked(), f.xFloat = c.xFloat->isChecked(), f.overtime = c.overtime->isChecked();
    f.sBefore = t(c.sBefore), f.sAfter = t(c.sAfter), f.xBefore = t(c.xBefore), f.xAfter = t(c.xAfter);
    f.early = t(c.early), f.late = t(c.late), f.leaveEarly = t(c.leaveEarly), f.leaveLate = t(c.leaveLate);
    return f;
}

// The inverse of readForm: every edit and box is set, so no value from a previous segment
// survives.
void ShiftsPage::fillForm(const core::SegmentForm& f) {
    const Form& c = m_form;
    auto s = [](QLineEdit* e, const std::string& v) { e->setText(QString::fromStdString(v)); };
    s(c.sHour, f.sHour), s(c.sMinute, f.sMinute), s(c.xHour, f.xHour), s(c.xMinute, f.xMinute);
    c.sTomorrow->setChecked(f.sTomorrow), c.xTomorrow->setChecked(f.xTomorrow);
    c.sFree->setChecked(f.sFree), c.xFree->setChecked(f.xFree);
    c.sFloat->setChecked(f.sFloat), c.xFloat->setChecked(f.xFloat), c.overtime->setChecked(f.overtime);
    s(c.sBefore, f.sBefore), s(c.sAfter, f.sAfter), s(c.xBefore, f.xBefore), s(c.xAfter, f.xAfter);
    s(c.early, f.early), s(c.late, f.late), s(c.leaveEarly, f.leaveEarly), s(c.leaveLate, f.leaveLate);
}

// Checks the trimmed name and right 24/1, then creates a shift (kind 1); a negative id means it
// failed and the grid is untouched.
void ShiftsPage::addShift() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "班次名称必填");
        return;
    }
    if (const auto tooLong = core::NameTooLong(name.toStdString(), core::kShiftNameBytes, "班次名称"); !tooLong.empty()) {
        ctx().OutputMessage(net::MsgTip, tooLong);
        return;
    }
    if (!ctx().HasRight(24, 1)) return;
    const int id = core::AddShiftOrGroup(ctx(), 1, name.toStdString());
    if (id < 0) return;
    const int row = m_shifts->InsertItem(m_shifts->GetItemCount(), name, id);
    // The "夜班" box, ticked while the new name was typed, was meant for this shift.
    const bool night = m_night->isChecked() &&
                       core::SetShiftNight(ctx(), id, true, name.toStdString()) >= 0;
    m_shifts->SetItemText(row, 1, night ? QStringLiteral("是") : QStringLiteral("否"));
    // Selecting the new row loads its segment list and sets the night box from the row, so a
    // failed night setting shows as unticked.
    selectShift(row);
}

// Needs a selected shift and a valid name; the grid takes the new name only after the server
// accepts it.
void ShiftsPage::renameShift() {
    const int row = m_shifts->GetSelectionMark();
    if (row < 0) {
        ctx().OutputMessage(net::MsgTip, "修改班次名称 请选择要修改改的班次");
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "修改班次名称 名称不能为空");
        return;
    }
    if (const auto tooLong = core::NameTooLong(name.toStdString(), core::kShiftNameBytes, "班次名称"); !tooLong.empty()) {
        ctx().OutputMessage(net::MsgTip, tooLong);
        return;
    }
    if (!ctx().HasRight(24, 3)) return;
    if (core::RenameShiftOrGroup(ctx(), 1, m_shifts->GetItemData(row), name.toStdString()) >= 0)
        m_shifts->SetItemText(row, 0, name);
}

// The click has already toggled the box, so isChecked is the wanted state; with no selected shift
// the toggle stays for the next addShift.
void ShiftsPage::nightClicked() {
    const int row = m_shifts->GetSelectionMark();
    if (row < 0) return;
    // While the name box holds a new name the box belongs to the shift about to be added.
    if (m_name->text().trimmed() != m_shifts->GetItemText(row, 0)) return;
    // Needs right 24/3; without it the toggle is undone.
    if (!ctx().HasRight(24, 3)) {
        m_night->setChecked(!m_night->isChecked()); // refused: the box shows the shift as it is
        return;
    }
    const bool night = m_night->isChecked();
    // Sends the shift id, the wanted flag and the current name; the grid changes only on success,
    // otherwise the box keeps its new state.
    if (core::SetShiftNight(ctx(), m_shifts->GetItemData(row), night, m_shifts->GetItemText(row, 0).toStdString()) >= 0)
        m_shifts->SetItemText(row, 1, night ? QStringLiteral("是") : QStringLiteral("否"));
}

// Needs a selected shift and fewer than 4 segments; adding passes false to CheckSegmentForm.
void ShiftsPage::addSegment() {
    const int32_t shift = currentShiftId();
    if (!shift) {
        ctx().OutputMessage(net::MsgTip, "班段管理 请选择要添加的班次");
        return;
    }
    const int n = m_segments->GetItemCount();
    if (n >= 4) {
        ctx().OutputMessage(net::MsgTip, "目前系统内定班段上限为4段, 如有需要请联系开发人员");
        return;
    }
    std::optional<int> previous;
    // The new segment is checked against the last row's end, e.g. with 2 segments row 1's columns
    // 12 and 13; a first segment has none.
    if (n > 0)
        previous = core::SegmentRowEnd(m_segments->table().text(n - 1, 12), m_segments->table().text(n - 1, 13));
    core::CheckMessage msg;
    auto v = core::CheckSegmentForm(readForm(), false, previous, msg);
    if (!v) {
        ctx().OutputMessage(msg.level, msg.text);
        return;
    }
    if (!ctx().HasRight(24, 3)) return;
    // The grid is reloaded from the server rather than appended to, so the new row shows as
    // stored, with its segment id as item data.
    if (core::AddSegment(ctx(), shift, *v) >= 0) reloadSegments();
}

// Checks the form against the end of the row above the selected one, passing true for a change;
// the first row has no previous end.
void ShiftsPage::changeSegment() {
    const int row = m_segments->GetSelectionMark();
    if (row < 0) {
        ctx().OutputMessage(net::MsgTip, "班次管理 请选择要修改的班段");
        return;
    }
    std::optional<int> previous;
    if (row > 0)
        previous = core::SegmentRowEnd(m_segments->table().text(row - 1, 12), m_segments->table().text(row - 1, 13));
    core::CheckMessage msg;
    auto v = core::CheckSegmentForm(readForm(), true, previous, msg);
    if (!v) {
        ctx().OutputMessage(msg.level, msg.text);
        return;
    }
    if (!ctx().HasRight(24, 3)) return;
    // Item data of a segment row is its segment id, sent with the current shift id.
    if (core::ChangeSegment(ctx(), m_segments->GetItemData(row), currentShiftId(), *v) < 0) return;
    const auto cells = core::SegmentRowCells(*v);
    // SegmentRowCells fills from column 2 on, so the shift name and segment label in columns 0 and
    // 1 stay as they are.
    for (size_t i = 0; i < cells.size(); ++i)
        m_segments->SetItemText(row, static_cast<int>(i) + 2, QString::fromStdString(cells[i]));
}

// Reached only from the context menu, with no confirmation. Kind 1 with the shift id deletes it;
// on success its row, its segments and the selected segment row are cleared.
void ShiftsPage::deleteShift() {
    const int row = m_shifts->GetSelectionMark();
    if (row < 0) {
        ctx().OutputMessage(net::MsgTip, "班次管理 请选择要删除的班次");
        return;
    }
    if (!ctx().HasRight(24, 2)) return;
    if (core::DeleteShiftObject(ctx(), 1, m_shifts->GetItemData(row), 0) < 0) return;
    m_shifts->DeleteItem(row);
    m_segments->DeleteAllItems();
    m_segmentRow = -1;
}

// Kind 4 with the segment id and the current shift id deletes one segment; on success the row goes
// and the selected segment row is forgotten.
void ShiftsPage::deleteSegment() {
    const int row = m_segments->GetSelectionMark();
    if (row < 0) {
        ctx().OutputMessage(net::MsgTip, "班次管理 请选择要删除的班段");
        return;
    }
    if (!ctx().HasRight(24, 3)) return;
    if (core::DeleteShiftObject(ctx(), 4, m_segments->GetItemData(row), currentShiftId()) < 0) return;
    m_segments->DeleteItem(row);
    m_segmentRow = -1;
}

// Runs the menu modally at the click point; only choosing "删除" deletes, the shift when shift is
// true, else the segment.
void ShiftsPage::showDeleteMenu(EditableGrid* list, const QPoint& at, bool shift) {
    QMenu menu(this);
    menu.setTitle(QStringLiteral("删除班次"));
    QAction* del = menu.addAction(QStringLiteral("删除"));
    // The requested position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu under the cursor.
    if (menu.exec(list->viewport()->mapToGlobal(at)) != del) return;
    if (shift) deleteShift();
    else deleteSegment();
}
