// Report templates (save, load, data), the report center and the data-source catalogue.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "net/gbk.h"
#include "net/records/fields.h"
#include "net/records/report.h"
#include "server/store/codes.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/reports/report_source.h"
#include "server/query/condition.h"
#include "server/session.h"

namespace virud {
namespace {

using reports::Guarded;

// Most cells, parameters and sort orders one save accepts; past them the save is answered with -1.
constexpr int kMaxCells = 2000;
constexpr int kMaxParams = 200;
constexpr int kMaxOrders = 100;

// Strips only space, tab, CR and LF from both ends; an all-blank text gives an empty string.
std::string trimmed(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "(a,b)(c,d)...": the pairs of the used-sources list; text between pairs is ignored.
std::vector<std::pair<int64_t, int64_t>> usedSourcePairs(std::string_view t) {
    std::vector<std::pair<int64_t, int64_t>> out;
    // Reads an optional '-' and at most 18 digits, which always fit int64_t. A 19th digit makes
    // the number fail, so that pair is dropped rather than overflowing std::stoll.
    auto number = [&](size_t& i, int64_t& v) {
        const size_t start = i;
        if (i < t.size() && t[i] == '-') ++i;
        const size_t digits = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - digits < 18) ++i;
        if (i == digits || (i < t.size() && t[i] >= '0' && t[i] <= '9')) return false;
        v = std::stoll(std::string(t.substr(start, i - start)));
        return true;
    };
    // Example: "(1,4)x(2,-7)(3,)" gives (1,4) and (2,-7), and (3,) is skipped. After a match the
    // search resumes past its ')'.
    for (size_t open = t.find('('); open != std::string_view::npos; open = t.find('(', open + 1)) {
        size_t i = open + 1;
        int64_t a = 0, b = 0;
        if (!number(i, a) || i >= t.size() || t[i] != ',') continue;
        ++i;
        if (!number(i, b) || i >= t.size() || t[i] != ')') continue;
        out.emplace_back(a, b);
        open = i;
    }
    return out;
}

// What the logged-in user may do with one report.
struct Access {
    // All false for a report that does not exist; modify and remove are only set once view is.
    bool exists = false, modify = false, remove = false, view = false;
};

// The users and rights window keeps one node per report in its report tree; a checked node
// lets its user use the report.
Access accessOf(Ctx& c, int64_t reportId) {
    Access a;
    // COALESCE turns a null owner into 0, so such a report still exists but belongs to no one,
    // unless the user's id is 0.
    auto owner = c.db().scalarInt("SELECT COALESCE(Rep_Owner, 0) FROM reports WHERE Rep_Id=?", reportId);
    if (!owner) return a;
    a.exists = true;
    // Level 2 gets every right on every report without a node check.
    if (c.level() == 2) {
        a.modify = a.remove = a.view = true;
        return a;
    }
    const bool mine = *owner == c.userId();
    a.view = mine || c.db()
                         .scalarInt("SELECT 1 FROM user_report_rights ur JOIN report_nodes n ON n.Node_Id=ur.Node_Id "
                                    "WHERE ur.user_id=? AND n.Rep_Id=?",
                                    c.userId(), reportId)
                         .has_value();
    if (!a.view) return a;
    // Modify needs ownership or right (0x3a, 3); removal needs ownership or a level of 1 or more.
    a.modify = mine || c.hasRight(0x3a, 3);
    a.remove = mine || c.level() >= 1;
    return a;
}

// A new report gets its node in the report tree, checked for the user who made it.
void addReportNode(store::Database& db, int64_t reportId, const std::string& name, int userId) {
    // Node ids are drawn from 1 to 65535. When nextCode gives none, the report is left without a
    // node, so only its owner and level 2 users can see it.
    const auto node = store::nextCode(db, "report_nodes", "Node_Id", 1, 65535);
    if (!node) return;
    // The node's Ord is its own id, and ParentId 0 places it at the root.
    db.run("INSERT INTO report_nodes(Node_Id, Name, ParentId, Rep_Id, Ord) VALUES(?, ?, 0, ?, ?)", *node, name,
           reportId, *node);
    db.run("INSERT INTO user_report_rights(user_id, Node_Id) VALUES(?, ?)", userId, *node);
}

void removeReportNode(store::Database& db, int64_t reportId) {
    // The rights rows go first because they are found through the nodes the next statement
    // deletes.
    db.run("DELETE FROM user_report_rights WHERE Node_Id IN (SELECT Node_Id FROM report_nodes WHERE Rep_Id=?)", reportId);
    db.run("DELETE FROM report_nodes WHERE Rep_Id=?", reportId);
}

// A report the user may not see does not exist for them.
bool requireReport(Ctx& c, int64_t id, bool Access::*need, const char* what) {
    // need points to one Access member, e.g. &Access::modify, so one check serves every right.
    const Access a = accessOf(c, id);
    if (!a.exists) {
        c.error("报表不存在");
        return false;
    }
    if (!(a.*need)) {
        c.error(std::string("需要报表 ") + what + " 权限");
        return false;
    }
    return true;
}

// ---- Saving ----

bool replyStep(Ctx& c, int32_t status, std::string_view text = {}) { return c.replyStatus(status, text); }

void saveSteps(Ctx& c) {
    net::ReportHeaderRecord h;
    // The payload is copied into a header record, and the name's last byte is forced to NUL so
    // readField cannot run past it.
    std::memcpy(&h, c.req.payload, sizeof h);
    h.name[sizeof h.name - 1] = 0;
    std::string name;
    if (net::readField(h.name, name) != net::FieldError::none) {
        c.error("报表名无效");
        return;
    }
    name = trimmed(name);
    if (name.empty() || net::gbkLength(name) > 40) {
        c.error(name.empty() ? "报表名不能为空" : "报表名超长");
        return;
    }
    // The trimmed name is written back into the header, so the stored blob carries the same name
    // as Rep_Name.
    net::putCut(h.name, sizeof h.name, name);
    // A status of -1 asks for a new report; anything else is the id of one to overwrite.
    int64_t id = c.req.status;
    auto& db = c.db();
    const std::string header(reinterpret_cast<const char*>(&h), sizeof h);
    if (id == -1) {
        if (!c.hasRight(0x3a, 3)) {
            c.error("没有权限 报表保存 请联系管理员");
            return;
        }
        if (db.scalarInt("SELECT 1 FROM reports WHERE Rep_Name=?", name)) {
            c.refuse("报表名重复");
            return;
        }
        // The client adopts the id at once, so the report exists from here on even when a
        // later step fails.
        db.run("INSERT INTO reports(Rep_Name, Rep_Header, Rep_Paper, Rep_Owner) VALUES(?, CAST(? AS BLOB), ?, ?)",
               name, header, h.paper, c.userId());
        id = db.lastInsertId();
        addReportNode(db, id, name, c.userId());
    } else {
        if (!requireReport(c, id, &Access::modify, "修改")) return;
        if (db.scalarInt("SELECT 1 FROM reports WHERE Rep_Name=? AND Rep_Id<>?", name, id)) {
            c.refuse("报表名重复");
            return;
        }
    }
    // The first answer carries the report's id as its status. The client then sends the cells, the
    // parameters, the used-sources packet, the order count and the sort orders, in that order.
    if (!replyStep(c, static_cast<int32_t>(id))) return;

    // The records are gathered first and written at the end in one transaction, so a slow or
    // vanishing client never holds the database's write lock.
    // Every record is answered until one fails; after a failure the client sends no more.
    auto fail = [&](std::string_view text) { replyStep(c, -1, text); };
    std::vector<std::string> cells;
    for (int n = 0;; ++n) {
        net::CellRecord r;
        if (!c.readRaw(&r, sizeof r)) return;
        // A cell of kind -1 ends the cells, and the limit is checked only after that, so a list of
        // exactly kMaxCells cells passes.
        if (r.kind == -1) break;
        if (n >= kMaxCells) return fail("表格数量超过上限");
        // The stored cell is normalized to kind 0, the report's own id and NUL-terminated text
        // fields, so a later load returns well-formed records.
        r.kind = 0;
        r.reportId = static_cast<int32_t>(id);
        r.text[sizeof r.text - 1] = 0;
        r.field[sizeof r.field - 1] = 0;
        r.font.faceName[sizeof r.font.faceName - 1] = 0;
        cells.emplace_back(reinterpret_cast<const char*>(&r), sizeof r);
        if (!replyStep(c, 0)) return;
    }
    struct Param {
        int32_t id, ds;
        std::string type, name, desc, extra;
    };
    std::vector<Param> params;
    for (int n = 0;; ++n) {
        net::ParameterRecord r;
        if (!c.readRaw(&r, sizeof r)) return;
        // A parameter of kind 1 ends the list.
        if (r.kind == 1) break;
        if (n >= kMaxParams) return fail("参数数量超过上限");
        Param p{r.id, r.dataSourceId, {}, {}, {}, {}};
        if (net::readField(r.dataType, p.type) != net::FieldError::none ||
            net::readField(r.name, p.name) != net::FieldError::none ||
            net::readField(r.description, p.desc) != net::FieldError::none ||
            net::readField(r.extraA, p.extra) != net::FieldError::none)
            return fail("参数数据有误");
        params.push_back(std::move(p));
        if (!replyStep(c, 0)) return;
    }
    net::NetPacket used;
    if (!c.readPacket(used)) return;
    std::vector<int64_t> sources;
    {
        // Only the second number of each pair is used, as a data source id. Every one must exist,
        // and repeats are kept once in first-seen order, so "(1,5)(2,5)(3,6)" stores 5 then 6.
        used.payload[sizeof used.payload - 1] = 0;
        const std::string list(used.payload);
        for (const auto& pair : usedSourcePairs(list)) {
            const int64_t ds = pair.second;
            if (!db.scalarInt("SELECT 1 FROM report_sources WHERE Ds_Id=?", ds)) return fail("数据源不存在");
            if (std::find(sources.begin(), sources.end(), ds) == sources.end()) sources.push_back(ds);
        }
        if (!replyStep(c, 0)) return;
    }
    net::NetPacket count;
    // The count packet's length field carries the number of sort records that follow.
    if (!c.readPacket(count)) return;
    if (count.length > kMaxOrders) {
        // The client sends the records it announced whatever we answer: read them, then refuse.
        net::OrderRecord skip;
        for (uint32_t i = 0; i < count.length; ++i) {
            if (!c.readRaw(&skip, sizeof skip)) return;
            // Each skipped record gets 0 except the last, which gets -1 with the reason; a count
            // of 101 gives 100 zeros and then -1.
            if (!replyStep(c, i + 1 == count.length ? -1 : 0, "排序数量超过上限")) return;
        }
        return;
    }
    struct Order {
        int desc;
        int32_t ds, field;
        std::string name, text;
    };
    std::vector<Order> orders;
    for (uint32_t n = 0; n < count.length; ++n) {
        net::OrderRecord r;
        if (!c.readRaw(&r, sizeof r)) return;
        Order o{r.direction ? 1 : 0, r.dataSourceId, r.fieldId, {}, {}};
        if (net::readField(r.name, o.name) != net::FieldError::none ||
            net::readField(r.description, o.text) != net::FieldError::none)
            return fail("排序数据有误");
        orders.push_back(std::move(o));
        if (!replyStep(c, 0)) return;
    }

    // Everything is replaced: the four child tables are emptied for this id and refilled with Ord
    // columns 0, 1, 2... in the order received.
    store::Transaction t(db);
    db.run("UPDATE reports SET Rep_Name=?, Rep_Header=CAST(? AS BLOB), Rep_Paper=?, Rep_UpdatedAt=CURRENT_TIMESTAMP "
           "WHERE Rep_Id=?",
           name, header, h.paper, id);
    for (const char* table : {"report_cells", "report_params", "report_used_sources", "report_orders"})
        db.run(std::string("DELETE FROM ") + table + " WHERE Rep_Id=?", id);
    auto cellSt = db.prepare("INSERT INTO report_cells(Rep_Id, Cell_Ord, Cell) VALUES(?, ?, CAST(? AS BLOB))");
    for (size_t n = 0; n < cells.size(); ++n) {
        cellSt->reset();
        cellSt->args(id, static_cast<int64_t>(n), cells[n]);
        cellSt->step();
    }
    auto prmSt = db.prepare("INSERT INTO report_params(Rep_Id, Prm_Ord, Prm_Id, Ds_Id, Prm_Type, Prm_Name, Prm_Desc, "
                            "Prm_ExtraA) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t n = 0; n < params.size(); ++n) {
        const Param& p = params[n];
        prmSt->reset();
        prmSt->args(id, static_cast<int64_t>(n), p.id, p.ds, p.type, p.name, p.desc, p.extra);
        prmSt->step();
    }
    for (size_t n = 0; n < sources.size(); ++n)
        db.run("INSERT INTO report_used_sources(Rep_Id, Ds_Id, Use_Ord) VALUES(?, ?, ?)", id, sources[n],
               static_cast<int64_t>(n));
    auto ordSt = db.prepare("INSERT INTO report_orders(Rep_Id, Ord_Ord, Ord_Desc, Ds_Id, Fld_Id, Fld_Name, Fld_Desc) "
                            "VALUES(?, ?, ?, ?, ?, ?, ?)");
    for (size_t n = 0; n < orders.size(); ++n) {
        const Order& o = orders[n];
        ordSt->reset();
        ordSt->args(id, static_cast<int64_t>(n), o.desc, o.ds, o.field, o.name, o.text);
        ordSt->step();
    }
    cellSt.reset();
    prmSt.reset();
    ordSt.reset();
    t.commit();
    // A final status of 1 tells the client the whole save is stored.
    replyStep(c, 1);
}

void saveReport(Ctx& c) {
    // Covers database errors from every step of saveSteps, after any number of records were
    // already answered.
    try {
        saveSteps(c);
    } catch (const store::DbError& e) {
        // The client waits for an answer to the record it sent; an error answer stops it.
        std::fprintf(stderr, "virud: report save: %s\n", e.what());
        c.replyStatus(-1, "保存失败");
    }
}

// ---- Loading ----

void loadHeader(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::view, "查看")) return;
    auto st = c.db().prepare("SELECT Rep_Header, Rep_Name FROM reports WHERE Rep_Id=?");
    st->args(id);
    st->step();
    // The stored header is copied only as far as both lengths allow, so a shorter blob fills just
    // its prefix.
    std::string blob = st->text(0);
    net::ReportHeaderRecord h;
    std::memcpy(&h, blob.data(), std::min(blob.size(), sizeof h));
    // A rename changes the name without a save.
    net::putCut(h.name, 41, st->text(1));
    net::NetPacket p;
    // The reply's status echoes the report id, and the header record follows as raw bytes.
    p.status = static_cast<int32_t>(id);
    if (!c.reply(p)) return;
    c.sendRaw(&h, sizeof h);
}

