// Payroll: the physical-field formulas of the monthly salary, the salary computation, the
// reserved salary items, and the adjustment, piece-rate and welfare records of the batch forms.
#include "server/handlers/payroll/payroll.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/records/fields.h"
#include "net/records/payroll.h"
#include "server/engine/salary.h"
#include "server/handlers/dates.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/idlist.h"
#include "server/handlers/views/recordforms.h"
#include "server/handlers/views/viewdefs.h"
#include "server/store/history.h"
#include "server/session.h"

namespace virud {
namespace {

// ---- physical-field formulas ----

const char* stateText(int state) { return state == 1 ? "是" : state == 0 ? "否" : " "; }

// Only engine::kSalaryType has physical-field formulas; for any other type this sends the error
// reply itself and returns false, so saveFormula, switchFormula and deleteFormula can simply
// return.
bool salaryFormulaType(Ctx& c, int type) {
    if (type == engine::kSalaryType) return true;
    c.error("该记录类型没有物理字段公式");
    return false;
}

// Lists one view type's formulas in execution order, with Fm_Id breaking ties; each row is keyed
// by its id, and stateText shows state 1 as 是, 0 as 否 and any other value as a blank.
void listFormulas(Ctx& c) {
    // The request names the record type in status; older senders put it in selector.
    const int type = c.req.status ? c.req.status : c.req.selector;
    auto v = requireView(c, type);
    // The right is checked against the view's own type, not against the raw number from the
    // request.
    if (!v || !needRight(c, v->type, 4)) return;
    auto st = c.db().prepare("SELECT Fm_Id, Fm_State, Fm_Desc, Fm_Order, Fm_Mode, Fm_Text FROM calc_formulas "
                             "WHERE ViewType=? ORDER BY Fm_Order, Fm_Id");
    st->args(v->type);
    ChainWriter w(c);
    // A false from add ends the handler at once, and finish is then never called.
    while (st->step())
        if (!w.add(st->i32(0), {stateText(st->i32(1)), st->text(2), st->text(3), st->text(4), st->text(5)})) return;
    w.finish();
}

// The raw FormulaRecord follows the packet; length 3 modifies formula c.req.status and length 1
// adds one. The checks run in a fixed order (type, field decoding, order, description, wire
// length, quote undoubling, blank text, engine check), and nothing is written until every one of
// them passes.
void saveFormula(Ctx& c) {
    net::FormulaRecord r{};
    if (!c.readRaw(&r, sizeof r)) return;
    const bool modify = c.req.length == 3;
    if (!modify && c.req.length != 1) return void(c.error("无效的公式操作"));
    if (!salaryFormulaType(c, c.req.selector)) return;
    std::string desc, wire;
    if (net::readField(r.description, desc) != net::FieldError::none) return void(c.refuse("描述超长或有无法识别的文字"));
    if (net::readField(r.sql, wire) != net::FieldError::none) return void(c.refuse("公式有无法识别的文字"));
    if (r.order <= 0) return void(c.refuse("执行顺序请输入大于0的数"));
    if (desc.find_first_not_of(' ') == std::string::npos) return void(c.refuse("描述不能为空"));
    // The 1999 limit counts GBK bytes of the wire text before undoubleQuotes, so the stored text
    // can be shorter than the length that was measured.
    const size_t wireLen = net::gbkLength(wire);
    if (wireLen > 1999) return void(c.refuse("公式超长, 当前长度:" + std::to_string(wireLen) + " (上限1999)"));
    // undoubleQuotes yields either a formula::Error, whose message is forwarded to the client, or
    // the text to store.
    auto typed = formula::undoubleQuotes(wire);
    if (auto* e = std::get_if<formula::Error>(&typed)) return void(c.error("公式有误, " + e->message));
    std::string text = std::get<std::string>(typed);
    // Blankness is tested after undoubling, because a wire text that is not blank can become blank
    // once it is undoubled.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return void(c.refuse("公式不能为空"));
    auto& db = c.db();
    // The formula is checked against the current database, so it has to name columns that exist
    // now.
    auto checked = engine::checkSalaryFormula(db, text);
    if (auto* e = std::get_if<formula::Error>(&checked)) return void(c.error("公式有误, " + e->message));
    if (modify) {
        // The existence check also matches ViewType, so the id of another type's formula counts as
        // missing; the UPDATE below filters by Fm_Id alone and relies on this check.
        if (!db.scalarInt("SELECT 1 FROM calc_formulas WHERE Fm_Id=? AND ViewType=?", c.req.status, c.req.selector))
            return void(c.refuse("公式 " + std::to_string(c.req.status) + " 不存在"));
        db.run("UPDATE calc_formulas SET Fm_Order=?, Fm_Mode=?, Fm_Desc=?, Fm_Text=? WHERE Fm_Id=?", r.order, r.mode, desc,
               text, c.req.status);
        c.replyStatus(c.req.status, "已修改");
        return;
    }
    db.run("INSERT INTO calc_formulas(ViewType, Fm_Order, Fm_Mode, Fm_Desc, Fm_Text) VALUES(?,?,?,?,?)", c.req.selector,
           r.order, r.mode, desc, text);
    // The new row id is narrowed to int32 for the status field; neither branch sets Fm_State.
    c.replyStatus(static_cast<int32_t>(db.lastInsertId()), "已添加");
}

// The text is fetched first: this confirms the formula exists within the type and supplies the
// text for the re-check when switching on.
void switchFormula(Ctx& c) {
    if (!salaryFormulaType(c, c.req.selector)) return;
    auto& db = c.db();
    auto text = db.scalarText("SELECT Fm_Text FROM calc_formulas WHERE Fm_Id=? AND ViewType=?", c.req.status, c.req.selector);
    if (!text) return void(c.refuse("公式 " + std::to_string(c.req.status) + " 不存在"));
    const bool on = c.req.length == 1;
    if (on) {
        // Columns may have changed since it was saved: only a formula that still checks may run.
        auto checked = engine::checkSalaryFormula(db, *text);
        if (auto* e = std::get_if<formula::Error>(&checked)) return void(c.error("公式有误, " + e->message));
    }
    // On stores state 1 and off stores state 2, which stateText shows as a blank rather than 否.
    db.run("UPDATE calc_formulas SET Fm_State=? WHERE Fm_Id=?", on ? 1 : 2, c.req.status);
    c.replyStatus(0, on ? "已启用" : "已关闭");
}

// ---- salary computation ----

std::mutex& salaryRunning() {
    // A single function-local mutex is shared by every request; C++ guarantees its initialisation
    // happens only once, even when threads race to it.
    static std::mutex m;
    return m;
}

// Builds "成功 N 人, 失败 M 人", where M is errors.size() and so includes refused items.
std::string summary(const engine::SalaryRun& run) {
    std::string text = "成功 " + std::to_string(run.computed) + " 人, 失败 " + std::to_string(run.errors.size()) + " 人";
    // The reply is one packet: as many reasons as fit, then a note that there are more.
    for (size_t i = 0; i < run.errors.size(); ++i) {
        std::string more = "; " + run.errors[i];
        // Example: at 175 bytes of text, a reason adding 8 bytes would give 183 > 180, so "; 等" is
        // appended instead and the loop stops. The text can therefore end a few bytes past 180.
        if (net::gbkLength(text + more) > 180) {
            text += "; 等";
            break;
        }
        text += more;
    }
    return text;
}

// Gathers a month-to-employees map, then computes each month in turn while the history is quieted,
// and records one history entry for the whole run.
void computeSalary(Ctx& c) {
    if (c.req.selector != engine::kSalaryType) return void(c.error("只有月工资报表可以计算薪资"));
    if (!needRight(c, engine::kSalaryType, 5)) return;
    // try_to_lock makes a second concurrent run get a refusal at once instead of waiting behind
    // the first.
    std::unique_lock lock(salaryRunning(), std::try_to_lock);
    if (!lock.owns_lock()) return void(c.refuse("薪资正在计算中, 请稍后再试"));
    auto& db = c.db();
    const auto scope = departmentScope(c);
    // month -> employees of that month
    std::map<std::string, std::vector<int64_t>> work;
    std::vector<std::string> refused;
    // Operation 3 sends salary_month record ids (Sam_Id), not employee ids.
    if (c.req.operation == 3) {
        // The view's records: each is computed again for its own month.
        auto st = db.prepare("SELECT EmpId, Sam_Month FROM salary_month WHERE Sam_Id=?");
        for (const auto& item : splitIds(c.text)) {
            auto id = parseId(item);
            // The statement is reused, so it is reset for each item; when parsing fails,
            // short-circuit evaluation means step is never called on unbound arguments.
            st->reset();
            if (id) st->args(*id);
            // A record whose employee is outside the caller's scope gets the same "does not exist"
            // message as a missing record.
            if (!id || !st->step() || !scope.reachesEmployee(db, st->i64(0))) {
                refused.push_back("记录 " + item + " 不存在");
                continue;
            }
            // std::map keeps the months sorted as strings, and the months are computed in that
            // order.
            work[st->text(1)].push_back(st->i64(0));
        }
    } else {
        std::string month;
        if (!engine::normaliseMonth(c.req.text1Str(), month)) return void(c.refuse("请选择年份和月份"));
        auto& ids = work[month];
        // A text that is empty or holds only spaces and commas means everyone on the month's
        // payroll, narrowed to the caller's scope unless scope.all is set.
        if (c.text.find_first_not_of(" ,") == std::string::npos) {
            ids = engine::payrollEmployees(db, month);
            if (!scope.all) std::erase_if(ids, [&](int64_t e) { return !scope.reachesEmployee(db, e); });
        } else {
            for (const auto& item : splitIds(c.text)) {
                auto id = parseId(item);
                // An unparsable id and an out-of-scope id both get the same message.
                if (!id || !scope.reachesEmployee(db, *id)) refused.push_back("员工 " + item + " 不在您可管理的部门");
                else ids.push_back(*id);
            }
        }
    }
    engine::SalaryRun total;
    // Refused items come first in the error list, ahead of the engine's own per-employee errors.
    total.errors = refused;
    std::string months;
    {
        // A run rewrites a row per employee; the history keeps one entry for the run instead.
        store::QuietHistory quiet(db);
        for (const auto& [month, ids] : work) {
            auto run = engine::computeSalaries(db, month, ids);
            // A failure in any month returns an error at once: later months are not computed and
            // no history entry is written.
            if (!run.failure.empty()) return void(c.error(run.failure));
            total.computed += run.computed;
            total.errors.insert(total.errors.end(), run.errors.begin(), run.errors.end());
            // Months are joined with commas in map order and become the key of the history entry.
            months += (months.empty() ? "" : ",") + month;
        }
    }
    // A run that computed nobody leaves no history entry.
    if (total.computed > 0)
        store::recordHistory(db, "salary_month", months, "computed",
                             {{"员工数", std::to_string(total.computed)}, {"错误数", std::to_string(total.errors.size())}});
    if (total.computed == 0 && total.errors.empty()) return void(c.refuse("没有需要计算的员工"));
    // The status is the computed count only when there were no errors; otherwise it is -2. For
    // example, 5 computed and 1 refused gives -2 with "成功 5 人, 失败 1 人; …".
    c.replyStatus(total.errors.empty() ? total.computed : -2, summary(total));
}

// Asked before a run: which inputs of the month are not there yet. status = how many; the
// payload lists them for the user.
void salaryInputs(Ctx& c) {
    if (!needRight(c, engine::kSalaryType, 5)) return;
    std::string month;
    if (!engine::normaliseMonth(c.req.text1Str(), month)) return void(c.refuse("请选择年份和月份"));
    const auto missing = engine::missingSalaryInputs(c.db(), month);
    std::string text;
    // Reasons are joined with "; ". A status of 0 with empty text means every input is present.
    for (const auto& m : missing) text += (text.empty() ? "" : "; ") + m;
    c.replyStatus(static_cast<int32_t>(missing.size()), text);
}

// ---- reserved salary items ----

void reservedItems(Ctx& c) {
    // Here the view type comes from status, and Kind 1 shows as 扣款 while any other value shows as
    // 应发.
    auto v = requireView(c, c.req.status);
    if (!v || !needRight(c, v->type, 4)) return;
    // The second column says whether net pay adds the item or subtracts it.
    auto st = c.db().prepare("SELECT Item, Descr, Kind FROM salary_reserved WHERE ViewType=? ORDER BY Item");
    st->args(v->type);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->i64(2) == 1 ? "扣款" : "应发"})) return;
    w.finish();
}

