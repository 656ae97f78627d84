// Spreadsheets: export templates and their rows, and the import of records from a workbook
// (field definitions, dictionaries, the duplicate check and the insert of one row).
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "net/gbk.h"
#include "net/rowstream.h"
#include "server/handlers/views/computedfields.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/views/viewdefs.h"
#include "server/handlers/dates.h"
#include "server/handlers/personnel/employeechecks.h"
#include "server/session.h"

namespace virud {
namespace {

constexpr size_t kTemplateNameBytes = 39;

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> splitList(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// ---------------------------------------------------------------- export templates

// The view's field ids in the order the text lists them, each once; empty when the text names
// anything that is not a field of the view.
std::optional<std::string> normaliseFieldIds(store::Database& db, int type, const std::string& text) {
    std::set<int> known;
    for (const auto& f : loadFields(db, type)) known.insert(f.id);
    std::string out;
    std::set<int> seen;
    for (const auto& piece : splitList(text, ',')) {
        if (piece.empty()) continue;
        if (piece.find_first_not_of("0123456789") != std::string::npos || piece.size() > 9) return std::nullopt;
        int id = std::atoi(piece.c_str());
        if (!known.count(id)) return std::nullopt;
        if (!seen.insert(id).second) continue;
        out += (out.empty() ? "" : ",") + std::to_string(id);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string checkTemplateName(const std::string& name) {
    if (name.empty()) return "模板名长度不能为空";
    if (net::gbkLength(name) > kTemplateNameBytes) return "模板名超长";
    return {};
}

// The view type a template belongs to, after the query right on it; answers -1 otherwise.
std::optional<int> templateView(Ctx& c, int64_t id) {
    auto type = c.db().scalarInt("SELECT ViewType FROM export_templates WHERE Et_Id=?", id);
    if (!type) {
        c.error("模板不存在");
        return std::nullopt;
    }
    if (!needRight(c, int(*type), 4)) return std::nullopt;
    return int(*type);
}

void exportFields(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    ChainWriter w(c);
    // The fourth column tells where a cell's text sits: 0 left, 1 centred, 2 right.
    for (const auto& f : loadFields(c.db(), v->type))
        if (!w.add(f.id, {f.field, cleanCaption(f.caption), std::to_string(f.width), std::to_string(f.align)})) return;
    w.finish();
}

void exportTemplates(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    auto st = c.db().prepare("SELECT Et_Name, Et_Id FROM export_templates WHERE ViewType=? ORDER BY Et_Id");
    st->args(v->type);
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1)})) return;
    w.finish();
}

void addTemplate(Ctx& c) {
    // The id block always follows, whatever the answer: read it first to stay in step.
    if (c.req.length > net::kMaxBlock) {
        c.error("模板字段超长");
        c.session().shutdown();
        return;
    }
    std::string block(c.req.length, '\0');
    if (!c.readRaw(block.data(), block.size())) return;
    if (!c.session().loggedIn()) return void(c.error("请先登录"));
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    const std::string name = trim(c.req.payloadStr().empty() ? "" : c.req.payloadStr());
    if (auto e = checkTemplateName(name); !e.empty()) return void(c.error(e));
    auto ids = normaliseFieldIds(c.db(), v->type, net::fromGbkLossy(std::string_view(block.c_str())));
    if (!ids) return void(c.error("请选择模板字段"));
    if (c.db().scalarInt("SELECT 1 FROM export_templates WHERE ViewType=? AND Et_Name=?", v->type, name))
        return void(c.replyStatus(-2, "模板名重复"));
    c.db().run("INSERT INTO export_templates(ViewType, Et_Name, Et_Fields) VALUES(?, ?, ?)", v->type, name, *ids);
    c.replyStatus(static_cast<int32_t>(c.db().lastInsertId()));
}

void renameTemplate(Ctx& c) {
    auto type = templateView(c, c.req.status);
    if (!type) return;
    std::string name = trim(c.text.empty() ? c.req.payloadStr() : c.text);
    if (auto e = checkTemplateName(name); !e.empty()) return void(c.error(e));
    if (c.db().scalarInt("SELECT 1 FROM export_templates WHERE ViewType=? AND Et_Name=? AND Et_Id<>?", *type, name,
                         c.req.status))
        return void(c.error("模板名重复"));
    c.db().run("UPDATE export_templates SET Et_Name=? WHERE Et_Id=?", name, c.req.status);
    c.ok();
}

void changeTemplateFields(Ctx& c) {
    auto type = templateView(c, c.req.status);
    if (!type) return;
    auto ids = normaliseFieldIds(c.db(), *type, c.text);
    if (!ids) return void(c.error("请选择模板字段"));
    c.db().run("UPDATE export_templates SET Et_Fields=? WHERE Et_Id=?", *ids, c.req.status);
    c.ok();
}

void templateFields(Ctx& c) {
    if (!templateView(c, c.req.status)) return;
    auto ids = c.db().scalarText("SELECT Et_Fields FROM export_templates WHERE Et_Id=?", c.req.status);
    net::NetPacket p;
    p.status = 1;
    std::string wire = ids.value_or("");
    wire.push_back('\0');
    sendPayload(c, p, wire);
}

// The template's fields as the view defines them, in the template's order. Fields removed
// from the view since are left out.
std::vector<ViewField> templateColumns(Ctx& c, int type, int64_t id) {
    auto ids = c.db().scalarText("SELECT Et_Fields FROM export_templates WHERE Et_Id=?", id);
    auto fields = loadFields(c.db(), type);
    std::vector<ViewField> out;
    for (const auto& piece : splitList(ids.value_or(""), ',')) {
        int fid = std::atoi(piece.c_str());
        for (const auto& f : fields)
            if (f.id == fid) out.push_back(f);
    }
    return out;
}

// Whether a template id, sent with a view type, names a template of that view.
bool templateOfView(Ctx& c, int type) {
    if (c.db().scalarInt("SELECT 1 FROM export_templates WHERE Et_Id=? AND ViewType=?", c.req.status, type))
        return true;
    c.error("模板不存在");
    return false;
}

void templateHeader(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4) || !templateOfView(c, v->type)) return;
    std::string titles, widths;
    for (const auto& f : templateColumns(c, v->type, c.req.status)) {
        titles += (titles.empty() ? "" : ",") + cleanCaption(f.caption);
        widths += (widths.empty() ? "" : ",") + std::to_string(f.width);
    }
    net::NetPacket p;
    p.status = 1;
    if (titles.empty()) return void(c.reply(p)); // length 0: nothing to export
    std::string wire = net::toGbk(titles);
    wire.push_back('\0');
    wire += widths;
    wire.push_back('\0');
    sendPayload(c, p, wire);
}

