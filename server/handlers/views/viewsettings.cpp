// Display settings of the record views, the attribute filter's settings, field extensions and
// the module list. Settings are shared by every user of a view, so changing them takes an
// administrator; reading them takes the view's query right.
#include <cstdlib>
#include <cstring>

#include "net/gbk.h"
#include "net/records/viewcolumnsetting.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

// The stored alignment is clamped to 0..2 before indexing, so a value outside that range shows as
// the first or last label instead of reading past the array; rounding below is clamped the same
// way.
const char* const kAlign[] = {"居左", "居中", "居右"};
const char* const kRounding[] = {"四舍五入", "向上取整", "向下取整"};
// Caps the row count a save may announce in length; it is checked before any reply, so a larger
// count gets one error and no row is read.
constexpr uint32_t kMaxSettingRows = 500;

// Small numbers in fixed text fields: digits only, or nothing.
std::optional<int> smallNumber(const char* field, size_t size) {
    std::string s = net::fieldText(field, size);
    // At most four digits, so atoi stays within 0..9999; for example "0042" gives 42, while
    // "12345", "" and "1a" give no value.
    if (s.empty() || s.size() > 4) return std::nullopt;
    for (char ch : s)
        if (ch < '0' || ch > '9') return std::nullopt;
    return std::atoi(s.c_str());
}

bool isNullText(const char* field, size_t size) {
    std::string s = net::fieldText(field, size);
    // Both an empty field and the text "null" mean no value, which leaves decimals or rounding
    // unset (written as NULL) instead of refusing the row.
    return s.empty() || s == "null";
}

// The settings pages go on after anything but -1 (they send their rows, or add or drop a row
// of their own list), so an administrator's request refused to a plain user answers -1.
bool needAdmin(Ctx& c) {
    // Any level of 1 or above passes; on refusal the error is answered here, so callers only
    // return.
    if (c.level() >= 1) return true;
    c.error("需要管理员 或 超级管理员权限");
    return false;
}

void viewInfo(Ctx& c) {
    // This request carries the view number in status, while other handlers here take it from
    // selector or a text field.
    auto v = requireView(c, c.req.status);
    if (!v || !needRight(c, v->type, 4)) return;
    net::NetPacket p;
    p.setPayloadText(v->name);
    p.length = static_cast<uint32_t>(v->pageSize); // the page size travels in length
    c.reply(p);
}

void viewColumnSettings(Ctx& c) {
    auto v = requireView(c, c.req.status);
    if (!v || !needRight(c, v->type, 4)) return;
    ChainWriter w(c);
    // One grid row per field of the view, hidden ones included, in loadFields' order and keyed by
    // the field id that a save sends back.
    for (const auto& f : loadFields(c.db(), v->type)) {
        // Flags travel as 是/否 text; unset decimals and rounding travel as empty text.
        std::vector<std::string> row{f.field,
                                     f.alias,
                                     f.caption,
                                     f.show ? "是" : "否",
                                     kAlign[std::clamp(f.align, 0, 2)],
                                     std::to_string(f.order),
                                     f.descending ? "是" : "否",
                                     std::to_string(f.width),
                                     f.decimals ? std::to_string(*f.decimals) : std::string(),
                                     f.rounding ? kRounding[std::clamp(*f.rounding, 0, 2)] : "",
                                     f.extension ? "是" : "否"};
        // A failed add ends the handler without finishing the chain.
        if (!w.add(f.id, row)) return;
    }
    w.finish();
}

// One checked row of a display-settings save, ready to write.
struct Setting {
    int64_t id = 0;
    // After checkSetting: show and descending are 0 or 1, width 0..999, align 0..2, decimals 0..10
    // or none, rounding 0..2 or none.
    int show = 0, descending = 0, width = 0, align = 0, order = 0;
    std::optional<int> decimals, rounding;
    std::string caption;
};