std::vector<net::CellRecord> cellsOf(store::Database& db, int64_t id) {
    std::vector<net::CellRecord> out;
    auto st = db.prepare("SELECT Cell FROM report_cells WHERE Rep_Id=? ORDER BY Cell_Ord");
    st->args(id);
    while (st->step()) {
        const std::string b = st->text(0);
        net::CellRecord r;
        // Rows whose blob is not exactly one CellRecord long are skipped rather than copied.
        if (b.size() != sizeof r) continue;
        std::memcpy(static_cast<void*>(&r), b.data(), sizeof r);
        out.push_back(r);
    }
    return out;
}

void loadCells(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::view, "查看")) return;
    ChainWriter w(c);
    // Rows go out through a ChainWriter. A failed add means the chain cannot go on, so the handler
    // stops without finish.
    for (const net::CellRecord& r : cellsOf(c.db(), id))
        if (!w.add(net::cellRow(r))) return;
    w.finish();
}

void loadParameters(Ctx& c) {
    ChainWriter w(c);
    const std::string kind = c.req.text1Str();
    // "P" and "F" ask for a routine source's parameters, and the status is then a data source id,
    // not a report id.
    if (kind == "P" || kind == "F") {
        // Parameters of a routine data source.
        auto st = c.db().prepare("SELECT p.Prm_Id, p.Prm_Name, p.Prm_Desc, p.Prm_Type FROM report_sources s "
                                 "JOIN report_routines r ON r.Rt_Name=s.Ds_Name "
                                 "JOIN report_routine_params p ON p.Rt_Id=r.Rt_Id WHERE s.Ds_Id=? ORDER BY p.Prm_Order");
        st->args(static_cast<int64_t>(c.req.status));
        while (st->step())
            if (!w.add({st->text(0), st->text(1), "", st->text(2), "", st->text(3)})) return;
        w.finish();
        return;
    }
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::view, "查看")) return;
    // The template's own parameters, then those of a routine it reads from: the preview asks
    // for every value the data needs.
    auto st = c.db().prepare("SELECT Prm_Id, Prm_Name, Prm_ExtraA, Prm_Desc, '', Prm_Type FROM report_params "
                             "WHERE Rep_Id=? UNION ALL "
                             "SELECT p.Prm_Id, p.Prm_Name, '', p.Prm_Desc, '', p.Prm_Type FROM report_used_sources u "
                             "JOIN report_sources s ON s.Ds_Id=u.Ds_Id JOIN report_routines r ON r.Rt_Name=s.Ds_Name "
                             "JOIN report_routine_params p ON p.Rt_Id=r.Rt_Id WHERE u.Rep_Id=?");
    // Both placeholders take the report id, one for the template's own parameters and one for
    // those of its routine sources.
    st->args(id, id);
    // Every row has six columns: id, name, extra, description, an empty one and type. The routine
    // half sends extra empty as well.
    while (st->step())
        if (!w.add({st->text(0), st->text(1), st->text(2), st->text(3), st->text(4), st->text(5)})) return;
    w.finish();
}

