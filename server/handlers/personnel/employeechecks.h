#pragma once
// Checks of an employee record that go beyond "is it there": an ID card number that is
// well-formed and nobody else's, and numbers a person can have. Each refusal names the field
// with the editor's label and says why.
#include <cstdint>
#include <string>

#include "net/records/employee.h"
#include "server/store/database.h"

namespace virud {

// The last character an 18-character ID card number must end with, for its first 17 digits;
// 0 when those are not 17 digits.
char IdCardCheckCharacter(const std::string& first17);
// "" when the number is acceptable as an ID card number: 18 characters must carry their
// check character; other lengths (older 15-digit numbers, foreign documents) are taken as typed.
std::string CheckIdCardNumber(const std::string& idCard);
// "" when age, heights and other numbers lie in plausible ranges.
std::string CheckEmployeeNumbers(const net::EmployeeRecord& r);
// "" when no employee but `self` holds this ID card number.
std::string CheckIdCardUnique(store::Database& db, const std::string& idCard, int64_t self);
// Both of the above, as every way into the staff records applies them: the editor's saves and
// the import's rows (self 0 for a new employee).
std::string CheckIdCard(store::Database& db, const std::string& idCard, int64_t self);

} // namespace virud