// Every row of the view that the condition selects (all pages), one sheet row per packet.
// The paged query is reused so that its condition grammar and its limits on what the user may
// see apply here too; only its column list is replaced and its page made unlimited.
void templateRows(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4) || !templateOfView(c, v->type)) return;
    auto cols = templateColumns(c, v->type, c.req.status);
    PageQuery q = buildPageQuery(c.db(), *v, c.text, 1, departmentScope(c));
    if (!q.error.empty()) return void(c.error(q.error));
    std::string shown = "SELECT " + v->keyExpr;
    for (const auto& f : q.shown) shown += ", " + f.expr;
    if (q.rowsSql.compare(0, shown.size(), shown) != 0) throw std::logic_error("unexpected page query");
    std::string select = "SELECT " + v->keyExpr;
    for (const auto& f : cols) select += ", " + f.expr;
    // Computed columns of the template read their base columns right after its own.
    attachComputedColumns(c.db(), *v, loadFields(c.db(), v->type), cols, select);
    auto st = c.db().prepare(select + q.rowsSql.substr(shown.size()));
    int n = 0;
    for (const auto& p : q.params) st->bind(++n, p);
    st->bind(n + 1, std::numeric_limits<int64_t>::max());
    st->bind(n + 2, int64_t{0});
    // The rows are gathered before anything is sent, so a slow client never holds the read.
    std::vector<std::string> wires;
    while (st->step()) {
        std::string wire;
        for (size_t i = 0; i < cols.size(); ++i) {
            std::string text = formatValue(*st, int(i + 1), cols[i]);
            // An empty text would end the row; the client writes a lone blank as an empty cell.
            wire += text.empty() ? std::string(" ") : net::toGbk(text);
            wire.push_back('\0');
        }
        wire.push_back('\0');
        if (wire.size() > net::kMaxBlock) throw std::runtime_error("一行数据超过上限, 无法导出");
        wires.push_back(std::move(wire));
    }
    st->reset();
    c.setChainOpen(true);
    for (const auto& wire : wires) {
        net::NetPacket p;
        if (!sendPayload(c, p, wire)) return;
    }
    net::NetPacket last;
    last.status = 1;
    c.setChainOpen(false);
    c.reply(last);
}

