// The employee editor's requests: the whole employee as one fixed record, the proposed job
// number (the dormitory text is answered with the dormitories).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/records/employee.h"
#include "net/records/fields.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/admin/departments.h"
#include "server/handlers/personnel/employeechecks.h"
#include "server/handlers/personnel/photos.h"
#include "server/handlers/dates.h"
#include "server/session.h"

namespace virud {
namespace {

using net::EmployeeRecord;

// both marks a field that is read from the client and saved; toClient marks a field that is only
// sent back by fetchEmployee and never taken from a request.
enum class Dir { both, toClient };

// offset and size locate the fixed-width character buffer inside EmployeeRecord that holds this
// column's value.
struct TextField {
    size_t offset, size;
    const char* column;
    const char* label; // the editor's name for the field, so messages read the same on both sides
    Dir dir = Dir::both;
};

// The variadic tail lets an entry add Dir::toClient, while the rest keep the default Dir::both.
#define TEXT(member, column, label, ...) \
    TextField { offsetof(EmployeeRecord, member), sizeof(EmployeeRecord::member), column, label, ##__VA_ARGS__ }

// This order fixes the SELECT column order in fetchEmployee and the bind order for INSERT and
// UPDATE, so an entry added or moved here changes all three together.
const TextField kTexts[] = {
    TEXT(sex, "sex", "性别"),
    TEXT(matrimony, "Matrimony", "婚姻"),
    TEXT(politicalStatus, "PoliticalStatus", "政治面貌"),
    TEXT(workGrade, "WorkGrade", "职等"),
    TEXT(rank, "Rank", "职级"),
    TEXT(bloodType, "bloodtype", "血型"),
    TEXT(graduate, "graduate", "毕业情况"),
    TEXT(jobNum, "Jobnum", "工号"),
    TEXT(entryDate, "EntryDate", "入职日期"),
    TEXT(birthday, "Birthday", "生日"),
    TEXT(eduType, "edutype", "学历类型"),
    TEXT(phone, "Phone", "联系电话"),
    TEXT(ecPhone, "EcPhone", "紧急联系人电话"),
    TEXT(icCard, "ICCard", "IC卡"),
    TEXT(name, "EmpName", "姓名"),
    TEXT(englishName, "EnglishName", "英文名"),
    TEXT(nativePlace, "NativePlace", "籍贯"),
    TEXT(nation, "Nation", "民族"),
    TEXT(idCard, "IDCard", "身份证号"),
    TEXT(ecName, "EcName", "紧急联系人姓名"),
    TEXT(state, "State", "在职状态", Dir::toClient),
    TEXT(salaryCard, "SalaryCard", "薪资卡号"),
    TEXT(email, "Email", "电子邮箱"),
    TEXT(ecRelation, "EcRelation", "与紧急联系人关系"),
    TEXT(jobType, "JobType", "工种"),
    TEXT(salaryType, "SalaryType", "薪资类型"),
    TEXT(salaryLevel, "SalaryLevel", "薪资等级"),
    TEXT(education, "Education", "学历"),
    TEXT(degree, "Degree", "学位"),
    TEXT(titles, "Titles", "职称"),
    TEXT(bank, "bank", "开户银行"),
    TEXT(ecAddress, "EcAddress", "紧急联系人地址"),
    TEXT(bankBranch, "BankBranch", "开户支行"),
    TEXT(position, "Position", "职位"),
    TEXT(school, "School", "毕业学院"),
    TEXT(major, "Major", "专业"),
    TEXT(jobSearch, "JobSearch", "就业途径"),
    TEXT(hukouAddress, "HukouAddress", "户口所有地址"),
    TEXT(address, "Address", "现住地址"),
    TEXT(skills, "Skills", "特长"),
    TEXT(remark1, "Remark1", "备注1"),
    TEXT(remark2, "Remark2", "备注2"),
    TEXT(duties, "Duties", "工作职责"),
};
#undef TEXT

struct IntField {
    size_t offset;
    const char* column;
};
// These are written after all text columns, in this order, for both reading and saving.
const IntField kInts[] = {
    {offsetof(EmployeeRecord, age), "Age"},
    {offsetof(EmployeeRecord, annualLeaveDays), "AnnualLeave"},
    {offsetof(EmployeeRecord, noPunch), "NoPunch"},
    {offsetof(EmployeeRecord, takesMeals), "TakesMeals"},
    {offsetof(EmployeeRecord, ecAge), "EcAge"},
    {offsetof(EmployeeRecord, height), "Height"},
    {offsetof(EmployeeRecord, weight), "Weight"},
    {offsetof(EmployeeRecord, defaultScheduleId), "DefaultScheduleId"},
    {offsetof(EmployeeRecord, departmentId), "Dep_Id"},
};

// memcpy reads the four bytes at an arbitrary offset without depending on the member's alignment.
int32_t intAt(const EmployeeRecord& r, size_t off) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + off, sizeof v);
    return v;
}

// The employee as the client sent it, checked field by field; values keyed like kTexts, with
// "" standing for "no value" (an empty field or the client's "null").
struct Checked {
    // There is one entry per kTexts row, including toClient rows, which stay empty, so an index
    // into kTexts is also an index here.
    std::vector<std::string> texts;
    std::string error;
};

// The first failing check decides the message. Format and required-field checks run before the
// database lookups. self is the employee being edited, or 0 for a new one, and it is excluded from
// the uniqueness queries.
Checked checkRecord(Ctx& c, const EmployeeRecord& r, int64_t self) {
    Checked out;
    for (const auto& f : kTexts) {
        std::string v;
        if (f.dir == Dir::both) {
            // readField decodes the fixed buffer into v. An over-long or undecodable value stops
            // the whole check, naming the editor's label.
            switch (net::readField(reinterpret_cast<const char*>(&r) + f.offset, f.size, v)) {
            case net::FieldError::tooLong:
                out.error = std::string("字符超长: ") + f.label;
                return out;
            case net::FieldError::badEncoding:
                out.error = std::string("字符无法识别: ") + f.label;
                return out;
            case net::FieldError::none:
                break;
            }
            // Blanks around a value are never meant; the client trims as well.
            const auto b = v.find_first_not_of(" \t\r\n");
            // Trimming spaces, tabs and line breaks turns "  A12 \n" into "A12", and a value that
            // is all blanks into "".
            v = b == std::string::npos ? "" : v.substr(b, v.find_last_not_of(" \t\r\n") - b + 1);
            // Only the exact lowercase text "null" is treated as no value.
            if (v == "null") v.clear();
        }
        out.texts.push_back(std::move(v));
    }
    auto text = [&](const char* column) -> const std::string& {
        for (size_t i = 0; i < std::size(kTexts); ++i)
            if (std::strcmp(kTexts[i].column, column) == 0) return out.texts[i];
        // Reached only when a column name used below is not in kTexts.
        throw std::logic_error(column);
    };
    struct Required {
        const char* column;
        const char* label;
    };
    // These are checked in order, so a record missing both the job number and the name reports
    // only the job number.
    for (const auto& q : {Required{"Jobnum", "工号"}, Required{"EmpName", "姓名"}, Required{"IDCard", "身份证号码"}}) {
        if (text(q.column).empty()) {
            out.error = std::string(q.label) + ":必填项";
            return out;
        }
    }
    // departmentId is a numeric member, so any value of 0 or below counts as not chosen.
    if (r.departmentId <= 0) {
        out.error = "部门:必填项";
        return out;
    }
    if (text("SalaryType").empty()) {
        out.error = "薪资类型:必填项";
        return out;
    }
    // Both dates are optional, but once filled they must be calendar dates.
    for (const auto& [column, label] : {std::pair{"EntryDate", "入职日期"}, std::pair{"Birthday", "生日"}}) {
        if (!text(column).empty() && !isCalendarDate(text(column))) {
            out.error = std::string(label) + "不是有效日期(年-月-日)";
            return out;
        }
    }
    // Both flags are stored as numbers, and only 0 and 1 are accepted.
    if ((r.noPunch != 0 && r.noPunch != 1) || (r.takesMeals != 0 && r.takesMeals != 1)) {
        out.error = "免打卡和就餐只能是0或1";
        return out;
    }
    // The ID card check runs before the number ranges, and the first of the two messages is kept.
    out.error = CheckIdCard(c.db(), text("IDCard"), self);
    if (out.error.empty()) out.error = CheckEmployeeNumbers(r);
    if (!out.error.empty()) return out;
    // The department's existence is queried only after every field-level check has passed.
    if (!c.db().scalarInt("SELECT 1 FROM departments WHERE Dep_Id=?", r.departmentId)) {
        out.error = "部门不存在";
        return out;
    }
    // The job number must differ from every other employee's; excluding self lets an edit keep its
    // own job number.
    if (c.db().scalarInt("SELECT 1 FROM employees WHERE Jobnum=? AND EmpId<>?", text("Jobnum"), self)) {
        out.error = "工号 " + text("Jobnum") + " 已经存在";
        return out;
    }
    // A number a reinstatement holds (the one given up, or the one it waits to give) is nobody else's.
    if (c.db().scalarInt("SELECT 1 FROM reserved_jobnums WHERE Jobnum=? AND EmpId<>?", text("Jobnum"), self)) {
        out.error = "工号 " + text("Jobnum") + " 已为复职员工保留";
        return out;
    }
    return out;
}

// i counts the parameters bound so far. The caller passes 0 and may bind further parameters
// afterwards, as modifyEmployee does with the id. The order is both-direction texts, then ints,
// the same as columnList.
void bindValues(store::Statement& st, const Checked& v, const EmployeeRecord& r, int& i) {
    for (size_t k = 0; k < std::size(kTexts); ++k) {
        if (kTexts[k].dir != Dir::both) continue;
        // An empty checked value is stored as NULL, not as an empty string.
        if (v.texts[k].empty())
            st.bind(++i, nullptr);
        else
            st.bind(++i, v.texts[k]);
    }
    // The ints are widened to int64_t for binding. They are not range-checked here beyond what
    // checkRecord did.
    for (const auto& f : kInts) st.bind(++i, static_cast<int64_t>(intAt(r, f.offset)));
}

// Reads the record that follows the request; false when the connection failed.
bool readRecord(Ctx& c, EmployeeRecord& r) {
    // Read before any check, so a refused request leaves the stream in step.
    return c.readRaw(&r, sizeof r);
}

// The list skips toClient texts and puts sep between entries; every int is preceded by sep, so the
// list relies on at least one both-direction text coming first.
std::string columnList(const char* sep, const char* suffix) {
    std::string s;
    for (const auto& f : kTexts)
        if (f.dir == Dir::both) s += std::string(s.empty() ? "" : sep) + f.column + suffix;
    for (const auto& f : kInts) s += std::string(sep) + f.column + suffix;
    return s;
}

void addEmployee(Ctx& c) {
    EmployeeRecord r;
    if (!readRecord(c, r)) return;
    // The rights check comes after readRecord, so a refused request has still consumed its record.
    if (!c.requireRight(8, 1)) return;
    // A new employee has no id yet, so self is 0.
    Checked v = checkRecord(c, r, 0);
    if (!v.error.empty()) {
        c.refuse(v.error);
        return;
    }
    // Nor may staff be placed in a department the user does not hold.
    if (!departmentScope(c).reachesDepartment(c.db(), r.departmentId)) {
        c.error("所选部门不在您有权限的部门");
        return;
    }
    std::string cols = columnList(", ", "");
    std::string marks;
    // The placeholder count is the comma count plus one. For example, "sex, Matrimony, Age" has
    // two commas and gives "?, ?, ?".
    for (size_t i = 0, n = std::count(cols.begin(), cols.end(), ',') + 1; i < n; ++i) marks += i ? ", ?" : "?";
    // State is left out of columnList because it is toClient, so every new employee gets the
    // literal value written here.
    auto st = c.db().prepare("INSERT INTO employees(" + cols + ", State) VALUES(" + marks + ", '在职')");
    int i = 0;
    bindValues(*st, v, r, i);
    st->step();
    // The id is read right after the insert's step, on the same database connection.
    const int64_t id = c.db().lastInsertId();
    // The new id goes back both as the status and inside the message text.
    c.replyStatus(static_cast<int32_t>(id), "ID " + std::to_string(id));
}

void modifyEmployee(Ctx& c) {
    EmployeeRecord r;
    if (!readRecord(c, r)) return;
    if (!c.requireRight(8, 3)) return;
    // The employee to change travels in the request's status field; any value of 0 or below is
    // refused without a query.
    const int64_t id = c.req.status;
    if (id <= 0 || !c.db().scalarInt("SELECT 1 FROM employees WHERE EmpId=?", id)) {
        c.error("员工不存在");
        return;
    }
    // Scope is checked before the record's contents, so an employee outside the user's departments
    // is refused whatever the record holds.
    if (!requireEmployeeInScope(c, id)) return;
    // Passing the id as self lets the employee keep its own job number and ID card number.
    Checked v = checkRecord(c, r, id);
    if (!v.error.empty()) {
        c.refuse(v.error);
        return;
    }
    // Nor may staff be placed in a department the user does not hold.
    if (!departmentScope(c).reachesDepartment(c.db(), r.departmentId)) {
        c.error("所选部门不在您有权限的部门");
        return;
    }
    // This gives "sex=?, Matrimony=?, ..., Dep_Id=?". State is not among the columns, so an edit
    // leaves it unchanged.
    auto st = c.db().prepare("UPDATE employees SET " + columnList(", ", "=?") + " WHERE EmpId=?");
    int i = 0;
    bindValues(*st, v, r, i);
    // The WHERE parameter is bound after all SET parameters, matching its place in the statement.
    st->bind(++i, id);
    st->step();
    c.replyStatus(static_cast<int32_t>(id));
}

void fetchEmployee(Ctx& c) {
    // Anything but -1 makes the client read a record, so every refusal here is -1.
    if (!c.hasRight(8, 4)) {
        c.error("没有权限 查询员工");
        return;
    }
    const int64_t id = c.req.status;
    if (!requireEmployeeInScope(c, id)) return;
    std::string cols;
    // Unlike columnList, this list includes toClient columns such as State, so col walks kTexts
    // and then kInts in one sequence.
    for (const auto& f : kTexts) cols += std::string(cols.empty() ? "" : ", ") + f.column;
    for (const auto& f : kInts) cols += std::string(", ") + f.column;
    auto st = c.db().prepare("SELECT " + cols + " FROM employees WHERE EmpId=?");
    st->args(id);
    if (!st->step()) {
        c.error("员工不存在");
        return;
    }
    // Zero-initialising gives every field not filled below a zero value.
    EmployeeRecord r{};
    char* base = reinterpret_cast<char*>(&r);
    int col = 0;
    for (const auto& f : kTexts) {
        // Stored values fit, since they were checked on the way in; one that does not (edited
        // outside the program) is cut at a character boundary rather than failing the form.
        std::string g = net::toGbk(st->isNull(col) ? std::string() : st->text(col));
        ++col;
        // One byte is kept free for the terminator. For example, a 25-byte value in a 20-byte
        // field is cut to 19 bytes, and a trailing half character is dropped until the text
        // decodes.
        if (g.size() + 1 > f.size) {
            g.resize(f.size - 1);
            while (!g.empty() && !net::fromGbk(g)) g.pop_back();
        }
        net::putField(base + f.offset, f.size, g);
    }
    for (const auto& f : kInts) {
        // A NULL integer column is sent as 0.
        int32_t v = st->isNull(col) ? 0 : st->i32(col);
        ++col;
        std::memcpy(base + f.offset, &v, sizeof v);
    }
    // The path is limited to one byte less than its buffer.
    net::setField(r.departmentPath, DepartmentTree(c.db()).path(r.departmentId, sizeof r.departmentPath - 1));
    net::NetPacket head;
    head.status = static_cast<int32_t>(id);
    // The reply header goes first, then the raw record, then the photo. If either send fails,
    // nothing further is sent.
    if (!c.reply(head) || !c.sendRaw(&r, sizeof r)) return;
    sendPhoto(c, id);
}

// The next free job number of the form prefix + digits, total length from the HR parameters
// (numbers 1 and 2) once they are kept, "DZ" and 6 otherwise.
void proposeJobNumber(Ctx& c) {
    // These defaults are kept when the parameters are absent or the query throws DbError.
    std::string prefix = "DZ";
    size_t length = 6;
    try {
        auto p = c.db().scalarText("SELECT value FROM hr_parameters WHERE no=1");
        auto l = c.db().scalarText("SELECT value FROM hr_parameters WHERE no=2");
        if (p) prefix = *p;
        // The length is accepted only as one or two digits, so it lies between 0 and 99; anything
        // else keeps 6.
        if (l && !l->empty() && l->find_first_not_of("0123456789") == std::string::npos && l->size() < 3)
            length = std::stoul(*l);
    } catch (const store::DbError&) {
        // No parameters table yet: the defaults stand.
    }
    net::NetPacket p;
    std::string proposal = "-1";
    // The prefix must leave at least one digit position; otherwise the proposal stays "-1".
    if (prefix.size() < length) {
        const size_t digits = length - prefix.size();
        auto st = c.db().prepare("SELECT Jobnum FROM employees WHERE Jobnum LIKE ?");
        st->args(prefix + "%");
        // next is one above the largest numeric tail found. For example, with prefix "DZ" and
        // length 6, existing DZ0007 and DZ0012 give DZ0013, while tails of the wrong length or
        // containing non-digits are ignored.
        unsigned long long next = 1;
        while (st->step()) {
            std::string rest = st->text(0).substr(prefix.size());
            if (rest.size() == digits && rest.find_first_not_of("0123456789") == std::string::npos)
                next = std::max(next, std::stoull(rest) + 1);
        }
        std::string n = std::to_string(next);
        // If the next number needs more digits than there are positions, as 10000 does for 4, the
        // proposal stays "-1".
        if (n.size() <= digits) proposal = prefix + std::string(digits - n.size(), '0') + n;
    }
    // The status is 1 whether or not a number was found; "-1" in the text means none.
    p.status = 1;
    p.setText1(proposal);
    c.reply(p);
}

void registerEmployees(Dispatch& d) {
    d.on(0x0E, 0x01, addEmployee, Needs::login, Framing::raw);
    d.on(0x0E, 0x03, modifyEmployee, Needs::login, Framing::raw);
    // The trailer sizes tell the dispatcher how many raw record bytes follow add and modify
    // requests.
    d.trailer(0x0E, 0x01, sizeof(EmployeeRecord));
    d.trailer(0x0E, 0x03, sizeof(EmployeeRecord));
    d.on(0x0E, 0x04, fetchEmployee, Needs::login, Framing::raw);
    d.on(0x05, 0x03, proposeJobNumber);
}

Registrar reg(registerEmployees);

} // namespace
} // namespace virud
