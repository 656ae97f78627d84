// The record views: column definitions, paged queries with their filter conditions, and the
// attribute filter's definitions and choices.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "net/gbk.h"
#include "server/handlers/views/computedfields.h"
#include "server/handlers/views/filterchoices.h"
#include "server/handlers/views/viewdefs.h"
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

// The total of a condition is remembered for every connection while the tables it reads stay
// unchanged, so paging through one filter counts once and a write elsewhere costs nothing.
int64_t countRows(store::Database& db, const PageQuery& q) {
    q.stamp = db.changeStamp(q.countSql);
    if (!q.keyTable.empty()) q.keyVersion = db.keyOrderVersion(q.keyTable, q.keyColumn);
    const std::string key = conditionKey(q);
    // A total remembered under the current stamp is exact whichever way it was made; it spares
    // the fence's department list too.
    if (q.stamp)
        if (auto hit = db.remembered(key, *q.stamp)) return *hit;
    if (q.plainTotal) {
        std::optional<int64_t> kept;
        if (q.totalUser > 0) {
            std::vector<int64_t> departments;
            auto st = db.prepare("SELECT Dep_Id FROM user_departments WHERE user_id=?");
            st->args(q.totalUser);
            while (st->step()) departments.push_back(st->i64(0));
            st.reset();
            kept = db.rowTotal(q.totalTable, q.totalColumn, &departments);
        } else {
            kept = db.rowTotal(q.totalTable, q.totalColumn, nullptr);
        }
        if (kept) return *kept;
    }
    auto count = db.prepare(q.countSql);
    for (size_t i = 0; i < q.params.size(); ++i) count->bind(static_cast<int>(i + 1), q.params[i]);
    int64_t total = count->step() ? count->i64(0) : 0;
    count.reset(); // ends its read before rows go out
    if (q.stamp) db.remember(key, *q.stamp, total);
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
    if (emp.compiled.sql.empty() && own.compiled.sql.empty()) {
        // Nothing but the scope's fence: the count is the table's, or its departments' share.
        const std::string key = v.type == 8 ? v.keyExpr : employeeKey(v);
        const bool byEmployee = v.hasEmployee && isBaseColumn(key, v.baseAlias);
        if ((byEmployee || !v.hasEmployee) && v.baseFrom == v.table + " " + v.baseAlias) {
            q.plainTotal = true;
            q.totalTable = v.table;
            q.totalColumn = byEmployee ? key.substr(v.baseAlias.size() + 1) : std::string();
            q.totalUser = scope.all ? 0 : scope.userId;
            if (byEmployee && !scope.all && q.totalUser <= 0) q.plainTotal = false;
        }
    }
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
                   v.keyExpr + cmp + " ? ORDER BY " + v.keyExpr + dir + " LIMIT ? OFFSET ?) ORDER BY " + order;
        };
        q.seekAfterSql = seek(" >", "");
        q.seekBeforeSql = seek(" <", " DESC");
        if (q.plainTotal && q.totalUser == 0 && where.empty() && isBaseColumn(v.keyExpr, v.baseAlias) &&
            v.baseFrom == v.table + " " + v.baseAlias) {
            q.keyTable = v.table;
            q.keyColumn = v.keyExpr.substr(v.baseAlias.size() + 1);
        }
    }
    return q;
}


namespace {

// Page edges (the first and last key of pages already shown) as remembered for one query: under
// the stamp of its tables, or, for all rows of a table in key order, as long as no row before
// the edge was added or removed. Each edge is also noted in a bucket of 64 pages, so a page far
// from any shown one still starts from the nearest edge known.
class PageEdges {
public:
    PageEdges(store::Database& db, const PageQuery& q) : db_(db), q_(q) {}
    static constexpr int kBucket = 64;