// ---------------------------------------------------------------- import

struct ImportField {
    int nullable = 1, secondNo = 0, maxLen = 0, dictId = 0;
    std::string field, target, caption, dataType;
    bool text() const { return dataType.find("char") != std::string::npos; }
    bool date() const { return dataType.find("date") != std::string::npos; }
};

std::vector<ImportField> importFields(store::Database& db, int type) {
    auto st = db.prepare("SELECT Nullable, SecondNo, MaxLen, DictId, Field, Target, Caption, DataType FROM "
                         "import_fields WHERE ImportType=? ORDER BY SecondNo, If_Id");
    st->args(type);
    std::vector<ImportField> out;
    while (st->step())
        out.push_back({st->i32(0), st->i32(1), st->i32(2), st->i32(3), st->text(4), st->text(5), st->text(6),
                       st->text(7)});
    return out;
}

// Import types the server can insert into: their table and the right that guards them.
bool importable(Ctx& c, int type) {
    if (type != 8) {
        c.error("该类型不支持导入");
        return false;
    }
    return needRight(c, type, 1);
}

void importCaptions(Ctx& c) {
    const int type = c.req.status;
    if (!importable(c, type)) return;
    ChainWriter w(c);
    for (const auto& f : importFields(c.db(), type))
        if (!w.add({f.caption, std::to_string(f.secondNo)})) return;
    w.finish();
}

void importDefinitions(Ctx& c) {
    const int type = c.req.status;
    if (!importable(c, type)) return;
    ChainWriter w(c);
    for (const auto& f : importFields(c.db(), type))
        if (!w.add({std::to_string(f.nullable), std::to_string(f.secondNo), std::to_string(f.maxLen),
                    std::to_string(f.dictId), f.field, f.caption, f.dataType}))
            return;
    w.finish();
}

void importDictionaries(Ctx& c) {
    const int type = c.req.status;
    if (!importable(c, type)) return;
    auto st = c.db().prepare("SELECT i.Dic_Id, i.Dit_Id, i.Dit_Name FROM dict_items i WHERE i.Dic_Id IN "
                             "(SELECT DictId FROM import_fields WHERE ImportType=? AND DictId>0) "
                             "ORDER BY i.Dic_Id, i.Dit_Order, i.Dit_Id");
    st->args(type);
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1), st->text(2)})) return;
    w.finish();
}

// "Field='value'" with quotes doubled inside, the one shape the duplicate check accepts.
std::optional<std::string> quotedCondition(std::string_view text, std::string_view field) {
    std::string s = trim(text);
    if (s.size() < field.size() + 3 || !iequals(std::string_view(s).substr(0, field.size()), field)) return std::nullopt;
    std::string_view rest = std::string_view(s).substr(field.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.size() < 2 || rest.front() != '\'' || rest.back() != '\'') return std::nullopt;
    rest = rest.substr(1, rest.size() - 2);
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\'') {
            if (i + 1 >= rest.size() || rest[i + 1] != '\'') return std::nullopt;
            ++i;
        }
        out += rest[i];
    }
    return trim(out);
}

