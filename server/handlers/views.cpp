// The record views: column definitions, paged queries with their filter conditions, and the
// attribute filter's definitions and choices.
#include <cstdlib>

#include "net/gbk.h"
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
bool compilePart(Ctx& c, const std::string& text, const std::vector<ViewField>& fields, const ViewDef& v,
                 const char* partName, Condition& out) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;
    auto base = query::compileCondition(text, whitelistFor(fields, v.baseAlias, true));
    if (auto* ok = std::get_if<query::Compiled>(&base)) {
        out.compiled = std::move(*ok);
        return true;
    }
    auto full = query::compileCondition(text, whitelistFor(fields, v.baseAlias, false));
    if (auto* e = std::get_if<query::ParseError>(&full)) {
        c.error(std::string(partName) + e->message);
        return false;
    }
    out.compiled = std::move(std::get<query::Compiled>(full));
    out.baseOnly = false;
    return true;
}

void pagedQuery(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    auto& db = c.db();
    auto fields = loadFields(db, v->type);

    // Employee condition, line feed, the view's own condition.
    std::string empText = c.text, viewText;
    if (auto nl = c.text.find('\n'); nl != std::string::npos) {
        empText = c.text.substr(0, nl);
        viewText = c.text.substr(nl + 1);
    }
    Condition emp, own;
    if (v->type == 8) {
        if (!compilePart(c, empText, fields, *v, "人员筛选", emp)) return;
    } else if (v->hasEmployee) {
        auto empFields = loadFields(db, 8);
        if (!compilePart(c, empText, empFields, *v, "人员筛选", emp)) return;
        // Employee fields live in the joined table, never in the record's own.
        if (!emp.compiled.sql.empty()) emp.baseOnly = false;
    }
    if (!compilePart(c, viewText, fields, *v, "视图筛选", own)) return;

    std::string where;
    std::vector<store::Value> params;
    for (Condition* part : {&emp, &own}) {
        if (part->compiled.sql.empty()) continue;
        where += where.empty() ? " WHERE " : " AND ";
        where += part->compiled.sql;
        params.insert(params.end(), part->compiled.params.begin(), part->compiled.params.end());
    }

    std::string order;
    bool orderBase = true;
    for (const auto& f : fields)
        if (f.descending) {
            order += f.expr + " DESC, ";
            orderBase = orderBase && isBaseColumn(f.expr, v->baseAlias);
        }
    order += v->keyExpr;

    const bool baseOnly = emp.baseOnly && own.baseOnly;
    auto bindAll = [&](store::Statement& st) {
        for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
        return static_cast<int>(params.size());
    };

    auto count = db.prepare("SELECT COUNT(*) FROM " + (baseOnly ? v->baseFrom : v->from) + where);
    bindAll(*count);
    int64_t total = count->step() ? count->i64(0) : 0;

    const int pageSize = v->pageSize;
    int page = std::atoi(c.req.text1Str().c_str());
    if (page < 1) page = 1;
    int64_t pages = std::max<int64_t>(1, (total + pageSize - 1) / pageSize);

    // The page's keys are found on the narrowest table that can answer, and only those rows
    // are joined and formatted: deep pages skip rows without building them.
    auto shown = shownFields(fields);
    std::string select = "SELECT " + v->keyExpr;
    for (const ViewField* f : shown) select += ", " + f->expr;
    std::string inner = "SELECT " + v->keyExpr + " FROM " + (baseOnly && orderBase ? v->baseFrom : v->from) + where +
                        " ORDER BY " + order + " LIMIT ? OFFSET ?";
    auto rows = db.prepare(select + " FROM " + v->from + " WHERE " + v->keyExpr + " IN (" + inner + ") ORDER BY " + order);
    int n = bindAll(*rows);
    rows->bind(n + 1, static_cast<int64_t>(pageSize));
    rows->bind(n + 2, static_cast<int64_t>(page - 1) * pageSize);

    ChainWriter w(c);
    std::vector<std::string> texts(shown.size());
    while (rows->step()) {
        for (size_t i = 0; i < shown.size(); ++i) {
            texts[i] = formatValue(*rows, static_cast<int>(i + 1), *shown[i]);
            // An empty text would end a row refresh early on the client; a blank shows the same.
            if (texts[i].empty()) texts[i] = " ";
        }
        if (!w.add(rows->i32(0), texts)) return;
    }
    if (!w.finish()) return;

    net::NetPacket summary;
    summary.setText1(std::to_string(total));
    summary.setText2(std::to_string(pageSize));
    summary.setPayloadText(std::to_string(pages));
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
