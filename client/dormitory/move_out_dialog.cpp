/*
 * Builds a leaving list of move-outs and saves it with SaveMoveOuts. For new move-outs, the
 * building, floor and room drop-downs cascade into showRoom, which loads the room's residents.
 * "搬离宿舍" copies checked or selected residents into the leaving list with the picker's date, and
 * "修改搬离时间" changes a listed date. For a change (any mode but 1), the records' move-outs are loaded
 * straight into the leaving list, and the room choice and residents are disabled. Save updates the
 * calling view's rows; for new move-outs it also drops the saved rows and reloads the residents.
 */
#include "client/dormitory/move_out_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/dormitory.h"
#include "client/dormitory/dormitory_lists.h"
#include "client/shell/form_message.h"
#include "net/message.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }

} // namespace

MoveOutDialog::MoveOutDialog(RowListBase* viewList, int mode, const QString& ids, int32_t roomId, QWidget* parent)
    : QDialog(parent), m_viewList(viewList), m_mode(mode), m_building(new QComboBox(this)), m_floor(new QComboBox(this)),
      m_room(new QComboBox(this)), m_residents(new EditableGrid(this)), m_leaving(new EditableGrid(this)),
      m_date(new QDateEdit(QDate::currentDate(), this)) {
    setWindowTitle(QStringLiteral("添加\\修改宿舍搬离记录"));
    setUpDormList(m_residents, "residents", 22, true);
    setUpDormList(m_leaving, "leaving", 22);
    m_residents->InsertColumn(0, QStringLiteral("在住员工"), core::AlignLeft, 120);
    m_residents->InsertColumn(1, QStringLiteral("入住时间"), core::AlignCenter, 100);
    m_leaving->InsertColumn(0, QStringLiteral("搬离员工"), core::AlignLeft, 120);
    m_leaving->InsertColumn(1, QStringLiteral("入住|日期"), core::AlignCenter, 90);
    m_leaving->InsertColumn(2, QStringLiteral("搬离|日期"), core::AlignCenter, 90);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_date->setObjectName(QStringLiteral("搬离日期"));

    auto* roomRow = new QHBoxLayout;
    roomRow->addWidget(new QLabel(QStringLiteral("宿舍楼"), this));
    roomRow->addWidget(m_building, 1);
    roomRow->addWidget(new QLabel(QStringLiteral("楼层"), this));
    roomRow->addWidget(m_floor, 1);
    roomRow->addWidget(new QLabel(QStringLiteral("房间"), this));
    roomRow->addWidget(m_room, 1);
    auto* moveB = new QPushButton(QStringLiteral("搬离宿舍"), this);
    auto* changeB = new QPushButton(QStringLiteral("修改搬离时间"), this);
    auto* saveB = new QPushButton(QStringLiteral("保存"), this);
    auto* closeB = new QPushButton(QStringLiteral("关闭"), this);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(new QLabel(QStringLiteral("搬离日期"), this));
    middle->addWidget(m_date);
    middle->addWidget(moveB);
    middle->addWidget(changeB);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_residents, 1);
    lists->addLayout(middle);
    lists->addWidget(m_leaving, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveB);
    buttons->addWidget(closeB);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(roomRow);
    lay->addLayout(lists, 1);
    lay->addLayout(buttons);
    m_date->setMinimumWidth(120);
    m_leaving->setMinimumWidth(340);
    m_residents->setMinimumWidth(260);
    resize(860, 440);

    // A building or floor change empties the residents until a room is chosen. A room combo with
    // no current entry also gives 0.
    connect(m_building, &QComboBox::currentIndexChanged, this, [this] {
        fill(m_floor, 0x06, m_building->currentData().toInt());
        m_room->clear();
        showRoom(0);
    });
    connect(m_floor, &QComboBox::currentIndexChanged, this, [this] {
        fill(m_room, 0x07, m_floor->currentData().toInt());
        showRoom(0);
    });
    connect(m_room, &QComboBox::currentIndexChanged, this,
            [this] { showRoom(m_room->currentIndex() >= 0 ? m_room->currentData().toInt() : 0); });
    connect(moveB, &QPushButton::clicked, this, &MoveOutDialog::moveChosen);
    connect(changeB, &QPushButton::clicked, this, &MoveOutDialog::changeDate);
    connect(saveB, &QPushButton::clicked, this, [this] { save(); });
    connect(closeB, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_leaving, &RowListBase::rowClicked, this, [this](int row, int) {
        m_leaving->SetSelectionMark(row);
        // Clicking a leaving row puts its move-out date (column 2) into the picker, so a date
        // change starts from it. An unparsable date leaves the picker as it was.
        const QDate d = QDate::fromString(m_leaving->GetItemText(row, 2), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) m_date->setDate(d);
    });
    connect(m_residents, &RowListBase::rowClicked, this, [this](int row, int) { m_residents->SetSelectionMark(row); });

    if (modifying()) {
        // The records' move-outs are in the leaving list; only their dates change.
        for (const QString& id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // LoadMoveOut fills roomId from the record, and a later id's room replaces an earlier
            // one's. Any id that fails to load sets m_opened false and ends the constructor, so
            // the dialog is not shown.
            if (core::LoadMoveOut(ctx(), id.trimmed().toInt(), m_leaving->table(), &roomId) != 1) {
                m_opened = false;
                return;
            }
        }
        for (auto* w : std::initializer_list<QWidget*>{m_building, m_floor, m_room, m_residents, moveB})
            w->setEnabled(false);
        if (m_leaving->GetItemCount() > 0) {
            m_leaving->SetSelectionMark(0);
            // The first move-out is selected and its date shown, ready for a change.
            m_date->setDate(QDate::fromString(m_leaving->GetItemText(0, 2), QStringLiteral("yyyy-MM-dd")));
        }
    }
    // Filled after the change block so that roomId can come from the loaded records. In a change
    // the cascade still runs, but showRoom does nothing there, so the residents stay empty.
    fill(m_building, 0x05, 0);
    if (roomId) {
        chooseRoom(m_building, m_floor, m_room, roomId);
        if (!modifying()) showRoom(roomId);
    }
    m_leaving->refresh();
    shell::addMessageLine(this);
    shell::markField(m_date, QStringLiteral("搬离时间"));
    shell::markField(m_leaving, QStringLiteral("搬离列表"));
}

