// Batch writes and record fetches by view type. The block that follows a write is sized by the
// view type, so even a write the server refuses is read to its end and the stream stays in step.
#include "server/handlers/views/recordforms.h"

#include <map>

#include "net/records/personnel.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/idlist.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

std::map<int, RecordForm>& forms() {
    static std::map<int, RecordForm> m;
    return m;
}

size_t blockOf(const net::NetPacket& p) {
    long n = net::batchBlockSize(p.selector);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool replyOne(Ctx& c, int32_t status, const std::string& text) {
    net::NetPacket p;
    p.status = status;
    p.setPayloadText(text);
    return c.reply(p);
}

void batchWrite(Ctx& c, bool modify) {
    const long size = net::batchBlockSize(c.req.selector);
    // The dormitory page writes move-ins under 0xFFFF; they are the move-in view's records.
    const int type = c.req.selector == 0xFFFF ? 77 : c.req.selector;
    if (size < 0) {
        // Nothing says how long the record behind this packet is: the stream cannot be
        // followed any further.
        c.error("不支持的记录类型 " + std::to_string(c.req.selector));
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
    const DepartmentScope scope = departmentScope(c);
    // The id list ends at the first line feed; what follows belongs to the form (the absence
    // form's shift pairs).
    for (const auto& item : splitIds(c.text.substr(0, c.text.find('\n')))) {
        auto id = parseId(item);
        SaveOutcome out{-2, "无效的编号 \"" + item + "\""};
        if (id && *id <= INT32_MAX) {
            try {
                store::Transaction t(db);
                // Records and employees outside the user's departments do not exist for them.
                if (modify && (!db.scalarInt("SELECT 1 FROM " + v->table + " WHERE " + v->keyColumn + "=?", *id) ||
                               !recordInScope(c, *v, *id)))
                    out = {-2, "记录 " + item + " 不存在"};
                else if (!modify && !scope.reachesEmployee(db, *id))
                    out = {-2, "员工 " + item + " 不在您可管理的部门"};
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

void fetchRecord(Ctx& c) {
    const int type = c.req.selector;
    auto it = forms().find(type);
    if (it == forms().end() || !it->second.fetch) return void(c.error("该类记录不能在此读取"));
    auto v = requireView(c, type);
    if (!v || !needRight(c, type, 4)) return;
    std::string block, why;
    if (c.req.status == 0 && it->second.defaults) {
        if (!needRight(c, type, 1)) return;
        block = it->second.defaults(c);
        net::NetPacket p;
        p.status = 0;
        p.length = static_cast<uint32_t>(block.size());
        if (c.reply(p)) c.sendRaw(block.data(), block.size());
        return;
    }
    if (!recordInScope(c, *v, c.req.status)) return void(c.error("记录 " + std::to_string(c.req.status) + " 不存在"));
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

void registerRecordForm(int viewType, RecordForm form) { forms()[viewType] = std::move(form); }

} // namespace virud
