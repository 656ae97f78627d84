#pragma once
// The employee as one fixed block, exchanged whole by the employee editor and the server.
// Texts are GBK, NUL-terminated, zero-padded; a text that does not fit is refused, never cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/gbk.h"
#include "net/packet.h"

namespace net {

#pragma pack(push, 1)
struct EmployeeRecord {
    int32_t age;
    int32_t annualLeaveDays;
    int32_t noPunch;   // 0/1
    int32_t takesMeals; // 0/1
    int32_t ecAge;
    int32_t height;
    int32_t weight;
    uint8_t zero28[4];
    int32_t defaultScheduleId;
    int32_t departmentId;
    char sex[11];
    char matrimony[11];
    char politicalStatus[11];
    char workGrade[11];
    char rank[11];
    char bloodType[11];
    char graduate[13];
    char jobNum[13];
    char entryDate[13];
    char birthday[13];
    char eduType[15];
    char phone[16];
    char ecPhone[16];
    char icCard[26];
    char name[23];
    char englishName[23];
    char nativePlace[23];
    char nation[23];
    char idCard[26];
    char ecName[23];
    char state[23]; // employment status: server to client only
    char salaryCard[23];
    char email[23];
    char ecRelation[23];
    char jobType[23];
    char salaryType[23];
    char salaryLevel[23];
    char education[23];
    char degree[23];
    char titles[23];
    char bank[33];
    char ecAddress[33];
    char bankBranch[33];
    char position[33];
    char school[43];
    char major[43];
    char jobSearch[43];
    char departmentPath[63]; // server to client only
    char hukouAddress[63];
    char address[63];
    char skills[63];
    char remark1[259];
    char remark2[259];
    char duties[259];
};
#pragma pack(pop)

static_assert(sizeof(EmployeeRecord) == 1892, "EmployeeRecord is 1892 bytes on the wire");
static_assert(offsetof(EmployeeRecord, defaultScheduleId) == 32);
static_assert(offsetof(EmployeeRecord, sex) == 40);
static_assert(offsetof(EmployeeRecord, jobNum) == 119);
static_assert(offsetof(EmployeeRecord, eduType) == 158);
static_assert(offsetof(EmployeeRecord, icCard) == 205);
static_assert(offsetof(EmployeeRecord, name) == 231);
static_assert(offsetof(EmployeeRecord, idCard) == 323);
static_assert(offsetof(EmployeeRecord, state) == 372);
static_assert(offsetof(EmployeeRecord, bank) == 602);
static_assert(offsetof(EmployeeRecord, school) == 734);
static_assert(offsetof(EmployeeRecord, departmentPath) == 863);
static_assert(offsetof(EmployeeRecord, remark1) == 1115);
static_assert(offsetof(EmployeeRecord, duties) == 1633);

// Writes a UTF-8 text into a fixed GBK field; false (field left empty) when it does not fit.
template <size_t N> bool setField(char (&field)[N], std::string_view utf8) {
    return putField(field, N, toGbk(utf8));
}
template <size_t N> std::string getField(const char (&field)[N]) { return fieldText(field, N); }

} // namespace net