void loadUsedSources(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::view, "查看")) return;
    // Unlike the other loads, this one answers in a single packet. Rows that do not fit
    // kInlinePayload are dropped, and length tells the client how many bytes are rows.
    net::RowWriter w(net::kInlinePayload);
    auto st = c.db().prepare("SELECT s.Ds_Id, s.Ds_Desc FROM report_used_sources u JOIN report_sources s "
                             "ON s.Ds_Id=u.Ds_Id WHERE u.Rep_Id=? ORDER BY u.Use_Ord");
    st->args(id);
    while (st->step())
        if (!w.addRow({st->text(0), st->text(1)})) break; // one packet holds what fits
    const std::string rows = w.take();
    net::NetPacket p;
    p.status = 0;
    p.setPayloadBytes(rows.data(), rows.size());
    p.length = static_cast<uint32_t>(rows.size());
    c.reply(p);
}

void loadOrders(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::view, "查看")) return;
    ChainWriter w(c);
    auto st = c.db().prepare("SELECT Fld_Id, Fld_Name, Fld_Desc, Ds_Id, Ord_Desc FROM report_orders WHERE Rep_Id=? "
                             "ORDER BY Ord_Ord");
    st->args(id);
    while (st->step())
        if (!w.add({st->text(0), st->text(1), st->text(2), st->text(3), st->text(4)})) return;
    w.finish();
}

