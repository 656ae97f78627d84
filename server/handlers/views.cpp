// The record views: column definitions, paged queries with their filter conditions, and the
// attribute filter's definitions and choices.
#include <cstdlib>

#include "net/gbk.h"
#include "server/handlers/computedfields.h"
#include "server/handlers/filterchoices.h"
#include "server/handlers/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

std::vector<const ViewField*> shownFields(const std::vector<ViewField>& fields) {
    std::vector<const ViewField*> out;
    for (const auto& f : fields)
        if (f.show) out.push_back(&f);
    // A view with every field hidden would have no columns at all; it keeps its first one.
    if (out.empty() && !fields.empty()) out.push_back(&fields.front());
    return out;
}

void columnDefinitions(Ctx& c) {
    c.setBlockReply();
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    auto fields = loadFields(c.db(), v->type);
    std::string titles, aligns, widths, flags;
    for (const ViewField* f : shownFields(fields)) {
        auto sep = [](std::string& s) {
            if (!s.empty()) s += ',';
        };
        sep(titles), sep(aligns), sep(widths), sep(flags);
        titles += cleanCaption(f->caption);
        aligns += std::to_string(f->align);
        widths += std::to_string(f->width);
        flags += f->numeric() ? "1" : "0"; // numeric columns sort as numbers
    }
    std::string wire = net::toGbk(titles + ";" + aligns + ";" + widths + ";" + flags);
    wire.push_back('\0');
    // The client reads this text as its own block even when it would fit the packet.
    net::NetPacket p;
    p.status = 1; // the only packet of its chain
    p.length = static_cast<uint32_t>(wire.size());
    if (c.reply(p)) c.sendRaw(wire.data(), wire.size());
}

struct Condition {
    query::Compiled compiled;
    bool baseOnly = true;
};

// Compiles one part of the client's condition. Against the view's own columns first: a
// condition that needs nothing else lets counting and paging skip the joins.
std::string compilePart(const std::string& text, const std::vector<ViewField>& fields, const ViewDef& v,
                        const char* partName, Condition& out) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    auto base = query::compileCondition(text, whitelistFor(fields, v.baseAlias, true));
    if (auto* ok = std::get_if<query::Compiled>(&base)) {
        out.compiled = std::move(*ok);
        return {};
    }
    auto full = query::compileCondition(text, whitelistFor(fields, v.baseAlias, false));
    if (auto* e = std::get_if<query::ParseError>(&full)) return std::string(partName) + e->message;
    out.compiled = std::move(std::get<query::Compiled>(full));
    out.baseOnly = false;
    return {};
}

void pagedQuery(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    auto& db = c.db();
    PageQuery q = buildPageQuery(db, *v, c.text, std::atoi(c.req.text1Str().c_str()), departmentScope(c),
                                 parsePageOrder(c.req.text2Str()));
    if (!q.error.empty()) return void(c.error(q.error));

    int64_t total = countRows(db, q);
    int64_t pages = std::max<int64_t>(1, (total + q.pageSize - 1) / q.pageSize);

    auto rows = openPage(db, q);
    ChainWriter w(c);
    std::vector<std::string> texts(q.shown.size());
    std::optional<int64_t> firstKey;
    int64_t lastKey = 0;
    while (rows->step()) {
        lastKey = rows->i64(0);
        if (!firstKey) firstKey = lastKey;
        for (size_t i = 0; i < q.shown.size(); ++i) {
            texts[i] = formatValue(*rows, static_cast<int>(i + 1), q.shown[i]);
            // An empty text would end a row refresh early on the client; a blank shows the same.
            if (texts[i].empty()) texts[i].assign(1, ' ');
        }
        if (!w.add(rows->i32(0), texts)) return;
    }
    rows.reset();
    if (firstKey) rememberPage(db, q, *firstKey, lastKey);
    if (!w.finish()) return;

    net::NetPacket summary;
    summary.setText1(std::to_string(total));
    summary.setText2(std::to_string(q.pageSize));
    summary.setPayloadText(std::to_string(pages));
    // Tells a client that asked for an order whether the rows come in it (a computed column has
    // nothing to sort by in the query; the client then sorts the page it holds).
    if (q.sorted) summary.status = 2;
    c.reply(summary);
}

