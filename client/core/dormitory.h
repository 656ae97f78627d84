#pragma once
// The dormitory windows' rules and requests: the building and room records as the page's fields
// fill them, the ranges of floors and rooms, the labels and summaries of range writes, move-in,
// move-out and the monthly meter readings. Every request reports what the windows show.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/core/record_requests.h"
#include "client/core/row_table.h"
#include "net/records/dormitory.h"

namespace core {

struct ClientContext;

// A range typed in two fields: whole numbers of at least 1, the lower one its start.
std::optional<net::dorm::Range> ParseRange(const std::string& first, const std::string& second);

struct BuildingForm {
    std::string name, address, description;
};
// Trims the texts into the record; false with the reason (after the operation name) otherwise.
bool FillBuildingRecord(BuildingForm& form, net::BuildingRecord& r, std::string& why);

// The room fields as typed, in the order a room row shows them from column 1 on.
struct RoomForm {
    std::string capacity, area, aircon, fans, heaters, fee, elec, water, hot, type, description;
};
RoomForm RoomFormFromRow(const std::vector<std::string>& cells);
bool FillRoomRecord(const RoomForm& form, int32_t floorId, net::RoomRecord& r, std::string& why);

// "添加宿舍 一号楼-10315": operation name, building, the floor id of at least two digits, the
// room number of at least two (the change writes "->" for "-").
std::string RoomLabel(bool modify, const std::string& building, int32_t floorId, int roomNo);

// Lists (rows with ids), the chain's result (1 ok).
int LoadBuildings(ClientContext& ctx, RowTable& table);
int LoadFloors(ClientContext& ctx, int32_t buildingId, RowTable& table);
int LoadRooms(ClientContext& ctx, int32_t floorId, RowTable& table);

// Building writes: the reply status (the building's id on success), reported.
int SaveBuilding(ClientContext& ctx, bool modify, int32_t id, const net::BuildingRecord& r);
// Deletes and removes the row; the number deleted.
int DeleteBuilding(ClientContext& ctx, int32_t id, RowTable& buildings);
// Floors of a range: the number added (-1 on an error, reported).
int AddFloors(ClientContext& ctx, int32_t buildingId, net::dorm::Range range);
int DeleteFloors(ClientContext& ctx, int32_t buildingId, net::dorm::Range range, RowTable& floors);

struct RangeResult {
    int expected = 0, done = 0;
    bool sent = false; // false: refused or lost, nothing to reload
};
RangeResult SaveRooms(ClientContext& ctx, bool modify, const std::string& building, int32_t floorId,
                      net::dorm::Range range, const net::RoomRecord& r);
int DeleteRooms(ClientContext& ctx, int32_t floorId, net::dorm::Range range, RowTable& rooms);

// Move-in: the form's drop-downs (op 0x05 buildings, 0x06 floors of a building, 0x07 rooms of
// a floor), the batch write and the record a change starts from.
int LoadMoveInChoices(ClientContext& ctx, uint16_t op, int32_t argument, RowTable& table);
BatchResult SendMoveIn(ClientContext& ctx, int mode, uint16_t selector, const std::string& idList,
                       const std::string& date, int32_t roomId, RowTable* table);
struct MoveInRecord {
    int32_t employeeId = 0, roomId = 0;
    std::string name, date;
};
bool FetchMoveIn(ClientContext& ctx, int32_t id, MoveInRecord& out);

// Move-out: a room's residents (move-in id, name, move-in date), a recorded move-out as a
// leaving-list row (its fourth text is the room id), and the save of the leaving list.
int LoadResidents(ClientContext& ctx, int32_t roomId, RowTable& table);
int LoadMoveOut(ClientContext& ctx, int32_t moveInId, RowTable& leaving, int32_t* roomId = nullptr);
// Puts a resident into the leaving list with a move-out date ("%Y-%m-%d"): 0 when added, else
// the level of the message in why ("搬离时间不能小于入住时间", "... 已经在搬离列表").
int AddLeaving(RowTable& leaving, int32_t moveInId, const std::string& name, const std::string& movedIn,
               const std::string& moveOut, std::string& why);
// A leaving-list row's new move-out date: 0 when changed, else the message level.
int ChangeLeavingDate(RowTable& leaving, int row, const std::string& moveOut, std::string& why);
// Leaving-list rows: id = move-in id, texts name, move-in date, move-out date.
BatchResult SaveMoveOuts(ClientContext& ctx, bool modify, const RowTable& leaving, std::vector<int32_t>* saved = nullptr);

// Meter readings of a floor's rooms for "YYYY-MM"; the save of one room's three readings
// (status as the server gives it); the fee computation of a month, under the caller's name.
int LoadMonthReadings(ClientContext& ctx, int32_t floorId, const std::string& month, RowTable& table);
// The room and month of a stored reading (the readings view's record id); false when it cannot be read.
bool FetchMeterReading(ClientContext& ctx, int32_t readingId, int32_t& roomId, std::string& month);
int SaveReadings(ClientContext& ctx, int32_t roomId, const std::string& month, double water, double electricity,
                 double hotWater);
int ComputeDormitoryFees(ClientContext& ctx, const std::string& month, const std::string& opName);

} // namespace core