// ---- The data of a preview ----

// The department column report sources carry for the department fence.
bool carriesDepartment(store::Database& db, const std::string& from) {
    Guarded g(db);
    try {
        // Checks the source's columns by preparing it with LIMIT 0 while the guard is held. Only a
        // column named exactly Dep_Id or dep_id counts, and a source that fails to prepare counts
        // as not carrying one.
        auto st = db.prepare("SELECT * FROM " + from + " AS src LIMIT 0");
        for (int i = 0; i < st->columns(); ++i)
            if (st->columnName(i) == "Dep_Id" || st->columnName(i) == "dep_id") return true;
    } catch (const store::DbError&) {
    }
    return false;
}

void reportData(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::view, "查看")) return;
    auto& db = c.db();
    // Only the first used source, by Use_Ord, feeds the data.
    auto ds = db.scalarInt("SELECT Ds_Id FROM report_used_sources WHERE Rep_Id=? ORDER BY Use_Ord LIMIT 1", id);
    // Columns: one per bound cell, titled by the cell's number.
    struct Col {
        int cellNo;
        std::string field;
    };
    std::vector<Col> cols;
    for (const net::CellRecord& r : cellsOf(db, id)) {
        const std::string f = net::fieldText(r.field, sizeof r.field);
        // A cell becomes a column only when it names a source (dataSource 0 or more) and a field.
        if (r.dataSource >= 0 && !f.empty()) cols.push_back({r.cellNo, f});
    }
    // With no source or no bound cell the answer is status 1, the same as a query that finds no
    // rows.
    if (!ds || cols.empty()) {
        c.replyStatus(1);
        return;
    }
    auto src = db.prepare("SELECT Ds_Name, Ds_Type FROM report_sources WHERE Ds_Id=?");
    src->args(*ds);
    if (!src->step()) {
        c.error("数据源不存在");
        return;
    }
    const std::string dsName = src->text(0), dsType = src->text(1);
    query::Whitelist fields;
    auto fst = db.prepare("SELECT Fld_Name, Fld_Type FROM report_source_fields WHERE Ds_Id=?");
    fst->args(*ds);
    while (fst->step()) {
        query::Field f;
        // Each whitelisted field is quoted under the src alias, so a condition can only reach
        // columns the source lists. 数字 maps to Real, 日期 to Date, and any other type to Text.
        f.sql = "src." + reports::quoteIdentifier(fst->text(0));
        const std::string t = fst->text(1);
        f.type = t == "数字" ? query::Field::Real : t == "日期" ? query::Field::Date : query::Field::Text;
        fields.emplace(fst->text(0), f);
    }
    std::string select;
    for (const Col& col : cols) {
        auto f = fields.find(col.field);
        if (f == fields.end()) {
            c.error("绑定字段 " + col.field + " 不在数据源中");
            return;
        }
        // Example: cells 3 and 7 bound to Name and Pay give src."Name" AS h3, src."Pay" AS h7.
        select += (select.empty() ? "" : ", ") + f->second.sql + " AS h" + std::to_string(col.cellNo);
    }
    std::string from;
    std::vector<store::Value> params;
    if (c.text.size() > reports::kMaxConditionText) return void(c.error("条件太长"));
    std::string cond = c.text;
    // The @name terms are pulled out before the condition is compiled, so the compiler sees 1 = 1
    // in their place.
    auto args = reports::takeArguments(cond);
    if (dsType == "存储过程" || dsType == "表函数") {
        auto text = db.scalarText("SELECT Rt_Sql FROM report_routines WHERE Rt_Name=?", dsName);
        if (!text) {
            c.error("数据源不存在");
            return;
        }
        const reports::Expanded e = reports::expandParameters(*text);
        // Values are bound per placeholder, so a name used twice in the routine text binds its
        // value twice. A missing value is reported by the parameter's description when it has one.
        for (const std::string& p : e.params) {
            auto a = args.find(p);
            if (a == args.end()) {
                auto desc = db.scalarText("SELECT p.Prm_Desc FROM report_routine_params p JOIN report_routines r "
                                          "ON r.Rt_Id=p.Rt_Id WHERE r.Rt_Name=? AND p.Prm_Name=?",
                                          dsName, p);
                c.error("请填写参数 " + desc.value_or(p));
                return;
            }
            params.push_back(a->second);
        }
        // The routine text becomes a subquery. Its placeholders come before those of WHERE in the
        // final text, which is why its values are pushed first.
        from = "(" + e.sql + ")";
    } else {
        from = reports::quoteIdentifier(dsName);
    }
    std::string sql = "SELECT " + select + " FROM " + from + " AS src";
    auto compiled = query::compileCondition(cond, fields);
    if (auto* err = std::get_if<query::ParseError>(&compiled)) {
        c.error("条件有误: " + err->message);
        return;
    }
    const auto& cc = std::get<query::Compiled>(compiled);
    if (!cc.sql.empty()) sql += " WHERE (" + cc.sql + ")";
    // Condition values follow the routine's, and department values follow both, matching the order
    // of '?' in sql.
    params.insert(params.end(), cc.params.begin(), cc.params.end());
    // A user fenced to some departments sees their rows only; a source that does not say the
    // department of its rows cannot be fenced and is for administrators.
    if (const DepartmentScope scope = departmentScope(c); !scope.all) {
        if (!carriesDepartment(db, from)) {
            c.error("该报表的数据源不区分部门, 只有管理员可以查看");
            return;
        }
        // WHERE or AND depends on whether the condition produced any text.
        sql += (cc.sql.empty() ? " WHERE " : " AND ") + scope.departmentCondition("src.Dep_Id", params);
    }
    std::string order;
    auto ost = db.prepare("SELECT Fld_Name, Ord_Desc FROM report_orders WHERE Rep_Id=? ORDER BY Ord_Ord");
    ost->args(id);
    while (ost->step()) {
        auto f = fields.find(ost->text(0));
        // Sort fields no longer in the source are dropped silently; a nonzero Ord_Desc sorts
        // descending.
        if (f == fields.end()) continue;
        order += (order.empty() ? "" : ", ") + f->second.sql + (ost->i64(1) ? " DESC" : " ASC");
    }
    if (!order.empty()) sql += " ORDER BY " + order;

    // Created before the prepare, so its time limit, value bound and watcher also cover preparing
    // the statement.
    reports::UserQuery q(c);
    std::unique_ptr<store::Statement> st;
    {
        Guarded g(db);
        if (!g.ok()) {
            c.error("该数据库不支持报表数据源");
            return;
        }
        try {
            st = db.prepare(sql);
        } catch (const store::DbError& e) {
            std::fprintf(stderr, "virud: report %lld data: %s\n", static_cast<long long>(id), e.what());
            c.error(q.refusal(e, "数据源无法读取"));
            return;
        }
    }
    // Binding is 1-based: params[0] goes to the first '?'.
    for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
    // A failure after rows went out ends the open chain with the refusal.
    auto fail = [&](const store::DbError& e) {
        std::fprintf(stderr, "virud: report %lld data: %s\n", static_cast<long long>(id), e.what());
        c.error(q.refusal(e, "数据源无法读取"));
    };
    try {
        if (!st->step()) {
            // A first step that gives no row may be the watcher's interrupt rather than an empty
            // result, so stopped() is asked before answering 1.
            if (q.stopped()) return fail(store::DbError("stopped"));
            c.replyStatus(1); // no data
            return;
        }
    } catch (const store::DbError& e) {
        return fail(e);
    }
    std::string titles;
    for (const Col& col : cols) {
        // Titles are NUL-terminated names with one more NUL at the end; cells 3 and 7 give
        // "h3\0h7\0\0", which is 8 bytes.
        titles += "h" + std::to_string(col.cellNo);
        titles += '\0';
    }
    titles += '\0';
    net::NetPacket head;
    head.length = static_cast<uint32_t>(titles.size());
    c.setChainOpen(true);
    if (!c.reply(head) || !c.sendRaw(titles.data(), titles.size())) return;
    std::string failure;
    {
        ChainWriter w(c);
        const int n = static_cast<int>(cols.size());
        std::vector<std::string> row(n);
        try {
            do {
                size_t bytes = 0;
                for (int i = 0; i < n; ++i) {
                    // NULL is sent as an empty string. The row's byte count is the sum of its
                    // texts, and take checks it against the byte limit.
                    row[i] = st->isNull(i) ? std::string() : st->text(i);
                    bytes += row[i].size();
                }
                // A failed take leaves the loop with the limit in hit_. A failed add means the
                // client is gone, so nothing more is sent.
                if (!q.take(bytes)) break;
                if (!w.add(row)) return;
            } while (st->step());
        } catch (const store::DbError& e) {
            std::fprintf(stderr, "virud: report %lld data: %s\n", static_cast<long long>(id), e.what());
            failure = q.refusal(e, "数据源无法读取");
        }
        // A stop found without an error still needs a refusal. With hit_ set, refusal returns it
        // and ignores its arguments.
        if (failure.empty() && q.stopped()) failure = q.refusal(store::DbError(""), "");
        if (failure.empty()) {
            w.finish();
            return;
        }
        // The rows already packed go out before the refusal that ends the chain.
    }
    c.error(failure);
}