void duplicateCheck(Ctx& c) {
    const int type = c.req.status;
    if (!importable(c, type)) return;
    // A job number too long for text1 travels as a second line of the payload.
    std::string jobText = c.req.text1Str(), cardText = c.text;
    if (auto nl = cardText.find('\n'); nl != std::string::npos) {
        jobText = cardText.substr(nl + 1);
        cardText.resize(nl);
    }
    auto job = quotedCondition(jobText, "JobNum");
    auto card = quotedCondition(cardText, "IdCard");
    if (!job || !card) return void(c.error("查重条件无效"));
    int bits = 0;
    if (!job->empty() && c.db().scalarInt("SELECT 1 FROM employees WHERE Jobnum=?", *job)) bits |= 1;
    if (!card->empty() && !CheckIdCardUnique(c.db(), *card, 0).empty()) bits |= 2;
    // A reinstatement keeps its job number for the employee until they are back at work.
    if (!job->empty() && c.db().scalarInt("SELECT 1 FROM release_positions r JOIN employees e ON e.EmpId=r.EmpId "
                                          "WHERE r.Rel_Jobnum=? AND e.State<>'在职'",
                                          *job))
        bits |= 4;
    c.replyStatus(bits);
}

struct Value {
    bool null = false, quoted = false;
    std::string text;
};

