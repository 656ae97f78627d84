#pragma once
// The employee editor's data, its checks, the fixed record it travels in, and its requests.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "client/core/dates.h"
#include "net/connection.h"
#include "net/records/employee.h"

namespace core {

// Text fields, in the order the editor checks and copies them.
enum class EmpText {
    Sex, Nation, Matrimony, PoliticalStatus, Education, Graduate, EduType, BloodType, Degree,
    SalaryType, SalaryLevel, WorkGrade, Position, Rank, JobType, Titles, JobSearch,
    Name, EnglishName, JobNum, IdCard, School, Phone, Major, NativePlace, Email, Address, Skills,
    Remark1, IcCard, Duties, Remark2, HukouAddress, Birthday, EntryDate,
    EcName, EcPhone, EcAddress, EcRelation, SalaryCard, Bank, BankBranch,
    State, DepartmentPath, // filled by the server only
    Count
};

struct EmpTextField {
    EmpText field;
    const char* label;   // as messages name it
    size_t offset, width; // inside EmployeeRecord
    const char* dictKey; // drop-down dictionary, nullptr for a text box
    bool sent;           // false: the server's text, sent as zeros
};
std::span<const EmpTextField> EmployeeTextFields();
const EmpTextField& EmployeeTextField(EmpText f);

struct EmployeeData {
    std::array<std::string, static_cast<size_t>(EmpText::Count)> texts;
    int32_t age = 0, annualLeave = 0, noPunch = 0, takesMeals = 0, ecAge = 0, height = 0, weight = 0;
    int32_t departmentId = 0;
    int32_t defaultScheduleId = 0;
    bool scheduleChosen = false;

    std::string& text(EmpText f) { return texts[static_cast<size_t>(f)]; }
    const std::string& text(EmpText f) const { return texts[static_cast<size_t>(f)]; }
};

// The five required fields; false with "%s:必填项" for the first that is empty.
bool CheckRequiredFields(const EmployeeData& d, std::string& message);
// Zeroes the record and fills it; false with "字符超长: <label>" for the first text that does
// An 18-digit ID card number carries the birthday (digits 7-14) and the sex (digit 17: odd for
// a man). Fills the birthday, sex and age the user left empty (age 0) from it, the age as of
// `today`; leaves everything as it is when the number does not hold a real date.
void FillFromIdCard(EmployeeData& d, const Ymd& today);

// not fit (nothing is cut). Emergency fields and bank fields follow the "null" marks.
bool FillEmployeeRecord(const EmployeeData& d, net::EmployeeRecord& r, std::string& message);
void ReadEmployeeRecord(const net::EmployeeRecord& r, EmployeeData& d);

// Requests. Each returns false (or a negative status) after reporting through the connection.
// A proposed job number, or empty when the server has none ("-1").
bool FetchProposedJobNumber(net::Connection& c, std::string& jobNum);
// The record and, when one came, the photo bytes.
bool FetchEmployee(net::Connection& c, int32_t id, net::EmployeeRecord& r, std::vector<char>& photo);
bool FetchDormitoryText(net::Connection& c, int32_t id, std::string& text);
// Adds (id <= 0) or modifies; the reply status (the new id after an add), -1 when lost.
int SaveEmployee(net::Connection& c, int32_t id, const net::EmployeeRecord& r);

} // namespace core