    // A page's first key keeps its place while no row before it comes or goes. Its last key
    // does not: rows added after the last page fill it up, so in key order it holds only while
    // rows are merely changed in place.
    std::optional<int64_t> get(const char* which, int page) {
        return getKey(anchorKey(q_, which, page), std::strcmp(which, "last") == 0 ? kLastKeyGuard : 0);
    }
    void put(const char* which, int page, int64_t key) { putKey(anchorKey(q_, which, page), key); }
    void noteInBucket(int page) { putKey(anchorKey(q_, "bucket", page / kBucket), page); }
    // A shown page of the bucket of `page` or of its neighbours, nearest first.
    std::optional<int> nearestShown(int page) {
        std::optional<int> best;
        for (int b : {page / kBucket, page / kBucket - 1, page / kBucket + 1}) {
            if (b < 0) continue;
            auto shown = getKey(anchorKey(q_, "bucket", b), kBucketValue);
            if (shown && (!best || std::abs(*shown - page) < std::abs(*best - page))) best = static_cast<int>(*shown);
        }
        return best;
    }

private:
    // A bucket's value is a page number, not an edge: its page's edges are checked when used.
    static constexpr int64_t kBucketValue = -1, kLastKeyGuard = INT64_MAX - 1;
    std::optional<int64_t> getKey(const std::string& key, int64_t guardUpTo = 0) {
        if (q_.keyVersion) {
            auto kept = db_.rememberedWithStamp(key);
            if (!kept) return std::nullopt;
            if (guardUpTo == kBucketValue) return kept->second;
            if (db_.rowsKeptBefore(q_.keyTable, kept->first, guardUpTo ? guardUpTo : kept->second)) return kept->second;
            return std::nullopt;
        }
        if (!q_.stamp) return std::nullopt;
        return db_.remembered(key, *q_.stamp);
    }
    void putKey(const std::string& key, int64_t value) {
        if (q_.keyVersion) db_.remember(key, *q_.keyVersion, value);
        else if (q_.stamp) db_.remember(key, *q_.stamp, value);
    }
    store::Database& db_;
    const PageQuery& q_;
};

} // namespace

std::unique_ptr<store::Statement> openPage(store::Database& db, const PageQuery& q) {
    if (!q.seekAfterSql.empty()) {
        // Page edges are remembered like totals, so a seek lands exactly where OFFSET would.
        PageEdges edges(db, q);
        std::optional<int64_t> after, before;
        int64_t skip = 0;
        if (q.page > 1) after = edges.get("last", q.page - 1);
        if (!after)
            if (auto first = edges.get("first", q.page)) after = *first - 1;
        if (!after) before = edges.get("first", q.page + 1);
        if (!after && !before)
            if (auto shown = edges.nearestShown(q.page)) {
                // Reached directly, far from the pages shown: from the nearest shown page's edge,
                // passing over only the pages between.
                if (*shown < q.page) {
                    if (auto first = edges.get("first", *shown)) {
                        after = *first - 1;
                        skip = int64_t(q.page - *shown) * q.pageSize;
                    }
                } else if (*shown > q.page) {
                    if ((before = edges.get("first", *shown))) skip = int64_t(*shown - q.page - 1) * q.pageSize;
                }
            }
        if (after || before) {
            auto st = db.prepare(after ? q.seekAfterSql : q.seekBeforeSql);
            int n = 0;
            for (const auto& p : q.params) st->bind(++n, p);
            st->bind(n + 1, after ? *after : *before);
            st->bind(n + 2, static_cast<int64_t>(q.pageSize));
            st->bind(n + 3, skip);
            return st;
        }
    }
    auto st = db.prepare(q.rowsSql);
    q.bindRows(*st);
    return st;
}

void rememberPage(store::Database& db, const PageQuery& q, int64_t firstKey, int64_t lastKey) {
    if (q.seekAfterSql.empty()) return;
    PageEdges edges(db, q);
    edges.put("first", q.page, firstKey);
    edges.put("last", q.page, lastKey);
    edges.noteInBucket(q.page);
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
