#pragma once
// The payroll records: the physical-field formula, the salary adjustment, the piece-rate work
// and the welfare payment. Texts are GBK, NUL-terminated, zero-padded; dates "%Y-%m-%d".
#include <cstddef>
#include <cstdint>

namespace net {

#pragma pack(push, 1)
struct FormulaRecord {
    int32_t order;        // execution order, above 0
    int32_t mode;
    char description[64];
    char sql[2004];       // quotes doubled, at most 1999 characters
};

struct SalaryAdjustRecord {
    // Base, meal, fuel, phone, housing, travel, then the reserved items in the order of
    // kAdjustReservedItem.
    int32_t amounts[16];
    char date[14];        // effective date
    char remark[256];
    uint8_t zero334[2];
};

struct PieceRateRecord {
    char quantity[11];    // a number as text
    char price[11];       // a number as text
    char item[60];
    char date[12];
    char unit[10];
    char remark[256];
};

struct WelfareRecord {
    int32_t amount;
    char month[10];       // "%04d-%02d"
    char type[40];
    char remark[256];
    uint8_t zero310[2];
};
#pragma pack(pop)

// The reserved item (1..10) carried by amounts[6 + i]: ten comes before two, nine before eight.
inline constexpr int kAdjustReservedItem[10] = {1, 10, 2, 3, 4, 5, 6, 7, 9, 8};

static_assert(sizeof(FormulaRecord) == 2076);
static_assert(offsetof(FormulaRecord, description) == 8);
static_assert(offsetof(FormulaRecord, sql) == 72);
static_assert(sizeof(SalaryAdjustRecord) == 336);
static_assert(offsetof(SalaryAdjustRecord, date) == 64);
static_assert(offsetof(SalaryAdjustRecord, remark) == 78);
static_assert(sizeof(PieceRateRecord) == 360);
static_assert(offsetof(PieceRateRecord, price) == 11);
static_assert(offsetof(PieceRateRecord, item) == 22);
static_assert(offsetof(PieceRateRecord, date) == 82);
static_assert(offsetof(PieceRateRecord, unit) == 94);
static_assert(offsetof(PieceRateRecord, remark) == 104);
static_assert(sizeof(WelfareRecord) == 312);
static_assert(offsetof(WelfareRecord, month) == 4);
static_assert(offsetof(WelfareRecord, type) == 14);
static_assert(offsetof(WelfareRecord, remark) == 54);

} // namespace net