// A reserved item becomes pay (length 0) or a deduction (length 1).
void reservedKind(Ctx& c) {
    // Needs right 3; the item number travels in selector and the kind in length.
    auto v = requireView(c, c.req.status);
    if (!v || !needRight(c, v->type, 3)) return;
    const int item = c.req.selector;
    if (item < 1 || item > 10) return void(c.error("预留项目 " + std::to_string(item) + " 不存在"));
    if (c.req.length > 1) return void(c.error("无效的预留项目类别"));
    const int kind = static_cast<int>(c.req.length);
    // An update comes first; only when no row changes is the row created, with the default
    // description "预留N".
    if (c.db().run("UPDATE salary_reserved SET Kind=? WHERE ViewType=? AND Item=?", kind, v->type, item) == 0)
        c.db().run("INSERT INTO salary_reserved(ViewType, Item, Descr, Kind) VALUES(?,?,?,?)", v->type, item,
                   "预留" + std::to_string(item), kind);
    c.replyStatus(0, kind ? "已设为扣款项" : "已设为应发项");
}

// The description is read from the payload field rather than from a trailer, and it is trimmed of
// spaces at both ends.
void describeReserved(Ctx& c) {
    auto v = requireView(c, c.req.status);
    if (!v || !needRight(c, v->type, 3)) return;
    const int item = c.req.selector;
    if (item < 1 || item > 10) return void(c.error("预留项目 " + std::to_string(item) + " 不存在"));
    std::string descr;
    if (net::readField(c.req.payload, sizeof c.req.payload, descr) != net::FieldError::none)
        return void(c.error("描述超长或有无法识别的文字"));
    auto b = descr.find_first_not_of(' '), e = descr.find_last_not_of(' ');
    if (b == std::string::npos) return void(c.refuse("值不能为空"));
    descr = descr.substr(b, e - b + 1);
    auto& db = c.db();
    // The transaction makes the description and the column captions change together or not at all.
    store::Transaction t(db);
    db.run("INSERT INTO salary_reserved(ViewType, Item, Descr) VALUES(?,?,?) ON CONFLICT (ViewType, Item) DO UPDATE "
           "SET Descr=excluded.Descr",
           v->type, item, descr);
    // The adjustment's reserved item is the same item in the base salary and the monthly salary:
    // their columns take the description as their title.
    const std::string n = std::to_string(item);
    if (v->type == 73)
        for (const auto& [type, field] : {std::pair{73, "Sba_R"}, {69, "Sab_R"}, {72, "Sam_R"}})
            db.run("UPDATE view_fields SET Caption=? WHERE ViewType=? AND Field=?", descr, type, field + n);
    t.commit();
    c.replyStatus(0, "已修改");
}