// ---- Report center ----

const char* paperName(int paper) {
    static const char* names[] = {"自定义", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"};
    // Paper values 0 to 8 name their entry; any other value shows as A4.
    return paper >= 0 && paper <= 8 ? names[paper] : "A4";
}

void listReports(Ctx& c) {
    ChainWriter w(c);
    auto st = c.db().prepare("SELECT r.Rep_Id, r.Rep_Name, r.Rep_Paper, r.Rep_Release, COALESCE(m.Mod_Name, '') "
                             "FROM reports r LEFT JOIN modules m ON m.Mod_Id=r.Mod_Id ORDER BY r.Rep_Id");
    while (st->step()) {
        // Access is worked out for each report with its own queries. Since modify and remove need
        // view, a report is listed exactly when the user can view it.
        const Access a = accessOf(c, st->i64(0));
        if (!a.view && !a.modify && !a.remove) continue;
        auto yes = [](bool b) { return std::string(b ? "是" : "否"); };
        // Each row is the id, then the name, the paper, 正式版 for a nonzero Rep_Release or 测试版
        // otherwise, the module name, and 是/否 for modify, remove and view.
        if (!w.add(st->i32(0), {st->text(1), paperName(st->i32(2)), st->i64(3) ? "正式版" : "测试版", st->text(4),
                                yes(a.modify), yes(a.remove), yes(a.view)}))
            return;
    }
    w.finish();
}

void deleteReport(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::remove, "删除")) return;
    store::Transaction t(c.db());
    // The tree node and its rights rows go in the same transaction as the report row.
    removeReportNode(c.db(), id);
    c.db().run("DELETE FROM reports WHERE Rep_Id=?", id);
    t.commit();
    c.ok("成功");
}

