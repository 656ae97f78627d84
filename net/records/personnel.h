#pragma once
// The personnel records that are not the employee master: contracts, personnel changes,
// resignations and reinstatements. The same block is written by the forms and read back for a
// modify. Texts are GBK, NUL-terminated, zero-padded; dates are "%Y-%m-%d" text.
#include <cstddef>
#include <cstdint>

namespace net {

#pragma pack(push, 1)
struct ContractRecord {
    int32_t years;       // whole years of the contract
    int32_t months;      // months beyond the whole years
    int32_t probation;   // 0/1
    int32_t probMonths;
    int32_t probDays;
    char begin[12];
    char end[12];
    char probEnd[12];    // empty without a probation
    char remark[256];
};

struct PersonChangeRecord {
    int32_t depId;       // the new department, at least 1
    char date[12];       // effective date
    char type[30];
    uint8_t zero46[80];
    char position[32];   // the new position
    char remark[256];
    uint8_t zero414[2];
};

struct ResignationRecord {
    int32_t handover;    // 0/1
    int32_t credit;      // 0/1
    int32_t advance;     // 0/1
    char date[16];       // effective date
    char type[33];       // required
    char reason[33];
    char positionJZ[33];
    char remark[259];
    char evaluation[259];
    uint8_t zero645[3];
};

struct ReinstatementRecord {
    int32_t depId;
    char jobNum[13];     // required
    char date[13];
    char position[40];
    char depName[100];   // required
    char remark[259];
    uint8_t zero429[3];
};
#pragma pack(pop)

static_assert(sizeof(ContractRecord) == 312);
static_assert(offsetof(ContractRecord, begin) == 20);
static_assert(offsetof(ContractRecord, end) == 32);
static_assert(offsetof(ContractRecord, probEnd) == 44);
static_assert(offsetof(ContractRecord, remark) == 56);

static_assert(sizeof(PersonChangeRecord) == 416);
static_assert(offsetof(PersonChangeRecord, date) == 4);
static_assert(offsetof(PersonChangeRecord, type) == 16);
static_assert(offsetof(PersonChangeRecord, position) == 126);
static_assert(offsetof(PersonChangeRecord, remark) == 158);

static_assert(sizeof(ResignationRecord) == 648);
static_assert(offsetof(ResignationRecord, date) == 12);
static_assert(offsetof(ResignationRecord, type) == 28);
static_assert(offsetof(ResignationRecord, reason) == 61);
static_assert(offsetof(ResignationRecord, positionJZ) == 94);
static_assert(offsetof(ResignationRecord, remark) == 127);
static_assert(offsetof(ResignationRecord, evaluation) == 386);

static_assert(sizeof(ReinstatementRecord) == 432);
static_assert(offsetof(ReinstatementRecord, jobNum) == 4);
static_assert(offsetof(ReinstatementRecord, date) == 17);
static_assert(offsetof(ReinstatementRecord, position) == 30);
static_assert(offsetof(ReinstatementRecord, depName) == 70);
static_assert(offsetof(ReinstatementRecord, remark) == 170);

// The record block that follows a batch write of each view type, and that a fetch answers with.
// 0 for a view type whose write carries no block; -1 for one that has no batch write.
inline long batchBlockSize(int viewType) {
    switch (viewType) {
    case 83: return sizeof(ContractRecord);
    case 82: return sizeof(PersonChangeRecord);
    case 11: return sizeof(ResignationRecord);
    case 9: return 132;                            // schedule
    case 31: case 32: case 33: case 36: return 328; // absences
    case 73: return 336;                           // salary adjustment
    case 71: return 360;                           // piece rate
    case 70: return 312;                           // welfare
    case 77: case 0xFFFF: return 0;                // move-in: date and room travel in the packet
    default: return -1;
    }
}

} // namespace net