// ---- record forms ----

template <class R> R blockAs(std::string_view block) {
    R r{};
    // Copies at most sizeof R bytes. A shorter block leaves the rest zero (a 10-byte block fills
    // only the first 10 bytes), and a longer block's tail is ignored.
    std::memcpy(&r, block.data(), std::min(block.size(), sizeof r));
    return r;
}
// The raw bytes of the record, exactly sizeof R, which is the inverse of blockAs.
template <class R> std::string asBlock(const R& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }
// Returns false only when decoding fails; a field of spaces alone gives an empty string.
template <size_t N> bool readText(const char (&f)[N], std::string& out) {
    if (net::readField(f, out) != net::FieldError::none) return false;
    auto b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
    out = b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
    return true;
}

// Empty when no employee row has that id, which is how the add paths reject unknown employees.
std::optional<std::string> employeeName(store::Database& db, int64_t id) {
    return db.scalarText("SELECT EmpName FROM employees WHERE EmpId=?", id);
}

const char* const kAdjustColumns[6] = {"Sba_Base", "Sba_Meal", "Sba_Fuel", "Sba_Phone", "Sba_House", "Sba_Travel"};

// Indices 0 to 5 are the named columns; higher indices map through net::kAdjustReservedItem, so
// i=6 gives "Sba_R" followed by kAdjustReservedItem[0].
std::string adjustColumn(int i) {
    return i < 6 ? kAdjustColumns[i] : "Sba_R" + std::to_string(net::kAdjustReservedItem[i - 6]);
}

