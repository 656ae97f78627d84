// Batch writes and record fetches by view type. The block that follows a write is sized by the
// view type, so even a write the server refuses is read to its end and the stream stays in step.
#include "server/handlers/recordforms.h"

#include <cstdio>
#include <map>

#include "server/handlers/idtext.h"
#include "server/handlers/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

// A function-local static, so a registerRecordForm call made during another file's static
// initialization finds the map already built, whatever order the files start in.
std::map<int, RecordForm>& forms() {
    static std::map<int, RecordForm> m;
    return m;
}

// Gives the trailer length of a batch-write packet from its view type; an unknown type (-1) gives
// 0.
size_t blockOf(const net::NetPacket& p) {
    long n = batchRecordSize(p.selector);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool replyOne(Ctx& c, int32_t status, const std::string& text) {
    net::NetPacket p;
    p.status = status;
    p.setPayloadText(text);
    return c.reply(p);
}

// Answers once for each item split from the text's first line, in order. A refused or failed id
// answers with a negative status, and the remaining ids still run.
void batchWrite(Ctx& c, bool modify) {
    const int type = c.req.selector;
    const long size = batchRecordSize(type);
    if (size < 0) {
        // Nothing says how long the record behind this packet is: the stream cannot be
        // followed any further.
        c.error("不支持的记录类型 " + std::to_string(type));
        c.session().conn().close();
        return;
    }
    std::string block(static_cast<size_t>(size), '\0');
    if (size > 0 && !c.readRaw(block.data(), block.size())) return;
    auto it = forms().find(type);
    if (it == forms().end()) return void(c.error("该类记录不能在此保存"));
    auto v = requireView(c, type);
    if (!v || !needRight(c, type, modify ? 3 : 1)) return;
    auto& db = c.db();
    for (const auto& item : splitIdText(c.text.substr(0, c.text.find('\n')))) {
        auto id = parseIdText(item);
        // Stays as the answer when parsing gives no id or the id is above INT32_MAX.
        SaveOutcome out{-2, "无效的编号 \"" + item + "\""};
        if (id && *id <= INT32_MAX) {
            try {
                // Each id has its own transaction, and the save is committed only when its status
                // is 0 or more. So one refused id leaves the writes of the others standing.
                store::Transaction t(db);
                // A modify needs the row to exist in the view's table and to have no audit entry;
                // an add goes straight to the form's save.
                if (modify && !db.scalarInt("SELECT 1 FROM " + v->table + " WHERE " + v->keyColumn + "=?", *id))
                    out = {-2, "记录 " + item + " 不存在"};
                else if (modify && db.scalarInt("SELECT 1 FROM record_audits WHERE ViewType=? AND RecId=?", type, *id))
                    out = {-3, "记录 " + item + " 已审核,不能修改"};
                else
                    out = it->second.save(c, *id, modify, block);
                if (out.status >= 0) t.commit();
            } catch (const store::DbError& e) {
                std::fprintf(stderr, "virud: batch write of type %d, id %s: %s\n", type, item.c_str(), e.what());
                out = {-4, "编号 " + item + " 保存失败"};
            }
        }
        if (!replyOne(c, out.status, out.text)) return;
    }
}

void addRecords(Ctx& c) { batchWrite(c, false); }
void modifyRecords(Ctx& c) { batchWrite(c, true); }

// The request's status is handed to the form's fetch. The reply header carries the block's length,
// and the raw block follows only if the header went out.
void fetchRecord(Ctx& c) {
    c.setBlockReply();
    const int type = c.req.selector;
    auto it = forms().find(type);
    if (it == forms().end() || !it->second.fetch) return void(c.error("该类记录不能在此读取"));
    auto v = requireView(c, type);
    if (!v || !needRight(c, type, 4)) return;
    std::string block, why;
    if (!it->second.fetch(c, c.req.status, block, why)) return void(c.error(why));
    net::NetPacket p;
    p.status = 0;
    p.length = static_cast<uint32_t>(block.size());
    if (c.reply(p)) c.sendRaw(block.data(), block.size());
}

void registerRecordForms(Dispatch& d) {
    d.on(0x30, 0x01, addRecords);
    d.on(0x30, 0x03, modifyRecords);
    d.trailer(0x30, 0x01, blockOf);
    d.trailer(0x30, 0x03, blockOf);
    d.on(0x31, 0x00, fetchRecord);
}

Registrar reg(registerRecordForms);

} // namespace

// A later registration for the same view type replaces the earlier one.
void registerRecordForm(int viewType, RecordForm form) { forms()[viewType] = std::move(form); }

// Record length that follows a batch write of each view type. 0 means nothing follows, and -1
// marks an unknown type, which batchWrite answers by closing the connection.
long batchRecordSize(int viewType) {
    switch (viewType) {
    case 83: return 312;  // contract
    case 82: return 416;  // personnel change
    case 11: return 648;  // resignation
    case 9: return 132;   // schedule
    case 31: case 32: case 33: case 36: return 328; // absences
    case 73: return 336;  // salary adjustment
    case 71: return 360;  // piece-rate
    case 70: return 312;  // welfare
    case 77: case 0xFFFF: return 0; // move-in sends no record
    default: return -1;
    }
}

} // namespace virud
