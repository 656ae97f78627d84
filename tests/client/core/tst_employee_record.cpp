/*
 * Tests the conversion between employee form data and the fixed-width wire record. Text fields
 * round-trip at full width. Over-long or unsendable text is refused, never cut, with a message
 * naming the first failing field. "null" in a group's lead field blanks that group, and
 * server-only fields stay zero. Required fields are checked in order, and an 18-digit ID card
 * fills a birthday, sex and age left empty. validEmployee gives a passing baseline that each case
 * alters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/employee_form.h"
#include "net/gbk.h"

using core::EmpText;

namespace {

// Fills exactly the five fields the required check names, plus a department id, so a case fails
// only because of what it changes.
core::EmployeeData validEmployee() {
    core::EmployeeData d;
    d.text(EmpText::JobNum) = "A0001";
    d.text(EmpText::Name) = "张三";
    d.text(EmpText::IdCard) = "110101199001011234";
    d.text(EmpText::DepartmentPath) = "总部-财务部";
    d.departmentId = 12;
    d.text(EmpText::SalaryType) = "月薪";
    return d;
}

// Joins n copies of s; a zero or negative n gives an empty string.
std::string repeat(const char* s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

} // namespace

TEST(EmployeeRecord, EveryTextFieldRoundTrips) {
    // Fill each sent field to its capacity with a distinct text and read it back.
    core::EmployeeData d = validEmployee();
    // Each value starts with its field number, so a field written to the wrong place shows up. It
    // is padded to width - 1 bytes, the longest text that leaves room for the terminator. For
    // example, width 13 with the prefix "0-" gets ten x's, 12 bytes in all.
    for (const auto& f : core::EmployeeTextFields()) {
        if (!f.sent) continue;
        std::string v = std::to_string(static_cast<int>(f.field)) + "-";
        v += std::string(f.width - 1 - v.size(), 'x');
        d.text(f.field) = v;
    }
    d.age = 33, d.annualLeave = 5, d.noPunch = 1, d.takesMeals = 1, d.ecAge = 60, d.height = 175, d.weight = 70;
    d.scheduleChosen = true, d.defaultScheduleId = 4;
    net::EmployeeRecord r;
    std::string msg;
    ASSERT_TRUE(core::FillEmployeeRecord(d, r, msg)) << msg;
    core::EmployeeData back;
    core::ReadEmployeeRecord(r, back);
    // Fields that are not sent must read back empty.
    for (const auto& f : core::EmployeeTextFields())
        EXPECT_EQ(back.text(f.field), f.sent ? d.text(f.field) : "") << f.label;
    EXPECT_EQ(back.age, 33);
    EXPECT_EQ(back.annualLeave, 5);
    EXPECT_EQ(back.noPunch, 1);
    EXPECT_EQ(back.takesMeals, 1);
    EXPECT_EQ(back.ecAge, 60);
    EXPECT_EQ(back.height, 175);
    EXPECT_EQ(back.weight, 70);
    EXPECT_EQ(back.departmentId, 12);
    EXPECT_EQ(back.defaultScheduleId, 4);
    EXPECT_EQ(std::memcmp(r.zero28, "\0\0\0\0", 4), 0);
}

// Limits are in GBK bytes after trimming. A Chinese character counts two, so eleven of them (22
// bytes) fit the name and one more ASCII byte is refused.
TEST(EmployeeRecord, LengthEdgesRefuseNeverCut) {
    struct Case {
        EmpText field;
        std::string value;
        bool ok;
        const char* message;
    } cases[] = {
        {EmpText::JobNum, std::string(12, '7'), true, ""},
        {EmpText::JobNum, std::string(13, '7'), false, "字符超长: 工号"},
        {EmpText::Name, repeat("张", 11), true, ""},                    // 22 bytes
        {EmpText::Name, repeat("张", 11) + "a", false, "字符超长: 姓名"}, // 23 bytes
        {EmpText::Name, "  " + repeat("张", 11) + "  ", true, ""},      // blanks trimmed first
        {EmpText::Sex, repeat("男", 5), true, ""},
        {EmpText::Sex, repeat("男", 5) + "x", false, "字符超长: 性别"},
        {EmpText::Remark2, std::string(258, 'r'), true, ""},
        {EmpText::Remark2, std::string(259, 'r'), false, "字符超长: 备注2"},
        {EmpText::EcPhone, std::string(16, '1'), false, "字符超长: 紧急联系人电话"},
        {EmpText::BankBranch, std::string(33, 'b'), false, "字符超长: 开户支行"},
        // A character the wire cannot carry would be stored as "?": refused, never replaced.
        {EmpText::Name, "王䶮", false, "姓名 中的字符 \"䶮\" 无法保存(系统字符集不支持), 请改用其他写法"},
        {EmpText::Address, "北京市 🏠 1号", false, "现住地址 中的字符 \"🏠\" 无法保存(系统字符集不支持), 请改用其他写法"},
        {EmpText::Name, "王珺", true, ""},
    };
    for (const auto& c : cases) {
        core::EmployeeData d = validEmployee();
        d.text(c.field) = c.value;
        net::EmployeeRecord r;
        std::string msg;
        EXPECT_EQ(core::FillEmployeeRecord(d, r, msg), c.ok) << c.message;
        EXPECT_EQ(msg, c.message);
        if (c.ok) {
            core::EmployeeData back;
            core::ReadEmployeeRecord(r, back);
            // The stored value is the input with spaces trimmed from both ends, matching the trim
            // FillEmployeeRecord applies before measuring.
            std::string stored = c.value;
            stored.erase(0, stored.find_first_not_of(' '));
            stored.erase(stored.find_last_not_of(' ') + 1);
            EXPECT_EQ(back.text(c.field), stored);
        }
    }
}

// Fields are checked in a fixed order and only the first failure is reported, so the over-long
// nation hides the over-long remark.
TEST(EmployeeRecord, FirstFailingFieldInCheckOrderIsNamed) {
    core::EmployeeData d = validEmployee();
    d.text(EmpText::Remark1) = std::string(300, 'x');
    d.text(EmpText::Nation) = std::string(30, 'x'); // checked before remark 1
    net::EmployeeRecord r;
    std::string msg;
    EXPECT_FALSE(core::FillEmployeeRecord(d, r, msg));
    EXPECT_EQ(msg, "字符超长: 民族");
}

// "null" in the emergency contact name, trimmed and only in lowercase, sends the contact's phone,
// address and relation as "null" and the age as 0. A "null" salary card does the same for bank and
// branch. The 40-digit phone behind a null name is not length-checked.
TEST(EmployeeRecord, NullMarksStandForTheirGroup) {
    struct Case {
        const char* ecName;
        const char* card;
        const char* ecPhone;
        const char* ecAddress;
        const char* ecRelation;
        int ecAge;
        const char* bank;
        const char* branch;
    } cases[] = {
        {"null", "null", "null", "null", "null", 0, "null", "null"},
        {"李四", "6222", "13800000000", "北京", "父亲", 61, "工商银行", "海淀支行"},
        {" null ", "NULL", "null", "null", "null", 0, "工商银行", "海淀支行"}, // trimmed; case matters
    };
    for (const auto& c : cases) {
        core::EmployeeData d = validEmployee();
        d.text(EmpText::EcName) = c.ecName;
        d.text(EmpText::EcPhone) = std::string(40, '9'); // too long, but ignored behind "null"
        // When the case expects a real phone, the over-long one is replaced, since otherwise it
        // would be refused.
        if (std::string(c.ecPhone) != "null") d.text(EmpText::EcPhone) = c.ecPhone;
        d.text(EmpText::EcAddress) = "北京";
        d.text(EmpText::EcRelation) = "父亲";
        d.ecAge = 61;
        d.text(EmpText::SalaryCard) = c.card;
        d.text(EmpText::Bank) = "工商银行";
        d.text(EmpText::BankBranch) = "海淀支行";
        net::EmployeeRecord r;
        std::string msg;
        ASSERT_TRUE(core::FillEmployeeRecord(d, r, msg)) << c.ecName << msg;
        EXPECT_EQ(net::getField(r.ecPhone), c.ecPhone) << c.ecName;
        EXPECT_EQ(net::getField(r.ecAddress), c.ecAddress) << c.ecName;
        EXPECT_EQ(net::getField(r.ecRelation), c.ecRelation) << c.ecName;
        EXPECT_EQ(r.ecAge, c.ecAge) << c.ecName;
        EXPECT_EQ(net::getField(r.bank), c.bank) << c.card;
        EXPECT_EQ(net::getField(r.bankBranch), c.branch) << c.card;
    }
}

// State and department path stay zero in the record even when filled. defaultScheduleId is sent
// only when scheduleChosen is set.
TEST(EmployeeRecord, ServerOnlyFieldsAndScheduleStayZero) {
    core::EmployeeData d = validEmployee();
    d.text(EmpText::State) = "在职";
    d.defaultScheduleId = 9; // not chosen
    net::EmployeeRecord r;
    std::string msg;
    ASSERT_TRUE(core::FillEmployeeRecord(d, r, msg));
    EXPECT_EQ(r.state[0], 0);
    EXPECT_EQ(r.departmentPath[0], 0);
    EXPECT_EQ(r.defaultScheduleId, 0);
}

// Blank-only text counts as missing. The check stops at the first missing field in the listed
// order, so an empty employee reports the job number.
TEST(EmployeeRecord, RequiredFieldsInOrder) {
    struct Case {
        EmpText cleared;
        const char* message;
    } cases[] = {
        {EmpText::JobNum, "工号:必填项"},        {EmpText::Name, "姓名:必填项"},
        {EmpText::IdCard, "身份证号码:必填项"},  {EmpText::DepartmentPath, "部门:必填项"},
        {EmpText::SalaryType, "薪资类型:必填项"},
    };
    std::string msg;
    EXPECT_TRUE(core::CheckRequiredFields(validEmployee(), msg));
    for (const auto& c : cases) {
        core::EmployeeData d = validEmployee();
        d.text(c.cleared) = "  ";
        EXPECT_FALSE(core::CheckRequiredFields(d, msg));
        EXPECT_EQ(msg, c.message);
    }
    core::EmployeeData none;
    EXPECT_FALSE(core::CheckRequiredFields(none, msg));
    EXPECT_EQ(msg, "工号:必填项");
}

// Birthday, sex and age come from an 18-digit ID card number when the user left them empty.
TEST(EmployeeRecord, IdCardFillsWhatWasLeftEmpty) {
    using core::EmployeeData;
    // A fixed today keeps the ages stable: 1990-03-15 turns 36 on that day, while 1990-03-16 is
    // still 35.
    const core::Ymd today{2026, 3, 15};
    // Digits 7 to 14 give the birth date, and the parity of digit 17 gives the sex; a final X is
    // allowed. A card that is not 18 characters, has a letter before the end, holds no real date,
    // or is dated after today changes nothing.
    struct Case {
        const char *card, *birthday, *sex;
        int age;
        const char *wantBirthday, *wantSex;
        int wantAge;
    } cases[] = {
        // Digit 17 odd: a man; the age counts whole years to today.
        {"110101199003154534", "", "", 0, "1990-03-15", "男", 36},
        {"110101199003164521", "", "", 0, "1990-03-16", "女", 35}, // birthday tomorrow
        {"11010119900316452X", "", "", 0, "1990-03-16", "女", 35},
        // What the user filled stays.
        {"110101199003154534", "1991-01-01", "女", 30, "1991-01-01", "女", 30},
        // Not a date, a 15-digit number, letters: nothing is guessed.
        {"110101199013454534", "", "", 0, "", "", 0},
        {"110101900315453", "", "", 0, "", "", 0},
        {"11010A199003154534", "", "", 0, "", "", 0},
        {"110101203003154534", "", "", 0, "", "", 0}, // born after today
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        EmployeeData d;
        d.text(EmpText::IdCard) = c.card;
        d.text(EmpText::Birthday) = c.birthday;
        d.text(EmpText::Sex) = c.sex;
        d.age = c.age;
        core::FillFromIdCard(d, today);
        EXPECT_EQ(d.text(EmpText::Birthday), c.wantBirthday);
        EXPECT_EQ(d.text(EmpText::Sex), c.wantSex);
        EXPECT_EQ(d.age, c.wantAge);
    }
}