void renameReport(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::modify, "修改")) return;
    // The same name rules as a save apply: trimmed, not empty, at most 40 by gbkLength, and unique
    // among the other reports.
    const std::string name = trimmed(c.text);
    if (name.empty()) return void(c.refuse("报表名不能为空"));
    if (net::gbkLength(name) > 40) return void(c.refuse("报表名超长"));
    if (c.db().scalarInt("SELECT 1 FROM reports WHERE Rep_Name=? AND Rep_Id<>?", name, id))
        return void(c.refuse("报表名重复"));
    c.db().run("UPDATE reports SET Rep_Name=? WHERE Rep_Id=?", name, id);
    // The tree node is renamed too. The stored header blob still holds the old name until the next
    // save.
    c.db().run("UPDATE report_nodes SET Name=? WHERE Rep_Id=?", name, id);
    c.ok("成功");
}

// release is 0 or 1, set by the two handlers registered for it.
void setVersion(Ctx& c, int release) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::modify, "修改")) return;
    c.db().run("UPDATE reports SET Rep_Release=? WHERE Rep_Id=?", release, id);
    c.ok("成功");
}

void linkModule(Ctx& c) {
    const int64_t id = c.req.status;
    if (!requireReport(c, id, &Access::modify, "修改")) return;
    // The selector carries the module id, which must exist in modules.
    const int module = c.req.selector;
    if (!c.db().scalarInt("SELECT 1 FROM modules WHERE Mod_Id=?", module)) return void(c.error("模块不存在"));
    c.db().run("UPDATE reports SET Mod_Id=? WHERE Rep_Id=?", module, id);
    c.ok("成功");
}