// The values list of the insert: 'text' with quotes doubled, null, or a bare number.
std::optional<std::vector<Value>> parseValues(std::string_view s, std::string& error) {
    std::vector<Value> out;
    size_t i = 0;
    for (;;) {
        while (i < s.size() && s[i] == ' ') ++i;
        Value v;
        if (i < s.size() && s[i] == '\'') {
            v.quoted = true;
            for (++i;; ++i) {
                if (i >= s.size()) return error = "值列表的引号不完整", std::nullopt;
                if (s[i] == '\'') {
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        v.text += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                v.text += s[i];
            }
            while (i < s.size() && s[i] == ' ') ++i;
        } else {
            size_t end = s.find(',', i);
            v.text = trim(s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? s.size() : end;
            if (iequals(v.text, "null")) v.null = true;
            else if (v.text.empty() || v.text.find_first_not_of("0123456789.-+") != std::string::npos)
                return error = "值 " + v.text + " 不是数字, 文字须加单引号", std::nullopt;
        }
        out.push_back(std::move(v));
        if (i >= s.size()) break;
        if (s[i] != ',') return error = "值列表格式错误", std::nullopt;
        ++i;
    }
    return out;
}

// One workbook row into a new record. Field names must be import fields of the type (anything
// else is refused before the database is touched), values are bound, never spliced.
void importRow(Ctx& c) {
    const int type = c.req.selector;
    if (!importable(c, type)) return;
    const std::string& b = c.bytes;
    size_t nul = b.find('\0');
    if (nul == std::string::npos) return void(c.error("缺少值列表"));
    size_t nul2 = b.find('\0', nul + 1);
    auto names = net::fromGbk(std::string_view(b).substr(0, nul));
    auto values = net::fromGbk(std::string_view(b).substr(nul + 1, nul2 == std::string::npos ? b.npos : nul2 - nul - 1));
    if (!names || !values) return void(c.error("字符无法识别"));

    const auto defs = importFields(c.db(), type);
    std::vector<const ImportField*> fields;
    for (const auto& n : splitList(*names, ',')) {
        const ImportField* hit = nullptr;
        for (const auto& f : defs)
            if (iequals(f.field, n)) hit = &f;
        if (!hit) return void(c.error("字段 " + n + " 不可导入"));
        if (std::find(fields.begin(), fields.end(), hit) != fields.end())
            return void(c.error("字段 " + n + " 重复"));
        fields.push_back(hit);
    }
    std::string err;
    auto vals = parseValues(*values, err);
    if (!vals) return void(c.error(err));
    if (vals->size() != fields.size()) return void(c.error("字段与值的数量不一致"));

    std::vector<std::string> columns;
    std::vector<store::Value> binds;
    std::string job;
    for (size_t i = 0; i < fields.size(); ++i) {
        const ImportField& f = *fields[i];
        Value& v = (*vals)[i];
        if (!v.null) v.text = trim(v.text);
        const bool empty = v.null || v.text.empty();
        if (f.nullable == 0 && empty) return void(c.error(f.caption + " 必填字段不能为空"));
        if (f.field == "JobNum") job = v.text;
        if (empty) {
            columns.push_back(f.target);
            binds.emplace_back(std::monostate{});
            continue;
        }
        if (f.text() && f.maxLen > 0 && net::gbkLength(v.text) > size_t(f.maxLen))
            return void(c.error("字符超长:" + v.text));
        if (f.date() && !isCalendarDate(v.text)) return void(c.error(f.caption + " 不是有效日期(年-月-日)"));
        // The editor's own checks: a number it would refuse on the next save never gets in.
        if (iequals(f.target, "IDCard"))
            if (auto why = CheckIdCard(c.db(), v.text, 0); !why.empty()) return void(c.error(why));
        if (f.dictId > 0 &&
            !c.db().scalarInt("SELECT 1 FROM dict_items WHERE Dic_Id=? AND Dit_Name=?", f.dictId, v.text))
            return void(c.error(f.caption + ": " + v.text + "字典匹配失败"));
        if (iequals(f.field, "DepShortname")) {
            // The short name is the department's name up to its first blank. Two departments
            // sharing it are named back to the user rather than one of them guessed.
            auto st = c.db().prepare("SELECT d.Dep_Id, d.Dep_Name, p.Dep_Name FROM departments d LEFT JOIN departments p "
                                     "ON p.Dep_Id=d.Dep_ParentId WHERE d.Dep_Name=? OR "
                                     "substr(d.Dep_Name, 1, length(?) + 1)=? || ' ' ORDER BY d.Dep_Order, d.Dep_Id");
            st->args(v.text, v.text, v.text);
            std::optional<int64_t> dep;
            std::string candidates;
            int hits = 0;
            while (st->step()) {
                dep = st->i64(0);
                ++hits;
                candidates += (candidates.empty() ? "" : ", ") + (st->isNull(2) ? std::string() : st->text(2) + "/") + st->text(1);
            }
            st.reset();
            if (!dep) return void(c.error("部门匹配失败" + v.text));
            if (hits > 1) return void(c.error("部门 " + v.text + " 不唯一, 可能是: " + candidates + "; 请先改名区分"));
            // Staff may only be added where the user may see them.
            if (!departmentScope(c).reachesDepartment(c.db(), *dep)) return void(c.error("没有权限 部门 " + v.text));
            columns.push_back(f.target);
            binds.emplace_back(*dep);
            continue;
        }
        if (!v.quoted && !f.text() && !f.date()) {
            char* end = nullptr;
            long long n = std::strtoll(v.text.c_str(), &end, 10);
            if (*end) return void(c.error(f.caption + " 必须是整数"));
            columns.push_back(f.target);
            binds.emplace_back(static_cast<int64_t>(n));
            continue;
        }
        columns.push_back(f.target);
        binds.emplace_back(v.text);
    }
    for (const auto& f : defs)
        if (f.nullable == 0 && std::find(fields.begin(), fields.end(), &f) == fields.end())
            return void(c.error("缺少必填字段 " + f.caption));

    auto& db = c.db();
    store::Transaction t(db);
    if (db.scalarInt("SELECT 1 FROM employees WHERE Jobnum=?", job))
        return void(c.error("工号已经存在"));
    std::string sql = "INSERT INTO employees(", marks;
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        marks += i ? ", ?" : "?";
    }
    sql += ", State) VALUES(" + marks + ", '在职')";
    auto st = db.prepare(sql);
    for (size_t i = 0; i < binds.size(); ++i) st->bind(int(i + 1), binds[i]);
    st->step();
    const int64_t id = db.lastInsertId();
    t.commit();
    c.replyStatus(static_cast<int32_t>(id), "成功");
}

void registerSpreadsheets(Dispatch& d) {
    d.on(0x20, 0x01, addTemplate, Needs::nothing, Framing::raw);
    d.on(0x20, 0x05, exportFields);
    d.on(0x20, 0x06, exportTemplates);
    d.on(0x20, 0x07, renameTemplate);
    d.on(0x20, 0x08, changeTemplateFields);
    d.on(0x20, 0x09, templateFields);
    d.on(0x20, 0x0A, templateHeader);
    d.on(0x20, 0x0B, templateRows);
    d.on(0x21, 0x05, importDefinitions);
    d.on(0x21, 0x06, importDictionaries);
    d.on(0x05, 0x0D, importCaptions);
    d.on(0x0E, 0x05, duplicateCheck);
    d.on(0x00, 0x00, importRow);
    // An import sends its rows back to back; they are committed together.
    d.markGroupCommit(0x00, 0x00);
}

Registrar reg(registerSpreadsheets);

} // namespace
} // namespace virud