void filterAttributes(Ctx& c) {
    // The employee attributes first: they apply to every view and lead the grid.
    auto st = c.db().prepare("SELECT ViewType, GroupName, DataType, DisplayName, Field FROM filter_attributes "
                             "WHERE Shown=1 ORDER BY CASE WHEN ViewType=8 THEN 0 ELSE 1 END, ViewType, Ord, Fa_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1), st->text(2), st->text(3), st->text(4)})) return;
    w.finish();
}

void registerViews(Dispatch& d) {
    d.on(0x10, 0x01, columnDefinitions);
    d.on(0x10, 0x02, pagedQuery);
    d.on(0x0B, 0x04, filterAttributes);
}

Registrar reg(registerViews);

} // namespace

namespace {

std::string conditionKey(const PageQuery& q) {
    std::string key = q.countSql;
    for (const auto& p : q.params) {
        key += '\x1f';
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) key += 'n';
                else if constexpr (std::is_same_v<T, std::string>) key += 's' + x;
                else key += (std::is_same_v<T, double> ? 'd' : 'i') + std::to_string(x);
            },
            p);
    }
    return key;
}

std::string anchorKey(const PageQuery& q, const char* which, int page) {
    return conditionKey(q) + "\x1e" + std::to_string(q.pageSize) + which + std::to_string(page);
}

} // namespace

// The total of a condition is remembered per connection while the data stays as it was, so
// paging through one filter counts once.
int64_t countRows(store::Database& db, const PageQuery& q) {
    const std::string key = conditionKey(q);
    if (auto hit = db.cachedCount(key)) return *hit;
    auto count = db.prepare(q.countSql);
    for (size_t i = 0; i < q.params.size(); ++i) count->bind(static_cast<int>(i + 1), q.params[i]);
    int64_t total = count->step() ? count->i64(0) : 0;
    count.reset(); // ends its read before rows go out
    db.rememberCount(key, total);
    return total;
}

// The column of a view's FROM that names the record's employee ("r.EmpId"), as its join to the
// staff table says; empty when the view has none.
std::string employeeKey(const ViewDef& v) {
    static const std::string join = "JOIN employees e ON e.EmpId=";
    auto at = v.from.find(join);
    if (at == std::string::npos) return {};
    at += join.size();
    auto end = v.from.find(' ', at);
    return v.from.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

PageOrder parsePageOrder(const std::string& text) {
    PageOrder o;
    const auto comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 2 != text.size()) return o;
    for (size_t i = 0; i < comma; ++i)
        if (text[i] < '0' || text[i] > '9' || i > 3) return o;
    const char st = text[comma + 1];
    if (st < '0' || st > '3') return o;
    o.column = std::atoi(text.substr(0, comma).c_str());
    o.state = st - '0';
    return o;
}