// id is the Sba_Id when modifying and the employee id when adding; both statements bind the same
// sequence of values.
SaveOutcome saveAdjust(Ctx& c, int64_t id, bool modify, std::string_view block) {
    auto r = blockAs<net::SalaryAdjustRecord>(block);
    std::string date, remark;
    if (!readText(r.date, date) || !readText(r.remark, remark)) return {-2, "调薪记录中有无法识别的文字"};
    if (!isCalendarDate(date)) return {-2, "生效日期 \"" + date + "\" 不是有效日期"};
    auto& db = c.db();
    std::string cols, sets;
    // The 16 columns are listed in the same order as r.amounts, so the n-th amount is bound to the
    // n-th column.
    for (int i = 0; i < 16; ++i) {
        cols += adjustColumn(i) + ", ";
        sets += adjustColumn(i) + "=?, ";
    }
    std::unique_ptr<store::Statement> st;
    std::string who;
    if (modify) {
        st = db.prepare("UPDATE salary_adjust SET " + sets + "Sba_Date=?, Sba_Remark=? WHERE Sba_Id=?");
    } else {
        auto name = employeeName(db, id);
        if (!name) return {-2, "员工 " + std::to_string(id) + " 不存在"};
        who = *name;
        // 19 placeholders: 16 amounts, then date, remark and EmpId. In the UPDATE the last slot is
        // Sba_Id, so one binding loop serves both statements.
        st = db.prepare("INSERT INTO salary_adjust(" + cols + "Sba_Date, Sba_Remark, EmpId) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    }
    int n = 0;
    for (int32_t a : r.amounts) st->bind(++n, static_cast<int64_t>(a));
    st->bind(++n, date);
    st->bind(++n, remark);
    st->bind(++n, id);
    st->step();
    if (modify) return {static_cast<int32_t>(id), "调薪记录 " + std::to_string(id) + " 已修改"};
    return {static_cast<int32_t>(db.lastInsertId()), "员工 " + who + " 调薪记录已保存"};
}

bool fetchAdjust(Ctx& c, int64_t id, std::string& block, std::string& why) {
    std::string cols;
    // COALESCE makes NULL amounts read as 0 and a NULL remark read as empty; the date sits at
    // column 16 and the remark at 17.
    for (int i = 0; i < 16; ++i) cols += "COALESCE(" + adjustColumn(i) + ",0), ";
    auto st = c.db().prepare("SELECT " + cols + "Sba_Date, COALESCE(Sba_Remark,'') FROM salary_adjust WHERE Sba_Id=?");
    st->args(id);
    // The comma expression sets why and then returns false.
    if (!st->step()) return why = "调薪记录 " + std::to_string(id) + " 不存在", false;
    net::SalaryAdjustRecord r{};
    // Amounts come back as doubles and are rounded half away from zero: 1234.5 becomes 1235.
    for (int i = 0; i < 16; ++i) r.amounts[i] = static_cast<int32_t>(std::lround(st->f64(i)));
    net::setField(r.date, st->text(16));
    net::setField(r.remark, st->text(17));
    block = asBlock(r);
    return true;
}

// A number as the piece-rate form sends it ("12", "0.5"): digits with at most one point.
std::optional<double> plainNumber(const std::string& s) {
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(s.begin(), s.end(), '.') > 1 || s == ".")
        return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
}

// Numbers written back into the form's text fields without needless zeros.
std::string numberText(double v) {
    char buf[32];
    // Four decimals, then trailing zeros and any bare point are stripped: 12.0 becomes "12.0000",
    // then "12"; 0.25 becomes "0.2500", then "0.25". Further digits are rounded by printf.
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Quantity and price travel as text and must both parse as positive numbers. The employee is
// looked up only when adding; a modify writes straight to Sap_Id.
SaveOutcome savePiece(Ctx& c, int64_t id, bool modify, std::string_view block) {
    auto r = blockAs<net::PieceRateRecord>(block);
    std::string qty, price, item, date, unit, remark;
    if (!readText(r.quantity, qty) || !readText(r.price, price) || !readText(r.item, item) || !readText(r.date, date) ||
        !readText(r.unit, unit) || !readText(r.remark, remark))
        return {-2, "计件记录中有无法识别的文字"};
    auto q = plainNumber(qty), p = plainNumber(price);
    if (!q || *q <= 0) return {-2, "数量 \"" + qty + "\" 无效"};
    if (!p || *p <= 0) return {-2, "单价 \"" + price + "\" 无效"};
    if (item.empty()) return {-2, "请选择计件项目"};
    if (unit.empty()) return {-2, "请选择单位"};
    if (!isCalendarDate(date)) return {-2, "日期 \"" + date + "\" 不是有效日期"};
    auto& db = c.db();
    if (modify) {
        db.run("UPDATE salary_piece SET Sap_Quantity=?, Sap_Price=?, Sap_Type=?, Sap_Date=?, Sap_Unit=?, Sap_Remark=? "
               "WHERE Sap_Id=?",
               *q, *p, item, date, unit, remark, id);
        return {static_cast<int32_t>(id), "计件记录 " + std::to_string(id) + " 已修改"};
    }
    auto name = employeeName(db, id);
    if (!name) return {-2, "员工 " + std::to_string(id) + " 不存在"};
    db.run("INSERT INTO salary_piece(EmpId, Sap_Quantity, Sap_Price, Sap_Type, Sap_Date, Sap_Unit, Sap_Remark) "
           "VALUES(?,?,?,?,?,?,?)",
           id, *q, *p, item, date, unit, remark);
    return {static_cast<int32_t>(db.lastInsertId()), "员工 " + *name + " 计件记录已保存"};
}

bool fetchPiece(Ctx& c, int64_t id, std::string& block, std::string& why) {
    auto st = c.db().prepare("SELECT Sap_Quantity, Sap_Price, COALESCE(Sap_Type,''), Sap_Date, COALESCE(Sap_Unit,''), "
                             "COALESCE(Sap_Remark,'') FROM salary_piece WHERE Sap_Id=?");
    st->args(id);
    if (!st->step()) return why = "计件记录 " + std::to_string(id) + " 不存在", false;
    net::PieceRateRecord r{};
    // Numbers are written back through numberText, so a stored 3 appears in the form as "3", not
    // "3.0000".
    net::setField(r.quantity, numberText(st->f64(0)));
    net::setField(r.price, numberText(st->f64(1)));
    net::setField(r.item, st->text(2));
    net::setField(r.date, st->text(3));
    net::setField(r.unit, st->text(4));
    net::setField(r.remark, st->text(5));
    block = asBlock(r);
    return true;
}

// The month is normalised before it is stored; any nonzero amount passes, negatives included.
SaveOutcome saveWelfare(Ctx& c, int64_t id, bool modify, std::string_view block) {
    auto r = blockAs<net::WelfareRecord>(block);
    std::string monthText, type, remark, month;
    if (!readText(r.month, monthText) || !readText(r.type, type) || !readText(r.remark, remark))
        return {-2, "福利记录中有无法识别的文字"};
    if (!engine::normaliseMonth(monthText, month)) return {-2, "月份 \"" + monthText + "\" 无效"};
    if (type.empty()) return {-2, "请选择福利类型"};
    if (r.amount == 0) return {-2, "请输入金额"};
    auto& db = c.db();
    if (modify) {
        db.run("UPDATE welfare SET Wel_Amount=?, Wel_Month=?, Wel_Type=?, Wel_Remark=? WHERE Wel_Id=?", r.amount, month, type,
               remark, id);
        return {static_cast<int32_t>(id), "福利记录 " + std::to_string(id) + " 已修改"};
    }
    auto name = employeeName(db, id);
    if (!name) return {-2, "员工 " + std::to_string(id) + " 不存在"};
    db.run("INSERT INTO welfare(EmpId, Wel_Amount, Wel_Month, Wel_Type, Wel_Remark) VALUES(?,?,?,?,?)", id, r.amount, month,
           type, remark);
    return {static_cast<int32_t>(db.lastInsertId()), "员工 " + *name + " 福利记录已保存"};
}

bool fetchWelfare(Ctx& c, int64_t id, std::string& block, std::string& why) {
    auto st = c.db().prepare("SELECT Wel_Amount, Wel_Month, COALESCE(Wel_Type,''), COALESCE(Wel_Remark,'') FROM welfare "
                             "WHERE Wel_Id=?");
    st->args(id);
    if (!st->step()) return why = "福利记录 " + std::to_string(id) + " 不存在", false;
    net::WelfareRecord r{};
    // The amount is read as int32 to fit the record's field.
    r.amount = st->i32(0);
    net::setField(r.month, st->text(1));
    net::setField(r.type, st->text(2));
    net::setField(r.remark, st->text(3));
    block = asBlock(r);
    return true;
}

void registerPayroll(Dispatch& d) {
    // Each call maps a pair of packet codes to a handler; codes 0x32/0x01 and 0x32/0x03 both reach
    // computeSalary.
    d.on(0x05, 0x14, listFormulas);
    // length says add (1) or modify (3); the formula record follows the packet.
    d.on(0x05, 0x17, saveFormula, Needs::admin, Framing::raw);
    // Declares the size of the raw formula record that saveFormula reads after the packet.
    d.trailer(0x05, 0x17, sizeof(net::FormulaRecord));
    // length says on (1) or off (0).
    d.on(0x05, 0x15, switchFormula, Needs::admin, Framing::raw);
    d.on(0x32, 0x01, computeSalary);
    d.on(0x32, 0x03, computeSalary);
    d.on(0x32, 0x04, salaryInputs);
    d.on(0x28, 0x05, reservedItems);
    // The description travels in the payload field; its length field is not to be trusted.
    d.on(0x28, 0x06, describeReserved, Needs::login, Framing::raw);
    d.on(0x28, 0x07, reservedKind, Needs::login, Framing::raw);
    // Record-form types 73, 71 and 70 each pair a save handler with the matching fetch handler.
    registerRecordForm(73, {saveAdjust, fetchAdjust});
    registerRecordForm(71, {savePiece, fetchPiece});
    registerRecordForm(70, {saveWelfare, fetchWelfare});
}

Registrar reg(registerPayroll);

} // namespace

// A leading zero or any non-digit first byte means this packet is not a formula delete.
bool isFormulaDelete(const net::NetPacket& p) {
    // The view's delete sends its id list with its length; the formula page leaves length 0 and
    // writes the formula id into the payload field.
    return p.length == 0 && p.payload[0] >= '1' && p.payload[0] <= '9';
}

// Needs level 1 or above; the formula id is read as text from the payload and deleted only within
// the request's view type, and if no row is removed the request is refused.
void deleteFormula(Ctx& c) {
    if (c.level() < 1) return void(c.error("需要管理员权限"));
    if (!salaryFormulaType(c, c.req.selector)) return;
    std::string text = net::fieldText(c.req.payload, sizeof c.req.payload);
    auto id = parseId(text);
    if (!id) return void(c.error("无效的公式编号 \"" + text + "\""));
    if (c.db().run("DELETE FROM calc_formulas WHERE Fm_Id=? AND ViewType=?", *id, c.req.selector) == 0)
        return void(c.refuse("公式 " + text + " 不存在"));
    c.replyStatus(static_cast<int32_t>(*id), "已删除");
}

} // namespace virud
