// Computed columns ("Ex_" fields) of the record views: the base fields they may use, their list,
// adding, renaming, changing and removing them, and their evaluation when a page is read.
#include "server/handlers/views/computedfields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "net/gbk.h"
#include "server/session.h"

namespace virud {

// Keeps only fields that are plain columns of the view's own table: not computed, not extensions,
// base columns by isBaseColumn, and with a condition expression equal to the display expression.
// The position of each kept field in the result becomes its formula slot in schemaOf and
// attachComputedColumns, so both must build this list from the same fields.
std::vector<BaseField> baseFields(const ViewDef& v, const std::vector<ViewField>& fields) {
    std::vector<BaseField> out;
    for (const auto& f : fields) {
        if (f.calcId || f.extension || !isBaseColumn(f.expr, v.baseAlias) || f.expr != f.condExpr) continue;
        BaseField b;
        b.id = f.id;
        b.name = f.field;
        b.caption = f.caption;
        b.column = f.expr;
        b.dataType = f.dataType;
        b.key = f.expr == v.keyExpr;
        out.push_back(std::move(b));
    }
    return out;
}

formula::Schema schemaOf(const std::vector<BaseField>& base) {
    formula::Schema s;
    for (size_t i = 0; i < base.size(); ++i) {
        const auto& b = base[i];
        const bool number = b.dataType == "int" || b.dataType == "real";
        // Slot i is the field's index in base; "int" and "real" are Number and every other data
        // type is Text; the third member is true only for a numeric column that is not the view's
        // key.
        s[b.name] = {static_cast<int>(i), number ? formula::Type::Number : formula::Type::Text, number && !b.key};
    }
    return s;
}

formula::Value formulaValue(const store::Statement& st, int col, formula::Type type) {
    // A NULL column reads as an empty Value; numbers go through a double before becoming a
    // Decimal.
    if (st.isNull(col)) return {};
    if (type == formula::Type::Number) {
        // A stored figure beyond what a formula can hold reads as unknown rather than as a wrong number.
        auto d = formula::Decimal::fromDouble(st.f64(col));
        return d ? formula::Value::number(*d) : formula::Value{};
    }
    return formula::Value::text(st.text(col));
}

namespace {

// Computed columns are checked again against today's columns whenever they are read.
std::optional<formula::Expr> compileStored(const std::string& text, const formula::Schema& schema) {
    auto r = formula::parseExpression(text, schema);
    if (auto* e = std::get_if<formula::Expr>(&r)) return *e;
    return std::nullopt;
}

} // namespace

void attachComputedColumns(store::Database& db, const ViewDef& v, const std::vector<ViewField>& all,
                           std::vector<ViewField>& shown, std::string& select) {
    // With no computed column shown, the select text is left exactly as built.
    if (std::none_of(shown.begin(), shown.end(), [](const ViewField& f) { return f.calcId != 0; })) return;
    const auto base = baseFields(v, all);
    const auto schema = schemaOf(base);
    // Each base column the computed columns read is selected once, after the shown columns.
    std::vector<int> selectedSlot(base.size(), -1);
    // The key is statement column 0 and shown[i] is column i+1, so with three shown columns the
    // first extra base column read by a formula becomes column 4.
    int next = static_cast<int>(shown.size()) + 1; // key first, then the shown columns
    // Prepared once and reset for each computed column, since every lookup has the same shape.
    auto st = db.prepare("SELECT Cf_Formula FROM calc_fields WHERE Cf_Id=? AND ViewType=?");
    for (auto& f : shown) {
        if (!f.calcId) continue;
        st->reset();
        st->args(f.calcId, v.type);
        std::optional<formula::Expr> expr;
        if (st->step()) expr = compileStored(st->text(0), schema);
        // When the formula row is gone or no longer parses against the current base fields, the
        // column still gets a calc, one that yields an empty cell for every row.
        if (!expr) {
            f.calc = [](const store::Statement&) { return std::string(); };
            continue;
        }
        std::vector<std::pair<int, int>> reads; // slot, statement column
        // A base column read by several computed columns is appended to the select only once;
        // reads pairs each slot with the statement column that carries it.
        for (int slot : expr->inputs()) {
            if (selectedSlot[slot] < 0) {
                selectedSlot[slot] = next++;
                select += ", " + base[slot].column;
            }
            reads.emplace_back(slot, selectedSlot[slot]);
        }
        // Types are indexed by slot; the schema fills each slot's real type over the Number
        // default.
        std::vector<formula::Type> types(base.size(), formula::Type::Number);
        for (const auto& [name, field] : schema) types[field.slot] = field.type;
        // Without its own decimals, a computed number shows 2 places.
        const int decimals = f.decimals.value_or(2);
        // Everything the lambda needs is captured by value, so it remains usable after this call
        // returns and while rows are stepped. Slots the formula does not read stay empty Values.
        f.calc = [expr = std::move(*expr), reads, types, decimals, slots = base.size()](const store::Statement& row) {
            std::vector<formula::Value> values(slots);
            for (const auto& [slot, col] : reads) values[slot] = formulaValue(row, col, types[slot]);
            formula::Value out;
            std::string why;
            // A row the formula cannot compute (a zero divisor) shows an empty cell.
            if (!expr.eval(values, out, why)) return std::string();
            // Numbers show with the column's decimals, as stored columns do.
            if (out.kind != formula::Value::Num) return formula::display(out, decimals);
            return out.num.text(decimals);
        };
    }
}

namespace {

// The SQL type text reported to the client per data type; anything other than int, real or date is
// reported as varchar(255).
const char* sqlTypeText(const std::string& dataType) {
    if (dataType == "int") return "int";
    if (dataType == "real") return "decimal(18,2)";
    if (dataType == "date") return "varchar(10)";
    return "varchar(255)";
}

// The size reported alongside the type, by the same four cases.
const char* sizeText(const std::string& dataType) {
    if (dataType == "int") return "4";
    if (dataType == "real") return "9";
    if (dataType == "date") return "10";
    return "255";
}

// The record type of these requests travels in selector or in status; views exist for both.
std::optional<ViewDef> viewFor(Ctx& c, int type, int right) {
    // Returns nullopt when the view is unknown or the user lacks the right; callers stop there
    // without answering again.
    auto v = requireView(c, type);
    if (!v || !needRight(c, v->type, right)) return std::nullopt;
    return v;
}

void listBaseFields(Ctx& c) {
    auto v = viewFor(c, c.req.status, 4);
    if (!v) return;
    ChainWriter w(c);
    // Rows are keyed by the field id; the key column is marked in both the fourth and sixth texts,
    // with opposite words.
    for (const auto& b : baseFields(*v, loadFields(c.db(), v->type)))
        if (!w.add(b.id, {b.name, b.caption, sqlTypeText(b.dataType), b.key ? "否" : "是", sizeText(b.dataType),
                          b.key ? "是" : " "}))
            return;
    w.finish();
}

void listComputed(Ctx& c) {
    auto v = viewFor(c, c.req.status, 4);
    if (!v) return;
    auto st = c.db().prepare("SELECT Cf_Id, Cf_Name, Cf_Caption FROM calc_fields WHERE ViewType=? ORDER BY Cf_Id");
    st->args(v->type);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2)})) return;
    w.finish();
}