PageQuery buildPageQuery(store::Database& db, const ViewDef& v, const std::string& condition, int page,
                         const DepartmentScope& scope, PageOrder sort) {
    PageQuery q;
    auto fields = loadFields(db, v.type);
    // Employee condition, line feed, the view's own condition.
    std::string empText = condition, viewText;
    if (auto nl = condition.find('\n'); nl != std::string::npos) {
        empText = condition.substr(0, nl);
        viewText = condition.substr(nl + 1);
    }
    Condition emp, own;
    if (v.type == 8) {
        q.error = compilePart(empText, fields, v, "人员筛选", emp);
    } else if (v.hasEmployee) {
        q.error = compilePart(empText, loadFields(db, 8), v, "人员筛选", emp);
        // Employee fields live in the joined table, never in the record's own.
        if (!emp.compiled.sql.empty()) emp.baseOnly = false;
    }
    if (q.error.empty()) q.error = compilePart(viewText, fields, v, "视图筛选", own);
    if (!q.error.empty()) return q;

    if (v.type != 8 && !emp.compiled.sql.empty()) {
        // The employee part picks employees, not records: as a set of ids it is evaluated once
        // over the staff table, and the record table is then reached through its EmpId index
        // instead of joining every record first. Records always name an existing employee
        // (foreign keys), so the rows are the same.
        auto staff = loadView(db, 8);
        const std::string key = employeeKey(v);
        if (staff && !key.empty()) {
            emp.compiled.sql = key + " IN (SELECT " + staff->keyExpr + " FROM " + staff->from + " WHERE " +
                               emp.compiled.sql + ")";
            emp.baseOnly = isBaseColumn(key, v.baseAlias);
        }
    }
    std::string where;
    for (Condition* part : {&emp, &own}) {
        if (part->compiled.sql.empty()) continue;
        where += where.empty() ? " WHERE " : " AND ";
        where += part->compiled.sql;
        q.params.insert(q.params.end(), part->compiled.params.begin(), part->compiled.params.end());
    }
    // Employee data of departments outside the user's rights is not there for them: not in the
    // rows, not in the totals. The employee's department lives in the joined table.
    // On the record's own employee column where it has one, so counting needs no join.
    if (v.hasEmployee) {
        std::string fence;
        bool onBase = false;
        if (v.type == 8) {
            fence = scope.departmentCondition(v.baseAlias + ".Dep_Id", q.params);
            onBase = true;
        } else if (const std::string key = employeeKey(v); !key.empty()) {
            fence = scope.employeeCondition(key, q.params);
            onBase = isBaseColumn(key, v.baseAlias);
        } else {
            fence = scope.departmentCondition("e.Dep_Id", q.params);
        }
        if (!fence.empty()) {
            where += (where.empty() ? " WHERE " : " AND ") + fence;
            if (!onBase) emp.baseOnly = false;
        }
    }
    std::string order;
    bool orderBase = true, orderStaff = true;
    // A column the user sorted by comes first; the settings' own order breaks its ties. Only
    // shown columns of the view's own fields are offered, never a text from the wire.
    if (const auto shown = shownFields(fields);
        sort.column >= 0 && sort.column < static_cast<int>(shown.size()) && !shown[sort.column]->calcId) {
        const std::string& e = shown[sort.column]->expr;
        const char* dir = sort.state % 2 ? " DESC, " : ", ";
        order += (sort.state >= 2 ? "length(CAST(" + e + " AS TEXT))" : e) + dir;
        const bool base = isBaseColumn(e, v.baseAlias);
        orderBase = base;
        orderStaff = base || isBaseColumn(e, "e");
        q.sorted = true;
    }
    for (const auto& f : fields)
        if (f.descending) {
            order += f.expr + " DESC, ";
            const bool base = isBaseColumn(f.expr, v.baseAlias);
            orderBase = orderBase && base;
            orderStaff = orderStaff && (base || isBaseColumn(f.expr, "e"));
        }
    order += v.keyExpr;
    const bool baseOnly = emp.baseOnly && own.baseOnly;

    q.pageSize = v.pageSize;
    q.page = std::max(page, 1);
    for (const ViewField* f : shownFields(fields)) q.shown.push_back(*f);
    q.countSql = "SELECT COUNT(*) FROM " + (baseOnly ? v.baseFrom : v.from) + where;
    // The page's keys are found on the narrowest table that can answer, and only those rows
    // are joined and formatted: deep pages skip rows without building them.
    std::string select = "SELECT " + v.keyExpr;
    for (const auto& f : q.shown) select += ", " + f.expr;
    attachComputedColumns(db, v, fields, q.shown, select);
    std::string keysFrom = baseOnly && orderBase ? v.baseFrom : v.from;
    const std::string staffKey = employeeKey(v);
    if (baseOnly && !orderBase && orderStaff && v.type != 8 && isBaseColumn(staffKey, v.baseAlias))
        // Sorted by a staff column: an inner join (every record names an existing employee) lets
        // the planner walk the staff table in that column's index order and stop after the page,
        // where the view's left join would sort every record.
        keysFrom = v.baseFrom + " JOIN employees e ON e.EmpId=" + staffKey;
    std::string inner = "SELECT " + v.keyExpr + " FROM " + keysFrom + where +
                        " ORDER BY " + order + " LIMIT ? OFFSET ?";
    q.rowsSql = select + " FROM " + v.from + " WHERE " + v.keyExpr + " IN (" + inner + ") ORDER BY " + order;
    if (order == v.keyExpr) {
        // Ordered by the key alone: a page next to one already shown is found by seeking from
        // that page's first or last key instead of stepping over every row before it.
        std::string from = " FROM " + (baseOnly ? v.baseFrom : v.from) + (where.empty() ? " WHERE " : where + " AND ");
        auto seek = [&](const char* cmp, const char* dir) {
            return select + " FROM " + v.from + " WHERE " + v.keyExpr + " IN (SELECT " + v.keyExpr + from +
                   v.keyExpr + cmp + " ? ORDER BY " + v.keyExpr + dir + " LIMIT ?) ORDER BY " + order;
        };
        q.seekAfterSql = seek(" >", "");
        q.seekBeforeSql = seek(" <", " DESC");
    }
    return q;
}