// Checks one saved row; an empty text names nothing wrong.
std::string checkSetting(store::Database& db, int type, const net::ViewColumnSetting& s, Setting& out) {
    // The row's id must name a field of the view being saved, so a save can only touch that view's
    // fields.
    auto owner = db.scalarInt("SELECT ViewType FROM view_fields WHERE Vf_Id=?", static_cast<int64_t>(s.id));
    if (!owner || *owner != type) return "设置项 " + std::to_string(s.id) + " 不属于此视图";
    const std::string field = net::fieldText(s.field, sizeof s.field);
    auto width = smallNumber(s.width, sizeof s.width);
    auto order = smallNumber(s.order, sizeof s.order);
    auto align = smallNumber(s.align, sizeof s.align);
    // Width is required; "1000" passes smallNumber but fails this check, and "12345" fails
    // smallNumber itself.
    if (!width || *width > 999) return field + ": 列宽必须是0到999的数字";
    if (!order) return field + ": 排序必须是数字";
    if (!isNullText(s.decimals, sizeof s.decimals)) {
        out.decimals = smallNumber(s.decimals, sizeof s.decimals);
        // Decimals are optional, but when present they must be 0..10, so "11" or "x" stop the
        // save.
        if (!out.decimals || *out.decimals > 10) return field + ": 取位必须是0到10的数字";
    }
    if (!isNullText(s.rounding, sizeof s.rounding)) {
        out.rounding = smallNumber(s.rounding, sizeof s.rounding);
        if (!out.rounding || *out.rounding > 2) return field + ": 取整方式无效";
    }
    out.id = static_cast<int64_t>(s.id);
    // Only the exact text "1" counts; anything else, a blank included, gives 0.
    out.show = net::fieldText(s.show, sizeof s.show) == "1" ? 1 : 0;
    out.descending = net::fieldText(s.descending, sizeof s.descending) == "1" ? 1 : 0;
    out.width = *width;
    // A missing or out-of-range alignment does not refuse the row; it falls back to 0, so "7" or
    // "" become 0.
    out.align = align && *align <= 2 ? *align : 0;
    out.order = *order;
    out.caption = net::fieldText(s.caption, sizeof s.caption);
    return {};
}

void applySetting(store::Statement& st, const Setting& s) {
    // One prepared UPDATE serves every row, so it is reset before its parameters are bound again.
    st.reset();
    st.bind(1, s.show);
    st.bind(2, s.descending);
    st.bind(3, s.width);
    st.bind(4, s.align);
    st.bind(5, s.order);
    if (s.decimals) st.bind(6, *s.decimals);
    else st.bind(6, nullptr);
    if (s.rounding) st.bind(7, *s.rounding);
    else st.bind(7, nullptr);
    // The raw caption feeds the CASE test, so an empty caption keeps the stored one; otherwise its
    // cleanCaption form is written.
    st.bind(8, s.caption);
    st.bind(9, cleanCaption(s.caption));
    // The id binds last, matching the WHERE Vf_Id placeholder.
    st.bind(10, s.id);
    st.step();
}

// The page size in text1 and the row count in length; then one headerless 120-byte row per
// grid row, each answered; then one final answer. Rows are checked as they come and written
// together at the end, so a save refused at any row changes nothing, and no write waits on the
// peer between rows.
void saveColumnSettings(Ctx& c) {
    if (!needAdmin(c)) return;
    auto v = requireView(c, c.req.status);
    if (!v) return;
    const uint32_t rows = c.req.length;
    int pageSize = std::atoi(c.req.text1Str().c_str());
    // Both limits are checked before the first reply, so a bad page size or row count answers only
    // the error.
    if (pageSize < 10 || pageSize > 1000) return void(c.error("页面最大显示行数超出限制"));
    if (rows > kMaxSettingRows) return void(c.error("设置行数超出限制"));
    auto& db = c.db();
    // This status 0 accepts the header and asks for the first row; each accepted row then gets its
    // own 0.
    if (!c.replyStatus(0)) return;
    std::vector<Setting> settings;
    for (uint32_t i = 0; i < rows; ++i) {
        net::ViewColumnSetting s;
        // A short read ends the handler before the transaction, so nothing is written.
        if (!c.readRaw(&s, sizeof s)) return;
        Setting checked;
        std::string problem = checkSetting(db, v->type, s, checked);
        // The client stops sending at the first -1, so the loop stops with it.
        if (!problem.empty()) return void(c.error(problem));
        settings.push_back(std::move(checked));
        if (!c.replyStatus(0)) return;
    }
    // The page size and every field row are written in one transaction and committed together.
    store::Transaction t(db);
    db.run("UPDATE view_types SET PageSize=? WHERE ViewType=?", pageSize, v->type);
    auto st = db.prepare("UPDATE view_fields SET Show=?, Descending=?, Width=?, Align=?, Ord=?, Decimals=?, "
                         "Rounding=?, Caption=CASE WHEN ?='' THEN Caption ELSE ? END WHERE Vf_Id=?");
    for (const auto& s : settings) applySetting(*st, s);
    // The statement is reset before the commit so it holds no pending step when the transaction
    // ends.
    st.reset();
    t.commit();
    c.replyStatus(0, "视图设置已保存");
}