// The formula text as typed (the client doubles its quotes), within the length the form allows.
std::optional<std::string> typedFormula(Ctx& c) {
    // Bytes up to the first NUL, or the whole buffer when there is none (find gives npos and min
    // picks the size). The 2048 limit is checked on these wire bytes, before quotes are undoubled.
    const size_t wireLen = std::min(c.bytes.size(), c.bytes.find('\0'));
    if (wireLen > 2048) return c.refuse("公式超长(限长2048个英文字符)"), std::nullopt;
    auto text = formula::undoubleQuotes(c.text);
    if (auto* e = std::get_if<formula::Error>(&text)) return c.error(e->message), std::nullopt;
    auto& s = std::get<std::string>(text);
    // Surrounding whitespace is trimmed: "  a+b \n" is stored as "a+b"; text of whitespace only is
    // refused.
    auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return c.refuse("请输入公式"), std::nullopt;
    return s.substr(b, e - b + 1);
}

// Checked against the view's base fields; answers the refusal with its position.
std::optional<formula::Expr> checkFormula(Ctx& c, const ViewDef& v, const std::string& text) {
    // Parsed against the same schema attachComputedColumns builds, so a formula accepted here
    // reads the same slots when a page is read, as long as the base fields do not change.
    auto r = formula::parseExpression(text, schemaOf(baseFields(v, loadFields(c.db(), v.type))));
    if (auto* e = std::get_if<formula::Error>(&r)) return c.error("公式有误, " + e->message), std::nullopt;
    return std::get<formula::Expr>(r);
}

