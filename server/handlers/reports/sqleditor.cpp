// The SQL editor of the super administrator: it reads and writes the definitions of views and
// of our routines (stored SELECT texts that stand for procedures and functions), and runs plain
// SELECTs. Nothing else runs, and no text reaches the credential tables.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "net/gbk.h"
#include "server/handlers/reports/report_source.h"
#include "server/session.h"

namespace virud {
namespace {

using namespace reports;

// Looks the name up first as a view and then as a routine, so a routine's text replaces a view's
// when both exist. A name that is not a plain identifier or is hidden yields no text and gets the
// not-found error. The text is converted to GBK and sent in pieces.
void objectText(Ctx& c) {
    const std::string name = c.text;
    auto& db = c.db();
    std::string text;
    if (plainIdentifier(name) && !hiddenObject(name)) {
        if (auto v = db.scalarText("SELECT sql FROM sqlite_master WHERE type='view' AND name=?", name)) text = *v;
        auto st = db.prepare("SELECT Rt_Kind, Rt_Sql FROM report_routines WHERE Rt_Name=?");
        st->args(name);
        if (st->step())
            text = std::string(st->text(0) == "procedure" ? "CREATE PROCEDURE " : "CREATE FUNCTION ") + name + " AS\n" +
                   st->text(1);
    }
    if (text.empty()) return void(c.error("没有找到该过程或函数"));
    // Sent as one text per packet piece: the editor appends the payloads.
    net::NetPacket p;
    const std::string g = net::toGbk(text);
    for (size_t at = 0; at < g.size();) {
        // Each piece holds at most kMaxBlock - 1 bytes, so with its added NUL it fits one block.
        // For example, a text of 2*(kMaxBlock-1)+5 bytes goes out as three pieces, and only the
        // third has status 1.
        const size_t n = std::min<size_t>(net::kMaxBlock - 1, g.size() - at);
        std::string piece = g.substr(at, n);
        piece += '\0';
        at += n;
        p.status = at >= g.size() ? 1 : 0;
        // The chain stays open while more pieces follow. A failed send ends the handler without
        // sending the remaining pieces.
        c.setChainOpen(p.status != 1);
        if (!sendPayload(c, p, piece)) return;
    }
}

void runText(Ctx& c) {
    if (c.text.size() > kMaxSqlText) return void(c.error("语句太长"));
    std::string text;
    if (!singleStatement(c.text, text)) return void(c.error("一次只能执行一条语句"));
    auto& db = c.db();
    // A parsed definition is stored as a view or routine. Any other single statement is treated as
    // a query: it is run and its rows are only counted.
    if (Definition d; parseDefinition(text, d)) {
        const std::string &kind = d.kind, &name = d.name, &body = d.body;
        if (hiddenObject(name)) return void(c.error("不允许使用该名称"));
        std::string why;
        // The body must pass the same SELECT check as plain queries before anything is stored.
        if (!checkSelect(db, body, why)) return void(c.error(why));
        if (kind == "view") {
            // A view may not share a name with a table, index or routine, but an existing view of
            // that name is replaced.
            if (db.scalarInt("SELECT 1 FROM sqlite_master WHERE type<>'view' AND name=?", name) ||
                db.scalarInt("SELECT 1 FROM report_routines WHERE Rt_Name=?", name))
                return void(c.error("已有同名的表或过程"));
            if (!parameterNames(body).empty()) return void(c.error("视图不能带参数"));
            // Dropping and recreating the view happen in one transaction, so a failed CREATE does
            // not leave the old view deleted.
            store::Transaction t(db);
            db.exec("DROP VIEW IF EXISTS " + quoteIdentifier(name));
            auto st = db.prepare("CREATE VIEW " + quoteIdentifier(name) + " AS " + body);
            st->step();
            t.commit();
            return void(c.ok("视图已保存"));
        }
        // Any sqlite_master object blocks a routine name, views included. Any kind other than
        // function is stored as a procedure.
        if (db.scalarInt("SELECT 1 FROM sqlite_master WHERE name=?", name)) return void(c.error("已有同名的表或视图"));
        const std::string k = kind == "function" ? "function" : "procedure";
        store::Transaction t(db);
        db.run("INSERT INTO report_routines(Rt_Name, Rt_Kind, Rt_Sql) VALUES(?, ?, ?) ON CONFLICT(Rt_Name) DO UPDATE "
               "SET Rt_Kind=excluded.Rt_Kind, Rt_Sql=excluded.Rt_Sql",
               name, k, body);
        // The upsert just above guarantees the row exists, so the optional is dereferenced
        // directly.
        const int64_t rt = *db.scalarInt("SELECT Rt_Id FROM report_routines WHERE Rt_Name=?", name);
        const auto params = parameterNames(body);
        // Parameters keep their descriptions across edits; ones no longer used go.
        db.run("UPDATE report_routine_params SET Prm_Order=-1 WHERE Rt_Id=?", rt);
        int ord = 0;
        for (const std::string& p : params)
            db.run("INSERT INTO report_routine_params(Rt_Id, Prm_Name, Prm_Desc, Prm_Order) VALUES(?, ?, ?, ?) "
                   "ON CONFLICT(Rt_Id, Prm_Name) DO UPDATE SET Prm_Order=excluded.Prm_Order",
                   rt, p, p.substr(1), ord++);
        db.run("DELETE FROM report_routine_params WHERE Rt_Id=? AND Prm_Order<0", rt);
        t.commit();
        return void(c.ok(k == "function" ? "函数已保存" : "过程已保存"));
    }
    if (!parameterNames(text).empty()) return void(c.error("查询不能带参数"));
    UserQuery q(c);
    std::string why;
    int64_t rows = 0;
    try {
        // If the time limit has already stopped the query, the refusal message replaces the
        // check's reason.
        if (!checkSelect(db, text, why)) return void(c.error(q.stopped() ? q.refusal(store::DbError(""), why) : why));
        std::unique_ptr<store::Statement> st;
        {
            Guarded g(db);
            st = db.prepare(text);
        }
        // Nothing is sent, so only the time limit applies to the rows.
        while (st->step() && !q.stopped()) ++rows;
    } catch (const store::DbError& e) {
        return void(c.error(q.refusal(e, "语句执行失败")));
    }
    // A query stopped by the limit is refused even though some rows were counted.
    if (q.stopped()) return void(c.error(q.refusal(store::DbError(""), "")));
    c.ok("查询成功, 共" + std::to_string(rows) + "行");
}

void editableObjects(Ctx& c) {
    ChainWriter w(c);
    // A routine shows its description, or its kind when the description is empty. Views are added,
    // and all rows are sorted by name.
    auto st = c.db().prepare("SELECT Rt_Name, CASE WHEN Rt_Desc<>'' THEN Rt_Desc WHEN Rt_Kind='procedure' THEN '过程' "
                             "ELSE '函数' END FROM report_routines UNION ALL "
                             "SELECT name, '视图' FROM sqlite_master WHERE type='view' ORDER BY 1");
    while (st->step()) {
        if (hiddenObject(st->text(0))) continue;
        // A failed add ends the handler without finishing the chain.
        if (!w.add({st->text(0), st->text(1)})) return;
    }
    w.finish();
}

void objectNames(Ctx& c) {
    ChainWriter w(c);
    // UNION merges duplicate names, and hidden names are skipped.
    auto st = c.db().prepare("SELECT name FROM sqlite_master WHERE type IN ('table','view') UNION "
                             "SELECT Rt_Name FROM report_routines ORDER BY 1");
    while (st->step()) {
        if (hiddenObject(st->text(0))) continue;
        if (!w.add({st->text(0)})) return;
    }
    w.finish();
}

void registerSqlEditor(Dispatch& d) {
    d.on(0x23, 0x04, objectText, Needs::super);
    d.on(0x23, 0x06, runText, Needs::super);
    d.on(0x23, 0x07, editableObjects, Needs::super);
    d.on(0x23, 0x08, objectNames, Needs::super);
    // Only the run handler is marked as a user query.
    d.markUserQuery(0x23, 0x06);
}

Registrar reg(registerSqlEditor);

} // namespace
} // namespace virud