void filterSettings(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    // Every attribute of this view, shown or hidden, keyed by Fa_Id, with Shown sent as "1" or
    // "0".
    auto st = c.db().prepare("SELECT Fa_Id, DisplayName, DataType, Ord, Shown FROM filter_attributes WHERE ViewType=? "
                             "ORDER BY Ord, Fa_Id");
    st->args(v->type);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(3), st->i32(4) ? "1" : "0"})) return;
    w.finish();
}

void setFilterAttribute(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v) return;
    // The action code comes in text1, the order in text2 and the attribute id in status.
    std::string code = c.req.text1Str(), orderText = c.req.text2Str();
    // The attribute must belong to the view; the updates below then key by Fa_Id alone.
    auto exists = c.db().scalarInt("SELECT 1 FROM filter_attributes WHERE Fa_Id=? AND ViewType=?", c.req.status, v->type);
    if (!exists) return void(c.error("筛选属性 " + std::to_string(c.req.status) + " 不属于此视图"));
    std::optional<int> order;
    if (!orderText.empty()) {
        // The page lets five characters through, one more than the setting rows' fields hold.
        if (orderText.size() > 5 || orderText.find_first_not_of("0123456789") != std::string::npos)
            return void(c.error("排序必须是不超过5位的数字"));
        // Five digits at most, so the order is at most 99999.
        order = std::atoi(orderText.c_str());
    }
    if (code == "1" || code == "2") {
        // An empty order binds NULL, and COALESCE keeps the stored Ord; for example code "2" with
        // no order hides the attribute without moving it.
        c.db().run("UPDATE filter_attributes SET Shown=?, Ord=COALESCE(?, Ord) WHERE Fa_Id=?", code == "1" ? 1 : 0,
                   order ? store::Value(static_cast<int64_t>(*order)) : store::Value(), c.req.status);
    } else if (code == "3") {
        // Code 3 only reorders, so it needs an order.
        if (!order) return void(c.error("排序不能为空"));
        c.db().run("UPDATE filter_attributes SET Ord=? WHERE Fa_Id=?", *order, c.req.status);
    } else {
        return void(c.error("未知的设置代码 \"" + code + "\""));
    }
    c.replyStatus(0, "成功");
}

void extendedFields(Ctx& c) {
    auto v = requireView(c, c.req.status);
    if (!v || !needRight(c, v->type, 4)) return;
    // The inner join on ExtFieldId drops the view's own fields, so only extensions are listed,
    // each keyed by its source id.
    auto st = c.db().prepare("SELECT x.Src_Id, x.Xf_Id, f.Caption, s.Src_Name FROM view_fields f "
                             "JOIN ext_fields x ON x.Xf_Id=f.ExtFieldId JOIN ext_sources s ON s.Src_Id=x.Src_Id "
                             "WHERE f.ViewType=? ORDER BY f.Ord, f.Vf_Id");
    st->args(v->type);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(3)})) return;
    w.finish();
}

void extensionSources(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v) return;
    // A view without employee data binds 0 and gets only sources with NeedsEmployee 0; a view with
    // it binds 1 and gets those with 0 or 1.
    auto st = c.db().prepare("SELECT Src_Id, Src_Name FROM ext_sources WHERE NeedsEmployee<=? ORDER BY Src_Id");
    st->args(v->hasEmployee ? 1 : 0);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1)})) return;
    w.finish();
}

void extensibleFields(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v) return;
    auto st = c.db().prepare("SELECT x.Xf_Id, x.Caption FROM ext_fields x JOIN ext_sources s ON s.Src_Id=x.Src_Id "
                             "WHERE x.Src_Id=? AND s.NeedsEmployee<=? ORDER BY x.Xf_Id");
    // The source id comes in status; the employee filter matches extensionSources.
    st->args(c.req.status, v->hasEmployee ? 1 : 0);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1)})) return;
    w.finish();
}