bool validName(Ctx& c, const std::string& name) {
    // The name must start with "Ex_" and have something after it ("Ex_" alone is refused), be at
    // most 19 bytes, and contain only letters, digits and underscores.
    if (name.size() <= 3 || name.compare(0, 3, "Ex_") != 0) return c.refuse("字段英文名须以Ex_开头"), false;
    if (name.size() > 19) return c.refuse("英文名超长(限长16个英文字符)"), false;
    for (char ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)) && ch != '_')
            return c.refuse("字段英文名只能包含字母、数字和下划线"), false;
    return true;
}

bool validCaption(Ctx& c, const std::string& caption) {
    if (caption.find_first_not_of(' ') == std::string::npos) return c.refuse("请输入字段名"), false;
    // Length is counted in GBK bytes, the encoding the client uses.
    if (net::gbkLength(caption) > 19) return c.refuse("中文名超长(限长9个中文字符或19个英文字符)"), false;
    return true;
}

// Names match case-insensitively; rows whose CalcId equals except are left out, so renaming a
// computed field to its current name is not a conflict.
bool nameTaken(store::Database& db, int type, const std::string& name, int except) {
    return db.scalarInt("SELECT 1 FROM view_fields WHERE ViewType=? AND lower(Field)=lower(?) AND COALESCE(CalcId,0)<>?",
                        type, name, except)
        .has_value();
}

void addComputed(Ctx& c) {
    auto v = viewFor(c, c.req.status, 4);
    if (!v) return;
    const std::string name = c.req.text1Str(), caption = c.req.text2Str();
    if (!validName(c, name) || !validCaption(c, caption)) return;
    auto text = typedFormula(c);
    if (!text) return;
    auto expr = checkFormula(c, *v, *text);
    if (!expr) return;
    auto& db = c.db();
    // The name check and both inserts run inside one transaction; a refusal returns before commit.
    store::Transaction t(db);
    if (nameTaken(db, v->type, name, 0)) return void(c.refuse("字段 " + name + " 已存在"));
    db.run("INSERT INTO calc_fields(ViewType, Cf_Name, Cf_Caption, Cf_Formula) VALUES(?,?,?,?)", v->type, name, caption, *text);
    const int64_t id = db.lastInsertId();
    // The formula's result type decides the column's data type, alignment (2 or 0) and decimals (2
    // or NULL).
    const bool number = expr->type() != formula::Type::Text;
    // The new column is placed after the last: with a highest Ord of 40 it gets 50, and in a view
    // with no fields 10.
    const int64_t order = db.scalarInt("SELECT COALESCE(MAX(Ord),0)+10 FROM view_fields WHERE ViewType=?", v->type).value_or(10);
    // Expr is the literal NULL, so the query selects nothing real for this column; its cells come
    // from the calc set in attachComputedColumns.
    db.run("INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, DataType, Show, Align, Ord, Width, Decimals, "
           "Rounding, CalcId) VALUES(?, ?, '', ?, 'NULL', ?, 1, ?, ?, 80, ?, 0, ?)",
           v->type, name, caption, number ? "real" : "text", number ? 2 : 0, order, number ? store::Value(int64_t{2}) : store::Value(), id);
    t.commit();
    // The status of the reply carries the new id.
    c.replyStatus(static_cast<int32_t>(id), "已添加");
}

// The computed field of the request (selector = type, status = id); answers when missing.
bool computedExists(Ctx& c, const ViewDef& v) {
    // The id must belong to this view type, not merely exist.
    if (c.db().scalarInt("SELECT 1 FROM calc_fields WHERE Cf_Id=? AND ViewType=?", c.req.status, v.type)) return true;
    c.refuse("扩展字段 " + std::to_string(c.req.status) + " 不存在");
    return false;
}

