/*
 * Checks an employee's ID card number and numeric fields. The ID card number's last character is
 * compared with one computed from a weighted sum of its first 17 digits. Numeric fields are
 * range-checked, and the database is asked whether another employee already holds the same ID card
 * number, with the case of the final letter ignored. Each check returns an empty string to accept
 * and a message otherwise. CheckIdCard runs the format check first, then the uniqueness query, and
 * stops at the first refusal.
 */
#include "server/handlers/personnel/employeechecks.h"

#include <cctype>
#include <cstring>

namespace virud {

char IdCardCheckCharacter(const std::string& first17) {
    static const int w[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    if (first17.size() != 17) return 0;
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(first17[i]))) return 0;
        sum += (first17[i] - '0') * w[i];
    }
    // The weighted sum modulo 11 is 0 to 10, which indexes the 11-character string; for example, a
    // remainder of 2 picks 'X'.
    return "10X98765432"[sum % 11];
}

std::string CheckIdCardNumber(const std::string& idCard) {
    // Any length other than 18 passes unchecked, including an empty string.
    if (idCard.size() != 18) return {};
    const char want = IdCardCheckCharacter(idCard.substr(0, 17));
    // A 0 here means one of the first 17 characters is not a digit.
    if (!want) return "身份证号 前17位必须是数字";
    // Upper-casing lets a typed lowercase 'x' match a computed 'X'.
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(idCard[17])));
    if (last != want) return "身份证号 校验位错误，请核对号码";
    return {};
}

std::string CheckEmployeeNumbers(const net::EmployeeRecord& r) {
    // 0 is what a form sends for "not filled in", so it is always allowed.
    struct Range {
        int32_t value;
        const char* label;
        int32_t max;
    };
    const Range ranges[] = {
        {r.age, "年龄", 150},           {r.annualLeaveDays, "年假", 366}, {r.ecAge, "紧急联系人年龄", 150},
        {r.height, "身高", 300},        {r.weight, "体重", 500},
    };
    for (const Range& g : ranges)
        if (g.value < 0 || g.value > g.max)
            return std::string(g.label) + " 超出范围(0-" + std::to_string(g.max) + ")";
    return {};
}

std::string CheckIdCardUnique(store::Database& db, const std::string& idCard, int64_t self) {
    if (idCard.empty()) return {};
    // A final "x" and "X" stand for the same number.
    std::string other = idCard;
    char& last = other.back();
    // Only the last character's case is flipped; a final digit is unchanged, so both query
    // parameters are then equal.
    last = static_cast<char>(std::islower(static_cast<unsigned char>(last)) ? std::toupper(last) : std::tolower(last));
    if (db.scalarInt("SELECT 1 FROM employees WHERE IDCard IN (?, ?) AND EmpId<>?", idCard, other, self))
        return "身份证号 " + idCard + " 已属于另一名员工";
    return {};
}

std::string CheckIdCard(store::Database& db, const std::string& idCard, int64_t self) {
    if (auto why = CheckIdCardNumber(idCard); !why.empty()) return why;
    return CheckIdCardUnique(db, idCard, self);
}

} // namespace virud