// 0 added, 1 already in the view.
void addExtension(Ctx& c) {
    if (!needAdmin(c)) return;
    // The view number comes in text1, the source in text2 and the extension field id in status.
    auto v = requireView(c, std::atoi(c.req.text1Str().c_str()));
    if (!v) return;
    int source = std::atoi(c.req.text2Str().c_str());
    auto& db = c.db();
    auto st = db.prepare("SELECT x.Field, x.Caption, x.Expr, x.DataType, s.NeedsEmployee FROM ext_fields x "
                         "JOIN ext_sources s ON s.Src_Id=x.Src_Id WHERE x.Xf_Id=? AND x.Src_Id=?");
    st->args(c.req.status, source);
    // The field must belong to the chosen source; a mismatched pair is refused.
    if (!st->step()) return void(c.error("扩展字段 " + std::to_string(c.req.status) + " 不属于所选扩展源"));
    if (st->i32(4) && !v->hasEmployee) return void(c.error("此视图没有员工信息,不能扩展该字段"));
    std::string field = st->text(0);
    // A field already present in the view by Field answers status 1 and inserts nothing.
    if (db.scalarInt("SELECT 1 FROM view_fields WHERE ViewType=? AND Field=?", v->type, field))
        return void(c.replyStatus(1, "字段已存在"));
    std::string expr = st->text(2);
    // The alias is the text before the first dot unless the expression starts with '('; "s.Salary"
    // gives "s", while "(a.x+b.y)" and "Total" give "".
    std::string alias = expr.find('.') != std::string::npos && expr[0] != '(' ? expr.substr(0, expr.find('.')) : "";
    // The new field goes after the existing ones: a highest Ord of 40 gives 50, and a view with no
    // fields gives 10.
    int order = static_cast<int>(db.scalarInt("SELECT COALESCE(MAX(Ord),0)+10 FROM view_fields WHERE ViewType=?", v->type).value_or(10));
    // The field is inserted shown, left-aligned, 100 wide, with ExtFieldId linking it back so
    // removeExtension can find it.
    db.run("INSERT INTO view_fields(ViewType, Field, Alias, Caption, Expr, DataType, Show, Align, Ord, Width, ExtFieldId) "
           "VALUES(?, ?, ?, ?, ?, ?, 1, 0, ?, 100, ?)",
           v->type, field, alias, st->text(1), expr, st->text(3), order, c.req.status);
    c.replyStatus(0, "成功");
}

void removeExtension(Ctx& c) {
    if (!needAdmin(c)) return;
    auto v = requireView(c, std::atoi(c.req.text2Str().c_str()));
    if (!v) return;
    // Here the view number comes in text2 and the extension field id in status; no deleted row
    // means it was never extended to this view.
    int n = c.db().run("DELETE FROM view_fields WHERE ViewType=? AND ExtFieldId=?", v->type, c.req.status);
    if (n == 0) return void(c.error("字段 " + std::to_string(c.req.status) + " 没有扩展到此视图"));
    c.replyStatus(0, "已删除");
}

void modules(Ctx& c) {
    // The module list is not tied to a view and checks no view right.
    auto st = c.db().prepare("SELECT Mod_Id, Mod_Name FROM modules ORDER BY Mod_Order, Mod_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1)})) return;
    w.finish();
}

void registerViewSettings(Dispatch& d) {
    d.on(0x09, 0x05, viewInfo);
    d.on(0x09, 0x04, viewColumnSettings);
    // length is the number of rows that follow as bare blocks.
    d.on(0x09, 0x03, saveColumnSettings, Needs::login, Framing::raw);
    d.on(0x09, 0x06, filterSettings);
    // This handler calls no needAdmin itself; the admin requirement is stated at dispatch instead.
    d.on(0x09, 0x07, setFilterAttribute, Needs::admin);
    d.on(0x18, 0x06, extendedFields);
    d.on(0x18, 0x05, extensionSources);
    d.on(0x18, 0x07, extensibleFields);
    d.on(0x18, 0x01, addExtension);
    d.on(0x18, 0x02, removeExtension);
    d.on(0x05, 0x1A, modules);
}

Registrar reg(registerViewSettings);

} // namespace
} // namespace virud
