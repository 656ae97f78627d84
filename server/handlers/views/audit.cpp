// Audit steps of records: each view type has its number of steps, taken in order and undone
// in reverse order. Only a reply of 0 counts as done on the client.
#include "net/gbk.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"
#include "server/store/history.h"

namespace virud {
namespace {

bool recordExists(store::Database& db, const ViewDef& v, int id) {
    return db.scalarInt("SELECT 1 FROM " + v.table + " WHERE " + v.keyColumn + "=?", id).has_value();
}

bool stepDone(store::Database& db, int type, int id, int step) {
    return db.scalarInt("SELECT 1 FROM record_audits WHERE ViewType=? AND RecId=? AND Step=?", type, id, step)
        .has_value();
}

// Common checks; answers and returns nullopt when the request cannot go on.
std::optional<ViewDef> auditTarget(Ctx& c, int& step) {
    auto v = requireView(c, c.req.selector);
    if (!v) return std::nullopt;
    step = static_cast<int>(c.req.length); // the audit level travels in length
    if (step < 1 || step > 6 || step > v->auditSteps) {
        c.refuse("审核等级不在系统设定范围内");
        return std::nullopt;
    }
    if (!c.requireRight(v->type, 9 + step)) return std::nullopt;
    if (!recordExists(c.db(), *v, c.req.status) || !recordInScope(c, *v, c.req.status)) {
        c.refuse("记录 " + std::to_string(c.req.status) + " 不存在");
        return std::nullopt;
    }
    return v;
}

void audit(Ctx& c) {
    int step = 0;
    auto v = auditTarget(c, step);
    if (!v) return;
    int id = c.req.status;
    auto& db = c.db();
    store::Transaction t(db);
    if (stepDone(db, v->type, id, step)) return void(c.refuse("记录 " + std::to_string(id) + " 已审核"));
    if (step > 1 && !stepDone(db, v->type, id, step - 1))
        return void(c.refuse("记录 " + std::to_string(id) + " 第" + std::to_string(step - 1) + "级未审核"));
    auto name = db.scalarText("SELECT name FROM users WHERE id=?", c.userId()).value_or("?");
    db.run("INSERT INTO record_audits(ViewType, RecId, Step, UserId, UserName, AuditedAt) "
           "VALUES(?, ?, ?, ?, ?, strftime('%Y-%m-%d %H:%M', 'now', 'localtime'))",
           v->type, id, step, c.userId(), name);
    store::recordHistory(db, v->table, std::to_string(id), "audit", {{"审核级别", std::to_string(step)}});
    t.commit();
    c.replyStatus(0, "记录 " + std::to_string(id) + " 第" + std::to_string(step) + "级审核完成");
}

void unaudit(Ctx& c) {
    int step = 0;
    auto v = auditTarget(c, step);
    if (!v) return;
    int id = c.req.status;
    auto& db = c.db();
    store::Transaction t(db);
    if (!stepDone(db, v->type, id, step))
        return void(c.refuse("记录 " + std::to_string(id) + " 第" + std::to_string(step) + "级未审核"));
    if (stepDone(db, v->type, id, step + 1))
        return void(c.refuse("记录 " + std::to_string(id) + " 第" + std::to_string(step + 1) + "级已审核,不能撤消"));
    db.run("DELETE FROM record_audits WHERE ViewType=? AND RecId=? AND Step=?", v->type, id, step);
    store::recordHistory(db, v->table, std::to_string(id), "undo audit", {{"审核级别", std::to_string(step)}});
    t.commit();
    c.replyStatus(0, "记录 " + std::to_string(id) + " 第" + std::to_string(step) + "级审核已撤消");
}

// The number of steps, then one string per step: who and when for a done step (always longer
// than one character), "0" for an open one.
void auditState(Ctx& c) {
    auto v = requireView(c, c.req.selector);
    if (!v || !needRight(c, v->type, 4)) return;
    int id = c.req.status;
    if (v->auditSteps > 0 && (!recordExists(c.db(), *v, id) || !recordInScope(c, *v, id))) return void(c.error("记录 " + std::to_string(id) + " 不存在"));
    std::vector<std::string> texts(v->auditSteps, "0");
    auto st = c.db().prepare("SELECT Step, UserName, AuditedAt FROM record_audits WHERE ViewType=? AND RecId=?");
    st->args(v->type, id);
    while (st->step()) {
        int s = st->i32(0);
        if (s < 1 || s > v->auditSteps) continue;
        std::string who = net::toGbk(st->text(1));
        if (who.size() > 12) who.resize(12); // the whole answer must stay inside one packet
        texts[s - 1] = net::fromGbkLossy(who) + " " + st->text(2);
    }
    std::string wire = std::to_string(v->auditSteps);
    wire.push_back('\0');
    for (const auto& t : texts) {
        wire += net::toGbk(t);
        wire.push_back('\0');
    }
    net::NetPacket p;
    p.setPayloadBytes(wire.data(), std::min(wire.size(), net::kInlinePayload));
    p.length = static_cast<uint32_t>(std::min(wire.size(), net::kInlinePayload));
    c.reply(p);
}

void registerAudit(Dispatch& d) {
    // length carries the audit level, not a payload size.
    d.on(0x05, 0x08, audit, Needs::login, Framing::raw);
    d.on(0x05, 0x0A, unaudit, Needs::login, Framing::raw);
    d.on(0x05, 0x09, auditState);
}

Registrar reg(registerAudit);

} // namespace
} // namespace virud
