#pragma once
// Dormitory buildings and rooms as the dormitory page sends them inside a packet's payload,
// and the relations between the ids of buildings, floors and rooms that both ends rely on.
#include <cstddef>
#include <cstdint>

namespace net {

#pragma pack(push, 1)
struct BuildingRecord {
    char name[40];
    char description[60];
    char address[60];
};

// Writes a range of rooms of one floor: every room of the range gets the same values.
struct RoomRecord {
    int32_t floorId;
    int32_t capacity;
    int32_t area; // square metres
    int32_t airConditioners;
    int32_t fans;
    int32_t waterHeaters;
    float electricityPrice;
    float waterPrice;
    float hotWaterPrice;
    float feePerDay;
    char type[40]; // a text of the "roo_type" dictionary
    char description[80];
};
#pragma pack(pop)

static_assert(sizeof(BuildingRecord) == 160);
static_assert(offsetof(BuildingRecord, description) == 40);
static_assert(offsetof(BuildingRecord, address) == 100);
static_assert(sizeof(RoomRecord) == 160);
static_assert(offsetof(RoomRecord, capacity) == 4);
static_assert(offsetof(RoomRecord, waterHeaters) == 20);
static_assert(offsetof(RoomRecord, electricityPrice) == 24);
static_assert(offsetof(RoomRecord, feePerDay) == 36);
static_assert(offsetof(RoomRecord, type) == 40);
static_assert(offsetof(RoomRecord, description) == 80);

// A floor's id carries its building and number, a room's id its floor and number, so lists
// can be related without asking the server again.
namespace dorm {
inline constexpr int kMaxFloor = 99;
inline constexpr int kMaxRoom = 999;
// The largest building id whose room ids still fit an int32.
inline constexpr int64_t kMaxBuilding = 21473;

constexpr int64_t floorId(int64_t building, int floorNo) { return building * 100 + floorNo; }
constexpr int64_t roomId(int64_t floor, int roomNo) { return floor * 1000 + roomNo; }
constexpr int floorNumber(int64_t floorId) { return static_cast<int>(floorId % 100); }
constexpr int64_t buildingOfFloor(int64_t floorId) { return floorId / 100; }
constexpr int roomNumber(int64_t roomId) { return static_cast<int>(roomId % 1000); }
constexpr int64_t floorOfRoom(int64_t roomId) { return roomId / 1000; }

// A range typed as two whole numbers in either order: the lower is its start.
struct Range {
    int start = 0, end = 0;
    int size() const { return end - start + 1; }
};
constexpr Range orderedRange(int a, int b) { return a <= b ? Range{a, b} : Range{b, a}; }
} // namespace dorm

} // namespace net
