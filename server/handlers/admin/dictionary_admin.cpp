// The dictionary page: indexes and their items, as administrators maintain them. Items and
// indexes delivered with the system keep their names (forms find them by them) and stay.
//
// Replies: -2 means "that name exists" to the client, so every other refusal is -1 with a text.
#include "net/gbk.h"
#include "server/session.h"

namespace virud {
namespace {

constexpr size_t kIndexNameBytes = 40;  // names are shorter than this many GBK bytes
constexpr size_t kDetailNameBytes = 50;

// The name in the payload field. length is not a payload size for these requests.
std::optional<std::string> nameOf(Ctx& c, size_t limit) {
    std::string raw(c.req.payload, strnlen(c.req.payload, sizeof c.req.payload));
    auto utf8 = net::fromGbk(raw);
    if (!utf8) {
        c.error("名称含有无效字符");
        return std::nullopt;
    }
    std::string name = *utf8;
    const auto b = name.find_first_not_of(" \t\r\n"), e = name.find_last_not_of(" \t\r\n");
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    if (name.empty()) {
        c.error("名称不能为空");
        return std::nullopt;
    }
    if (net::gbkLength(name) >= limit) {
        c.error("名称长度超长");
        return std::nullopt;
    }
    return name;
}

bool mayEdit(Ctx& c) {
    if (c.level() >= 1) return true;
    c.error("字典管理需要管理员 或 超级管理员权限");
    return false;
}

void listIndexes(Ctx& c) {
    auto st = c.db().prepare("SELECT Dic_Name, Dic_Id FROM dict_index ORDER BY Dic_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1)})) return;
    w.finish();
}

void listDetails(Ctx& c) {
    auto st = c.db().prepare(
        "SELECT Dit_Id, Dit_Name, Dic_Id, Dit_Order, Dit_System FROM dict_items WHERE Dic_Id=? ORDER BY Dit_Order, Dit_Id");
    st->args(c.req.status);
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(0), st->text(3), st->i32(4) ? "是" : ""})) return;
    w.finish();
}

void addIndex(Ctx& c) {
    if (!mayEdit(c)) return;
    auto name = nameOf(c, kIndexNameBytes);
    if (!name) return;
    auto& db = c.db();
    store::Transaction t(db);
    if (db.scalarInt("SELECT 1 FROM dict_index WHERE Dic_Name=? OR Dic_Key=?", *name, *name))
        return void(c.refuse("索引名已经存在"));
    db.run("INSERT INTO dict_index(Dic_Name) VALUES(?)", *name);
    const int64_t id = db.lastInsertId();
    t.commit();
    c.replyStatus(static_cast<int32_t>(id));
}

void renameIndex(Ctx& c) {
    if (!mayEdit(c)) return;
    auto name = nameOf(c, kIndexNameBytes);
    if (!name) return;
    auto& db = c.db();
    auto system = db.scalarInt("SELECT Dic_System FROM dict_index WHERE Dic_Id=?", c.req.status);
    if (!system) return void(c.error("索引不存在"));
    if (*system) return void(c.error("不允许修改系统内定内容"));
    if (db.scalarInt("SELECT 1 FROM dict_index WHERE (Dic_Name=? OR Dic_Key=?) AND Dic_Id<>?", *name, *name, c.req.status))
        return void(c.refuse("索引名已经存在"));
    db.run("UPDATE dict_index SET Dic_Name=? WHERE Dic_Id=?", *name, c.req.status);
    c.replyStatus(0);
}

void deleteIndex(Ctx& c) {
    if (!mayEdit(c)) return;
    auto system = c.db().scalarInt("SELECT Dic_System FROM dict_index WHERE Dic_Id=?", c.req.status);
    if (!system) return void(c.error("索引不存在"));
    if (*system) return void(c.error("不允许删除系统内定项"));
    c.db().run("DELETE FROM dict_index WHERE Dic_Id=?", c.req.status);
    c.replyStatus(0);
}

void addDetail(Ctx& c) {
    if (!mayEdit(c)) return;
    auto name = nameOf(c, kDetailNameBytes);
    if (!name) return;
    // The sort number travels in length; it is kept to what the modify request can carry, so
    // an item never holds a number its next change would silently cut.
    if (c.req.length > 65535) return void(c.refuse("排序号须是 0 到 65535 之间的整数"));
    const int32_t sort = static_cast<int32_t>(c.req.length);
    auto& db = c.db();
    store::Transaction t(db);
    if (!db.scalarInt("SELECT 1 FROM dict_index WHERE Dic_Id=?", c.req.status)) return void(c.error("索引不存在"));
    if (db.scalarInt("SELECT 1 FROM dict_items WHERE Dic_Id=? AND Dit_Name=?", c.req.status, *name))
        return void(c.refuse("明细项已经存在"));
    db.run("INSERT INTO dict_items(Dic_Id, Dit_Name, Dit_Order) VALUES(?, ?, ?)", c.req.status, *name, sort);
    const int64_t id = db.lastInsertId();
    t.commit();
    c.replyStatus(static_cast<int32_t>(id));
}

void modifyDetail(Ctx& c) {
    if (!mayEdit(c)) return;
    auto& db = c.db();
    auto st = db.prepare("SELECT Dic_Id, Dit_System FROM dict_items WHERE Dit_Id=?");
    st->args(c.req.status);
    if (!st->step()) return void(c.error("明细项不存在"));
    const int64_t index = st->i64(0);
    const bool system = st->i32(1) != 0;
    const int sort = c.req.selector; // 16 bits on this request
    if (system) {
        // Forms know a system item by its name: only its place in the list may change.
        db.run("UPDATE dict_items SET Dit_Order=? WHERE Dit_Id=?", sort, c.req.status);
        return void(c.replyStatus(0));
    }
    auto name = nameOf(c, kDetailNameBytes);
    if (!name) return;
    if (db.scalarInt("SELECT 1 FROM dict_items WHERE Dic_Id=? AND Dit_Name=? AND Dit_Id<>?", index, *name, c.req.status))
        return void(c.refuse("明细项已经存在"));
    db.run("UPDATE dict_items SET Dit_Name=?, Dit_Order=? WHERE Dit_Id=?", *name, sort, c.req.status);
    c.replyStatus(0);
}

void deleteDetail(Ctx& c) {
    if (!mayEdit(c)) return;
    auto system = c.db().scalarInt("SELECT Dit_System FROM dict_items WHERE Dit_Id=?", c.req.status);
    if (!system) return void(c.error("明细项不存在"));
    if (*system) return void(c.error("不允许删除系统内定项"));
    c.db().run("DELETE FROM dict_items WHERE Dit_Id=?", c.req.status);
    c.replyStatus(0);
}

void registerDictionaryAdmin(Dispatch& d) {
    d.on(0x0F, 0x05, listIndexes);
    d.on(0x0F, 0x06, listDetails);
    // The names travel in the payload field whatever length says; 0x08 puts the sort number there.
    d.on(0x0F, 0x07, addIndex, Needs::login, Framing::raw);
    d.on(0x0F, 0x08, addDetail, Needs::login, Framing::raw);
    d.on(0x0F, 0x09, renameIndex, Needs::login, Framing::raw);
    d.on(0x0F, 0x0A, modifyDetail, Needs::login, Framing::raw);
    d.on(0x0F, 0x0B, deleteIndex, Needs::login, Framing::raw);
    d.on(0x0F, 0x0C, deleteDetail, Needs::login, Framing::raw);
}

Registrar reg(registerDictionaryAdmin);

} // namespace
} // namespace virud