// ---- Data-source catalogue ----

// The catalogue of data sources and their fields is for whoever designs reports: it names
// tables, views and routines that plain report viewers have no business knowing.
bool requireDesigner(Ctx& c) {
    // Passes with a level of 1 or more, or with either of two rights.
    if (c.level() >= 1 || c.hasRight(0x3a, 3) || c.hasRight(3, 5)) return true;
    c.refuse("没有权限 报表设计 请联系管理员");
    return false;
}

void listSources(Ctx& c) {
    if (!requireDesigner(c)) return;
    ChainWriter w(c);
    auto st = c.db().prepare("SELECT Ds_Id, Ds_Name, Ds_Type, Ds_Desc FROM report_sources ORDER BY Ds_Id");
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(3)})) return;
    w.finish();
}

void listFields(Ctx& c, bool withType) {
    if (!requireDesigner(c)) return;
    ChainWriter w(c);
    auto st = c.db().prepare("SELECT Fld_Id, Fld_Name, Fld_Type, Fld_Desc FROM report_source_fields WHERE Ds_Id=? "
                             "ORDER BY Fld_Order");
    st->args(static_cast<int64_t>(c.req.status));
    while (st->step()) {
        // With the type, the id is the row key and name, type and description follow. Without it,
        // the id is sent as the first plain column and the type is left out.
        const bool ok = withType ? w.add(st->i32(0), {st->text(1), st->text(2), st->text(3)})
                                 : w.add({st->text(0), st->text(1), st->text(3)});
        if (!ok) return;
    }
    w.finish();
}

void checkSource(Ctx& c) {
    const std::string name = trimmed(c.text);
    // objectType also answers empty for hidden names and for names that are not plain identifiers,
    // so those get the same no-such-object error.
    const std::string type = reports::objectType(c.db(), name);
    if (type.empty()) return void(c.error("数据库中没有这个对象"));
    net::NetPacket p;
    p.status = 0;
    p.setPayloadText(type);
    c.reply(p);
}

// Two texts separated by a NUL: a name and a description.
bool namePair(Ctx& c, std::string& name, std::string& desc) {
    // Example: bytes "pay\0monthly pay\0..." give the name pay and the description up to the next
    // NUL. Both are converted from GBK and trimmed, and bytes with no NUL at all fail.
    const std::string& b = c.bytes;
    const size_t nul = b.find('\0');
    if (nul == std::string::npos) return false;
    auto n = net::fromGbk(b.substr(0, nul));
    const std::string rest = b.substr(nul + 1);
    auto d = net::fromGbk(std::string_view(rest.c_str()));
    if (!n || !d) return false;
    name = trimmed(*n);
    desc = trimmed(*d);
    return true;
}

void registerSource(Ctx& c) {
    std::string name, desc;
    if (!namePair(c, name, desc) || name.empty() || desc.empty()) return void(c.error("数据源名称或描述为空"));
    if (net::gbkLength(name) > 30 || net::gbkLength(desc) > 50) return void(c.error("数据源名称或描述超长"));
    auto& db = c.db();
    // A clash on either the name or the description answers -2; a name that is no table, view or
    // routine answers -3.
    if (db.scalarInt("SELECT 1 FROM report_sources WHERE Ds_Name=? OR Ds_Desc=?", name, desc))
        return void(c.replyStatus(-2, "重复添加"));
    const std::string type = reports::objectType(db, name);
    if (type.empty()) return void(c.replyStatus(-3, "数据源类型仅支持表、存储过程、视图"));
    std::vector<reports::FieldInfo> fields;
    try {
        // Fields are discovered before the transaction opens, so a source that cannot be read
        // leaves nothing behind.
        fields = reports::discoverFields(db, name, type);
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "virud: data source %s: %s\n", name.c_str(), e.what());
        return void(c.error("数据源无法读取"));
    }
    store::Transaction t(db);
    db.run("INSERT INTO report_sources(Ds_Name, Ds_Type, Ds_Desc) VALUES(?, ?, ?)", name, type, desc);
    const int64_t id = db.lastInsertId();
    int ord = 0;
    // Fld_Order follows discovery order, 0, 1, 2...; the reply's status is the new Ds_Id.
    for (const auto& f : fields)
        db.run("INSERT INTO report_source_fields(Ds_Id, Fld_Name, Fld_Type, Fld_Desc, Fld_Order) VALUES(?, ?, ?, ?, ?)",
               id, f.name, f.type, f.description, ord++);
    t.commit();
    c.replyStatus(static_cast<int32_t>(id));
}

