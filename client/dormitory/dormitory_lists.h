#pragma once
// What the dormitory windows share: their lists' look, the building and floor columns, and the
// building, floor and room drop-downs filled one level at a time.
#include <cstdint>

class EditableGrid;
class QComboBox;

void setUpDormList(EditableGrid* list, const char* name, int rowHeight = 20, bool checks = false);
void insertBuildingColumns(EditableGrid* buildings, EditableGrid* floors);

// Fills a drop-down with the move-in choices of op (0x05 buildings, 0x06 floors of a building,
// 0x07 rooms of a floor), nothing chosen; a missing argument leaves it empty.
void fillRoomChoice(QComboBox* box, uint16_t op, int32_t argument);
// Chooses the building, floor and room of a room id; each choice fills the next drop-down.
bool chooseRoom(QComboBox* building, QComboBox* floor, QComboBox* room, int32_t roomId);