void MoveOutDialog::fill(QComboBox* box, uint16_t op, int32_t argument) { fillRoomChoice(box, op, argument); }

void MoveOutDialog::showRoom(int32_t roomId) {
    // In a change, the residents and m_roomId are left alone. m_roomId keeps the room shown so
    // that save can list its residents again.
    if (modifying()) return;
    m_roomId = roomId;
    m_residents->DeleteAllItems();
    if (roomId) core::LoadResidents(ctx(), roomId, m_residents->table());
    m_residents->refresh();
}

std::string MoveOutDialog::dateText() const { return m_date->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

void MoveOutDialog::moveChosen() {
    std::vector<int> rows;
    for (int r = 0; r < m_residents->GetItemCount(); ++r)
        if (m_residents->GetCheck(r)) rows.push_back(r);
    // Checked rows come first; the selected row is taken only when none are checked.
    if (rows.empty() && m_residents->GetSelectionMark() >= 0) rows.push_back(m_residents->GetSelectionMark());
    if (rows.empty()) return ctx().OutputMessage(net::MsgTip, "搬离宿舍 请选择在住员工");
    for (int r : rows) {
        std::string why;
        const auto& row = m_residents->table().row(r);
        // Each resident goes in with its id, name and move-in date from columns 0 and 1. A
        // non-zero level from AddLeaving is shown with its reason, and an error also focuses the
        // date; the remaining rows are still tried.
        if (int level = core::AddLeaving(m_leaving->table(), row.id, row.texts[0], row.texts[1], dateText(), why)) {
            ctx().OutputMessage(level, why);
            if (level == net::MsgError) shell::focusField(m_date);
        }
    }
    m_leaving->refresh();
}

void MoveOutDialog::changeDate() {
    std::string why;
    // The selected leaving row gets the picker's date; that row is -1 when none is selected. A
    // non-zero level is shown with its reason.
    if (int level = core::ChangeLeavingDate(m_leaving->table(), m_leaving->GetSelectionMark(), dateText(), why))
        ctx().OutputMessage(level, why);
    m_leaving->refresh();
}

core::BatchResult MoveOutDialog::save() {
    // An empty list sends nothing and returns a stopped result.
    if (m_leaving->GetItemCount() == 0) {
        ctx().OutputMessage(net::MsgTip, "搬离列表为空");
        core::BatchResult none;
        none.stopped = true;
        return none;
    }
    std::vector<int32_t> saved;
    auto r = core::SaveMoveOuts(ctx(), modifying(), m_leaving->table(), &saved);
    if (m_viewList) {
        // The move-out view keys on the move-in id: new rows appear, changed ones are read again.
        auto& table = m_viewList->table();
        for (int32_t id : saved)
            if (!core::ReportRowItemUOI(ctx(), id, 78, table, table.FindRowById(id))) break;
        m_viewList->refresh();
    }
    if (!modifying()) {
        // Only saved rows leave the list, so a move-out that failed stays listed to retry; the
        // residents are then reloaded.
        for (int32_t id : saved) m_leaving->DeleteItem(m_leaving->FindRowById(id));
        m_leaving->refresh();
        showRoom(m_roomId);
    }
    // The dialog closes only when the save ran to the end and every expected move-out succeeded;
    // otherwise it stays open.
    if (!r.stopped && r.succeeded == r.expected) accept();
    return r;
}

void OpenMoveOutForm(QWidget* parent, int32_t roomId) {
    MoveOutDialog dlg(nullptr, 1, QString(), roomId, parent);
    if (dlg.opened()) dlg.exec();
}

void OpenMoveOutEditor(QWidget* view, int mode, const QString& ids) {
    // roomId is 0 here; in a change, LoadMoveOut supplies the room.
    MoveOutDialog dlg(qobject_cast<RowListBase*>(view), mode, ids, 0, view);
    if (dlg.opened()) dlg.exec();
}