void removeComputed(Ctx& c) {
    auto v = viewFor(c, c.req.selector, 4);
    if (!v || !computedExists(c, *v)) return;
    store::Transaction t(c.db());
    // Both rows are removed in one transaction, so the view never keeps a column whose formula is
    // gone.
    c.db().run("DELETE FROM view_fields WHERE ViewType=? AND CalcId=?", v->type, c.req.status);
    c.db().run("DELETE FROM calc_fields WHERE Cf_Id=?", c.req.status);
    t.commit();
    c.replyStatus(0, "已删除");
}

void computedFormula(Ctx& c) {
    auto v = viewFor(c, c.req.selector, 4);
    if (!v) return;
    auto text = c.db().scalarText("SELECT Cf_Formula FROM calc_fields WHERE Cf_Id=? AND ViewType=?", c.req.status, v->type);
    if (!text) return void(c.error("扩展字段 " + std::to_string(c.req.status) + " 不存在"));
    // One packet ends the chain; a formula longer than the packet travels as its block.
    std::string wire = net::toGbk(*text);
    wire.push_back('\0');
    net::NetPacket p;
    p.status = 1;
    sendPayload(c, p, wire);
}

void renameComputed(Ctx& c) {
    auto v = viewFor(c, c.req.selector, 4);
    if (!v || !computedExists(c, *v)) return;
    const std::string name = c.req.text1Str();
    if (!validName(c, name)) return;
    auto& db = c.db();
    store::Transaction t(db);
    // The field itself is excluded from the check by its own id.
    if (nameTaken(db, v->type, name, c.req.status)) return void(c.refuse("(名字冲突)"));
    db.run("UPDATE calc_fields SET Cf_Name=? WHERE Cf_Id=?", name, c.req.status);
    // Both tables take the new name, keeping the view's Field equal to Cf_Name.
    db.run("UPDATE view_fields SET Field=? WHERE ViewType=? AND CalcId=?", name, v->type, c.req.status);
    t.commit();
    c.replyStatus(0, "已修改");
}

void recaptionComputed(Ctx& c) {
    auto v = viewFor(c, c.req.selector, 4);
    if (!v || !computedExists(c, *v)) return;
    const std::string caption = c.req.text1Str();
    if (!validCaption(c, caption)) return;
    store::Transaction t(c.db());
    c.db().run("UPDATE calc_fields SET Cf_Caption=? WHERE Cf_Id=?", caption, c.req.status);
    c.db().run("UPDATE view_fields SET Caption=? WHERE ViewType=? AND CalcId=?", caption, v->type, c.req.status);
    t.commit();
    c.replyStatus(0, "已修改");
}

void reformulateComputed(Ctx& c) {
    auto v = viewFor(c, c.req.selector, 4);
    if (!v || !computedExists(c, *v)) return;
    auto text = typedFormula(c);
    if (!text) return;
    auto expr = checkFormula(c, *v, *text);
    if (!expr) return;
    const bool number = expr->type() != formula::Type::Text;
    store::Transaction t(c.db());
    c.db().run("UPDATE calc_fields SET Cf_Formula=? WHERE Cf_Id=?", *text, c.req.status);
    // The type, alignment and decimals are derived again from the new formula; caption, width and
    // order stay as they were.
    c.db().run("UPDATE view_fields SET DataType=?, Align=?, Decimals=? WHERE ViewType=? AND CalcId=?", number ? "real" : "text",
               number ? 2 : 0, number ? store::Value(int64_t{2}) : store::Value(), v->type, c.req.status);
    t.commit();
    c.replyStatus(0, "已修改");
}

void registerComputedFields(Dispatch& d) {
    // The listing requests use the default requirements; each changing request below needs an
    // administrator.
    d.on(0x22, 0x06, listBaseFields);
    d.on(0x22, 0x07, listComputed);
    d.on(0x22, 0x08, computedFormula);
    // Defining columns of a view is an administrator's job, as extending it is.
    d.on(0x22, 0x01, addComputed, Needs::admin);
    d.on(0x22, 0x02, removeComputed, Needs::admin);
    d.on(0x22, 0x09, renameComputed, Needs::admin);
    d.on(0x22, 0x0A, recaptionComputed, Needs::admin);
    d.on(0x22, 0x0B, reformulateComputed, Needs::admin);
}

Registrar reg(registerComputedFields);

} // namespace
} // namespace virud