void describeSource(Ctx& c) {
    std::string name, desc;
    if (!namePair(c, name, desc) || desc.empty()) return void(c.refuse("描述不能为空"));
    if (net::gbkLength(desc) > 50) return void(c.refuse("数据源描述超长"));
    // The duplicate check skips the source's own row, so setting the same description again
    // succeeds.
    if (c.db().scalarInt("SELECT 1 FROM report_sources WHERE Ds_Desc=? AND Ds_Name<>?", desc, name))
        return void(c.refuse("描述重复"));
    // run returns the number of rows changed, and 0 means no source has that name.
    if (c.db().run("UPDATE report_sources SET Ds_Desc=? WHERE Ds_Name=?", desc, name) == 0)
        return void(c.refuse("没找到数据源"));
    c.ok("修改成功");
}

void deleteSource(Ctx& c) {
    const std::string name = trimmed(c.text);
    auto sys = c.db().scalarInt("SELECT Ds_System FROM report_sources WHERE Ds_Name=?", name);
    if (!sys) return void(c.error("没找到数据源"));
    // A source with a nonzero Ds_System cannot be deleted.
    if (*sys) return void(c.error("不允许删除系统数据源"));
    c.db().run("DELETE FROM report_sources WHERE Ds_Name=?", name);
    c.ok("成功");
}

void describeField(Ctx& c) {
    const std::string desc = trimmed(c.text);
    if (desc.empty()) return void(c.refuse("新描述不能为空"));
    if (net::gbkLength(desc) > 59) return void(c.refuse("描述超长"));
    auto ds = c.db().scalarInt("SELECT Ds_Id FROM report_source_fields WHERE Fld_Id=?", int64_t(c.req.status));
    if (!ds) return void(c.error("没找到字段"));
    // Descriptions need only be unique within one data source.
    if (c.db().scalarInt("SELECT 1 FROM report_source_fields WHERE Ds_Id=? AND Fld_Desc=? AND Fld_Id<>?", *ds, desc,
                         int64_t(c.req.status)))
        return void(c.refuse("描述重复"));
    c.db().run("UPDATE report_source_fields SET Fld_Desc=? WHERE Fld_Id=?", desc, int64_t(c.req.status));
    c.ok("成功");
}

void describeParameter(Ctx& c) {
    const std::string desc = trimmed(c.text);
    if (desc.empty()) return void(c.refuse("新描述不能为空"));
    if (net::gbkLength(desc) > 50) return void(c.refuse("描述超长"));
    // 0 changed rows means no parameter has that Prm_Id.
    if (c.db().run("UPDATE report_routine_params SET Prm_Desc=? WHERE Prm_Id=?", desc, int64_t(c.req.status)) == 0)
        return void(c.error("没找到参数"));
    c.ok("成功");
}

void registerReports(Dispatch& d) {
    d.on(0x24, 0x07, listSources);
    d.on(0x24, 0x08, [](Ctx& c) { listFields(c, true); });
    d.on(0x24, 0x0a, [](Ctx& c) { listFields(c, false); });
    d.on(0x24, 0x0b, checkSource, Needs::super);
    d.on(0x24, 0x0c, registerSource, Needs::super);
    d.on(0x24, 0x0d, describeSource, Needs::admin);
    d.on(0x24, 0x0e, deleteSource, Needs::super);
    d.on(0x24, 0x0f, describeField, Needs::admin);
    d.on(0x24, 0x12, describeParameter, Needs::admin);
    d.on(0x24, 0x13, saveReport, Needs::login, Framing::raw);
    d.on(0x25, 0x02, deleteReport);
    d.on(0x25, 0x05, listReports);
    d.on(0x25, 0x06, renameReport);
    d.on(0x25, 0x07, [](Ctx& c) { setVersion(c, 0); });
    d.on(0x25, 0x08, [](Ctx& c) { setVersion(c, 1); });
    d.on(0x25, 0x09, linkModule);
    d.on(0x26, 0x05, loadHeader);
    d.on(0x26, 0x06, loadCells);
    d.on(0x26, 0x07, loadUsedSources);
    d.on(0x26, 0x08, loadParameters);
    d.on(0x26, 0x09, reportData);
    d.on(0x26, 0x0a, loadOrders);
    d.markUserQuery(0x26, 0x09);
}

// Registered once, when this file's static objects are built.
Registrar reg(registerReports);

} // namespace
} // namespace virud