std::unique_ptr<store::Statement> openPage(store::Database& db, const PageQuery& q) {
    if (!q.seekAfterSql.empty()) {
        // Page boundaries are remembered like totals: only while the data is unchanged, so a seek
        // lands exactly where OFFSET would.
        std::optional<int64_t> after;
        if (q.page > 1) after = db.cachedCount(anchorKey(q, "last", q.page - 1));
        if (!after)
            if (auto first = db.cachedCount(anchorKey(q, "first", q.page))) after = *first - 1;
        std::optional<int64_t> before;
        if (!after) before = db.cachedCount(anchorKey(q, "first", q.page + 1));
        if (after || before) {
            auto st = db.prepare(after ? q.seekAfterSql : q.seekBeforeSql);
            int n = 0;
            for (const auto& p : q.params) st->bind(++n, p);
            st->bind(n + 1, after ? *after : *before);
            st->bind(n + 2, static_cast<int64_t>(q.pageSize));
            return st;
        }
    }
    auto st = db.prepare(q.rowsSql);
    q.bindRows(*st);
    return st;
}

void rememberPage(store::Database& db, const PageQuery& q, int64_t firstKey, int64_t lastKey) {
    if (q.seekAfterSql.empty()) return;
    db.rememberCount(anchorKey(q, "first", q.page), firstKey);
    db.rememberCount(anchorKey(q, "last", q.page), lastKey);
}

void PageQuery::bindRows(store::Statement& st) const {
    int n = 0;
    for (const auto& p : params) st.bind(++n, p);
    st.bind(n + 1, static_cast<int64_t>(pageSize));
    st.bind(n + 2, static_cast<int64_t>(page - 1) * pageSize);
}

bool lookupFilterChoices(Ctx& c) {
    if (c.req.selector != 1) return false;
    std::string field = c.req.text1Str();
    if (field.empty()) return false;
    // The client cuts the field to 19 bytes; a cut name still finds its attribute.
    auto st = c.db().prepare("SELECT Choices FROM filter_attributes WHERE ViewType=? AND DataType='combo' AND "
                             "(Field=? OR (length(?)>=19 AND substr(Field,1,length(?))=?)) ORDER BY Fa_Id LIMIT 1");
    st->args(c.req.status, field, field, field, field);
    if (!st->step() || st->isNull(0)) return false;
    std::string choices = st->text(0);
    std::unique_ptr<store::Statement> rows;
    if (choices == "departments") {
        rows = c.db().prepare("SELECT Dep_Id, Dep_Name FROM departments ORDER BY Dep_Order, Dep_Id");
    } else if (choices.rfind("codes:", 0) == 0) {
        rows = c.db().prepare("SELECT Vc_Id, Vc_Name FROM view_codes WHERE Vc_Kind=? ORDER BY Vc_Order, Vc_Id");
        rows->args(choices.substr(6));
    } else {
        return false;
    }
    ChainWriter w(c);
    while (rows->step())
        if (!w.add({rows->text(0), rows->text(1)})) return true;
    w.finish();
    return true;
}

} // namespace virud
