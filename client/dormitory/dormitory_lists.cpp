/*
 * Helpers shared by the dormitory windows. setUpDormList and insertBuildingColumns give lists
 * their look and columns. fillRoomChoice loads one level of move-in choices into a drop-down with
 * each entry's id as item data. chooseRoom walks a room id up to its floor and building to select
 * all three boxes.
 */
#include "client/dormitory/dormitory_lists.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/dormitory.h"

void setUpDormList(EditableGrid* list, const char* name, int rowHeight, bool checks) {
    list->setObjectName(QString::fromUtf8(name));
    list->SetCheckBoxes(checks);
    list->SetRowHeight(rowHeight);
    list->SetGridLines(true);
    list->SetFullRowSelect(true);
}

void insertBuildingColumns(EditableGrid* buildings, EditableGrid* floors) {
    buildings->InsertColumn(0, QStringLiteral("宿舍楼"), core::AlignLeft, 120);
    buildings->InsertColumn(1, QStringLiteral("地址"), core::AlignLeft, 120);
    buildings->InsertColumn(2, QStringLiteral("描述"), core::AlignLeft, 120);
    floors->InsertColumn(0, QStringLiteral("宿舍楼"), core::AlignCenter, 120);
    floors->InsertColumn(1, QStringLiteral("楼层"), core::AlignCenter, 70);
}

void fillRoomChoice(QComboBox* box, uint16_t op, int32_t argument) {
    // The blocker keeps clear() and the refill from emitting the box's change signals until this
    // function returns.
    QSignalBlocker b(box);
    box->clear();
    // Op 0x05 needs no argument; any other op with an argument of zero or less leaves the box
    // empty.
    if (op != 0x05 && argument <= 0) return;
    core::RowTable t;
    t.InsertColumn(0, "");
    core::LoadMoveInChoices(core::clientContext(), op, argument, t);
    for (int i = 0; i < t.rowCount(); ++i) box->addItem(QString::fromStdString(t.text(i, 0)), t.itemData(i));
    box->setCurrentIndex(-1);
}

bool chooseRoom(QComboBox* building, QComboBox* floor, QComboBox* room, int32_t roomId) {
    auto choose = [](QComboBox* box, int32_t id) {
        const int i = box->findData(id);
        if (i >= 0) box->setCurrentIndex(i);
        return i >= 0;
    };
    // The floor id is derived from the room id, and the building id from the floor. The && chain
    // selects building, then floor, then room, and stops with false at the first box lacking its
    // id.
    const int64_t f = net::dorm::floorOfRoom(roomId);
    return choose(building, static_cast<int32_t>(net::dorm::buildingOfFloor(f))) &&
           choose(floor, static_cast<int32_t>(f)) && choose(room, roomId);
}
