/*
 * Moves the employee editor's data between the per-field strings of EmployeeData and the
 * fixed-layout net::EmployeeRecord, and runs the editor's requests to the server. A table with one
 * entry per EmpText, kept in enum order, gives each text field's label, byte offset and width
 * inside the record, its drop-down key and whether it is sent. Filling and reading walk that table
 * and reach the record's bytes through fieldIn. Filling zeroes the record, converts each sent text
 * to GBK and writes the emergency-contact and bank groups last, so a "null" mark can stand for the
 * whole group. Each request sends a NetPacket and reports a -1 status through ReportReplyStatus
 * before returning failure.
 */
#include "client/core/employee_form.h"
#include "client/core/field_check.h"

#include <cstddef>
#include <cstring>

#include "client/core/photo.h"
#include "net/exchange.h"
#include "net/gbk.h"

namespace core {

namespace {

using R = net::EmployeeRecord;
// Expands to the member's byte offset and byte width, the two size_t columns of an EmpTextField
// row.
#define EMP_FIELD(member) offsetof(R, member), sizeof(R::member)

// Row i must describe EmpText value i, because EmployeeTextField indexes this array by the enum
// value. Adding a field means adding both an enum value and a row in the same place.
const EmpTextField kFields[] = {
    {EmpText::Sex, "性别", EMP_FIELD(sex), "sex", true},
    {EmpText::Nation, "民族", EMP_FIELD(nation), "Nation", true},
    {EmpText::Matrimony, "婚姻", EMP_FIELD(matrimony), "Matrimony", true},
    {EmpText::PoliticalStatus, "政治面貌", EMP_FIELD(politicalStatus), "PoliticalStatus", true},
    {EmpText::Education, "学历", EMP_FIELD(education), "Education", true},
    {EmpText::Graduate, "毕业情况", EMP_FIELD(graduate), "graduate", true},
    {EmpText::EduType, "学历类型", EMP_FIELD(eduType), "edutype", true},
    {EmpText::BloodType, "血型", EMP_FIELD(bloodType), "bloodtype", true},
    {EmpText::Degree, "学位", EMP_FIELD(degree), "Degree", true},
    {EmpText::SalaryType, "薪资类型", EMP_FIELD(salaryType), "SalaryType", true},
    {EmpText::SalaryLevel, "薪资等级", EMP_FIELD(salaryLevel), "SalaryLevel", true},
    {EmpText::WorkGrade, "职等", EMP_FIELD(workGrade), "WorkGrade", true},
    {EmpText::Position, "职位", EMP_FIELD(position), "Position", true},
    {EmpText::Rank, "职级", EMP_FIELD(rank), "Rank", true},
    {EmpText::JobType, "工种", EMP_FIELD(jobType), "JobType", true},
    {EmpText::Titles, "职称", EMP_FIELD(titles), "Titles", true},
    {EmpText::JobSearch, "就业途径", EMP_FIELD(jobSearch), "JobSearch", true},
    {EmpText::Name, "姓名", EMP_FIELD(name), nullptr, true},
    {EmpText::EnglishName, "英文名", EMP_FIELD(englishName), nullptr, true},
    {EmpText::JobNum, "工号", EMP_FIELD(jobNum), nullptr, true},
    {EmpText::IdCard, "身份证号", EMP_FIELD(idCard), nullptr, true},
    {EmpText::School, "毕业学院", EMP_FIELD(school), nullptr, true},
    {EmpText::Phone, "联系电话", EMP_FIELD(phone), nullptr, true},
    {EmpText::Major, "专业", EMP_FIELD(major), nullptr, true},
    {EmpText::NativePlace, "籍贯", EMP_FIELD(nativePlace), nullptr, true},
    {EmpText::Email, "电子邮箱", EMP_FIELD(email), nullptr, true},
    {EmpText::Address, "现住地址", EMP_FIELD(address), nullptr, true},
    {EmpText::Skills, "特长", EMP_FIELD(skills), nullptr, true},
    {EmpText::Remark1, "备注1", EMP_FIELD(remark1), nullptr, true},
    {EmpText::IcCard, "IC卡", EMP_FIELD(icCard), nullptr, true},
    {EmpText::Duties, "工作职责", EMP_FIELD(duties), nullptr, true},
    {EmpText::Remark2, "备注2", EMP_FIELD(remark2), nullptr, true},
    {EmpText::HukouAddress, "户口所有地址", EMP_FIELD(hukouAddress), nullptr, true},
    {EmpText::Birthday, "生日", EMP_FIELD(birthday), nullptr, true},
    {EmpText::EntryDate, "入职日期", EMP_FIELD(entryDate), nullptr, true},
    {EmpText::EcName, "紧急联系人姓名", EMP_FIELD(ecName), nullptr, true},
    {EmpText::EcPhone, "紧急联系人电话", EMP_FIELD(ecPhone), nullptr, true},
    {EmpText::EcAddress, "紧急联系人地址", EMP_FIELD(ecAddress), nullptr, true},
    {EmpText::EcRelation, "与紧急联系人关系", EMP_FIELD(ecRelation), "EcRelation", true},
    {EmpText::SalaryCard, "薪资卡号", EMP_FIELD(salaryCard), nullptr, true},
    {EmpText::Bank, "开户银行", EMP_FIELD(bank), "bank", true},
    {EmpText::BankBranch, "开户支行", EMP_FIELD(bankBranch), nullptr, true},
    {EmpText::State, "在职状态", EMP_FIELD(state), nullptr, false},
    {EmpText::DepartmentPath, "部门", EMP_FIELD(departmentPath), nullptr, false},
};
#undef EMP_FIELD
// Catches a row added or removed without the enum following, though not two rows swapped.
static_assert(std::size(kFields) == static_cast<size_t>(EmpText::Count));

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Points at the field's bytes inside the record through the offset taken with offsetof, so one
// loop can address every text member.
char* fieldIn(R& r, const EmpTextField& f) { return reinterpret_cast<char*>(&r) + f.offset; }
const char* fieldIn(const R& r, const EmpTextField& f) { return reinterpret_cast<const char*>(&r) + f.offset; }

// The emergency-contact and bank fields that the main fill loop skips. FillEmployeeRecord writes
// them afterwards, following the "null" marks.
bool isDependent(EmpText f) {
    switch (f) {
    case EmpText::EcPhone:
    case EmpText::EcAddress:
    case EmpText::EcRelation:
    case EmpText::Bank:
    case EmpText::BankBranch:
        return true;
    default:
        return false;
    }
}

} // namespace

std::span<const EmpTextField> EmployeeTextFields() { return kFields; }
// No bounds check, so EmpText::Count must never be passed.
const EmpTextField& EmployeeTextField(EmpText f) { return kFields[static_cast<size_t>(f)]; }

// Fields are checked in this order and only the first empty one is named. For example, a blank job
// number is reported even when the name is also blank.
bool CheckRequiredFields(const EmployeeData& d, std::string& message) {
    const std::pair<EmpText, const char*> required[] = {
        {EmpText::JobNum, "工号"},
        {EmpText::Name, "姓名"},
        {EmpText::IdCard, "身份证号码"},
        {EmpText::DepartmentPath, "部门"},
        {EmpText::SalaryType, "薪资类型"},
    };
    for (const auto& [f, label] : required) {
        if (trim(d.text(f)).empty()) {
            message = std::string(label) + ":必填项";
            return false;
        }
    }
    return true;
}

void FillFromIdCard(EmployeeData& d, const Ymd& today) {
    const std::string card = trim(d.text(EmpText::IdCard));
    // Only an 18-character number whose first 17 characters are digits is read, so the last
    // character may be a letter.
    if (card.size() != 18 || card.find_first_not_of("0123456789", 0) < 17) return;
    Ymd born;
    // Characters 7-14 become "YYYY-MM-DD". A date that fails ParseYmd, or a birth after today,
    // leaves every field untouched.
    if (!ParseYmd(card.substr(6, 4) + "-" + card.substr(10, 2) + "-" + card.substr(12, 2), born) || today < born) return;
    if (trim(d.text(EmpText::Birthday)).empty()) d.text(EmpText::Birthday) = FormatYmd(born);
    // The 17th character decides the sex: an odd digit gives "男", an even one "女". Values the user
    // already typed are kept.
    if (trim(d.text(EmpText::Sex)).empty()) d.text(EmpText::Sex) = (card[16] - '0') % 2 ? "男" : "女";
    // Whole years, one less when today falls before the birthday in the year. For example, born
    // 2000-08-15 and today 2024-08-14 gives 24 - 1 = 23.
    if (d.age == 0) d.age = today.y - born.y - ((today.m < born.m || (today.m == born.m && today.d < born.d)) ? 1 : 0);
}

bool FillEmployeeRecord(const EmployeeData& d, net::EmployeeRecord& r, std::string& message) {
    // The zeroing is what makes unsent fields (State, DepartmentPath) and an unchosen schedule go
    // out as zeros.
    std::memset(&r, 0, sizeof r);
    // Refuses characters GBK cannot hold before checking length. putField failing means the GBK
    // text does not fit the member's width, and nothing is truncated.
    auto copy = [&](const EmpTextField& f, const std::string& utf8) {
        if (auto why = UnsendableMessage(f.label, utf8); !why.empty()) {
            message = why;
            return false;
        }
        if (net::putField(fieldIn(r, f), f.width, net::toGbk(utf8))) return true;
        message = std::string("字符超长: ") + f.label;
        return false;
    };
    for (const auto& f : kFields) {
        // Unsent fields stay zero, and the five dependent fields wait for the group handling
        // below.
        if (!f.sent || isDependent(f.field)) continue;
        if (!copy(f, trim(d.text(f.field)))) return false;
    }
    // "null" in the contact's name or the card number stands for the whole group.
    const bool noContact = trim(d.text(EmpText::EcName)) == "null";
    for (EmpText f : {EmpText::EcPhone, EmpText::EcAddress, EmpText::EcRelation})
        if (!copy(EmployeeTextField(f), noContact ? "null" : trim(d.text(f)))) return false;
    const bool noCard = trim(d.text(EmpText::SalaryCard)) == "null";
    for (EmpText f : {EmpText::Bank, EmpText::BankBranch})
        if (!copy(EmployeeTextField(f), noCard ? "null" : trim(d.text(f)))) return false;

    r.age = d.age;
    r.annualLeaveDays = d.annualLeave;
    r.noPunch = d.noPunch;
    r.takesMeals = d.takesMeals;
    // With no contact, the age is sent as 0 to match the "null" texts.
    r.ecAge = noContact ? 0 : d.ecAge;
    r.height = d.height;
    r.weight = d.weight;
    r.departmentId = d.departmentId;
    // Otherwise the id stays zero from the memset.
    if (d.scheduleChosen) r.defaultScheduleId = d.defaultScheduleId;
    return true;
}

void ReadEmployeeRecord(const net::EmployeeRecord& r, EmployeeData& d) {
    // Every row is read back, including the unsent server-side fields, so State and DepartmentPath
    // show what the server holds.
    for (const auto& f : kFields) d.text(f.field) = net::fieldText(fieldIn(r, f), f.width);
    d.age = r.age;
    d.annualLeave = r.annualLeaveDays;
    d.noPunch = r.noPunch;
    d.takesMeals = r.takesMeals;
    d.ecAge = r.ecAge;
    d.height = r.height;
    d.weight = r.weight;
    d.departmentId = r.departmentId;
    d.defaultScheduleId = r.defaultScheduleId;
    // A zero schedule id counts as none chosen, which keeps a later FillEmployeeRecord from
    // sending it.
    d.scheduleChosen = r.defaultScheduleId != 0;
}

bool FetchProposedJobNumber(net::Connection& c, std::string& jobNum) {
    jobNum.clear();
    net::NetPacket p(0x05, 0x03);
    if (!net::RoundTrip(c, p)) return false;
    if (p.status == -1) {
        net::ReportReplyStatus(c, p, "", false);
        return false;
    }
    std::string proposed = p.text1Str();
    // "-1" means the server has no proposal. The call still succeeds, with jobNum left empty.
    if (proposed != "-1") jobNum = proposed;
    return true;
}

bool FetchEmployee(net::Connection& c, int32_t id, net::EmployeeRecord& r, std::vector<char>& photo) {
    photo.clear();
    net::NetPacket p(0x0E, 0x04);
    p.status = id;
    if (!net::RoundTrip(c, p)) return false;
    if (p.status == -1) {
        net::ReportReplyStatus(c, p, "获取用户信息 ", false);
        return false;
    }
    // The reply packet is followed by the raw record bytes, then a second packet whose length is
    // the photo's size in bytes.
    if (!net::RecvAll(c, &r, sizeof r)) return false;
    if (!net::RecvPacket(c, p)) return false;
    // A photo that fails to arrive leaves the record usable.
    ReceivePhoto(c, p.length, photo);
    // Success then depends only on the connection staying open after the photo read.
    return c.isOpen();
}

bool FetchDormitoryText(net::Connection& c, int32_t id, std::string& text) {
    text.clear();
    net::NetPacket p(0x05, 0x18);
    p.status = id;
    if (!net::RoundTrip(c, p)) return false;
    if (p.status == -1) {
        net::ReportReplyStatus(c, p, "获取员工宿舍 ", false);
        return false;
    }
    text = p.payloadStr();
    // The server's mark for "no value" is shown as an empty box.
    if (text == "null") text.clear();
    return true;
}

int SaveEmployee(net::Connection& c, int32_t id, const net::EmployeeRecord& r) {
    // A positive id modifies that employee with operation 0x03. Zero or a negative id adds a new
    // one with 0x01.
    const bool modify = id > 0;
    net::NetPacket p(0x0E, modify ? 0x03 : 0x01);
    p.status = id;
    p.length = sizeof r;
    // The header announces the record's size, and the raw record follows it. A failure on either
    // send or on the reply gives -1 with no report.
    if (!net::SendPacket(c, p) || !net::SendAll(c, &r, sizeof r) || !net::RecvPacket(c, p)) return -1;
    net::ReportReplyStatus(c, p, modify ? "修改员工基础信息 " : "添加新员工 ", true);
    return p.status;
}

} // namespace core
