// The record views end to end: the real server on a demo database, driven through the client's
// wire code, checked against the database file itself.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>

#include "support/server_db.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/viewcolumnsetting.h"
#include "net/rowstream.h"
#include "server/store/database.h"
#include "server/client_session.h"

namespace {

using testing_support::ClientSession;
using testing_support::ServerProcess;

// Holds one query reply: the chain status, the rows decoded from its blocks, and the summary. The
// summary is read only after a chain that ended with 1, so on any other status it keeps its
// defaults and callers check the status before the totals.
struct Page {
    int status = 0; // 1 chain ended, -1 server error
    // Starts with zero columns. query sets the real count before any block is decoded, so
    // AppendRows knows how many texts make up one row.
    net::RowVector rows{0};
    net::QuerySummary summary;
};

// Each test starts with a new admin login on the server the base provides and its own handle on
// that server's database file. A test can then check a reply against the tables directly, and also
// change them behind the server (page sizes, a department name). Tests share that database, so
// whatever one test changes is seen by the ones after it.
struct Views : testing_support::SharedServer<Views> {
    ClientSession admin;
    std::unique_ptr<store::Database> db;

    void SetUp() override {
        ASSERT_TRUE(admin.connect(server));
        ASSERT_GT(admin.login("admin", server.adminPassword), 0);
        db = testing_support::openServerDb(server);
    }

    // Sends 0x10/0x01 with the view type in the selector and keeps the title text of the reply.
    // Any result but 1 gives the literal "error", which callers compare against to detect a
    // refusal.
    static std::string columns(ClientSession& s, int type) {
        net::NetPacket p(0x10, 0x01);
        p.selector = static_cast<uint16_t>(type);
        std::string text;
        int r = net::ExchangeRequest("", s.conn, p, [&](std::span<const char> b) {
            // strnlen is bounded by the block size, so a block without a terminating zero is not
            // read past its end. Any text after the first zero byte is dropped before the GBK
            // conversion.
            text = net::fromGbkLossy(std::string_view(b.data(), strnlen(b.data(), b.size())));
        }, net::ChainMode::AlwaysBlock);
        return r == 1 ? text : "error";
    }

    // The page number travels as decimal text in text1 and the condition follows as a separate
    // text through SendWithText. The tests write a condition as two parts split by a newline: the
    // part before it is put on employee columns, the part after on the view's own columns. "\n"
    // alone filters nothing.
    static Page query(ClientSession& s, int type, int page, const std::string& cond, int columnCount) {
        Page out;
        out.rows.columns = columnCount;
        net::NetPacket p(0x10, 0x02);
        p.selector = static_cast<uint16_t>(type);
        p.setText1(std::to_string(page));
        EXPECT_TRUE(net::SendWithText(p, s.conn, cond));
        out.status = net::ReceiveChain("获取报表数据 ", s.conn, p,
                                       [&](std::span<const char> b) { net::AppendRows(b, out.rows, true); });
        if (out.status == 1) {
            EXPECT_TRUE(net::ReadQuerySummary(s.conn, out.summary, "数据更新报告 "));
        }
        return out;
    }
    // Asks for the column count first, so each call costs a column request before the query
    // itself.
    Page query(int type, int page, const std::string& cond) {
        return query(admin, type, page, cond, columnCount(admin, type));
    }
    // Counts the comma-separated titles before the first ';'. For example "A,B,C;x,y" gives 3, and
    // an empty reply gives 0. A refused request returns "error", which has no comma and so counts
    // as one column.
    static int columnCount(ClientSession& s, int type) {
        std::string titles = columns(s, type);
        // Without a ';' find returns npos, and substr(0, npos) keeps the whole text.
        titles = titles.substr(0, titles.find(';'));
        return titles.empty() ? 0 : 1 + static_cast<int>(std::count(titles.begin(), titles.end(), ','));
    }

    // RoundTrip overwrites p with the reply, so callers read the answer's status, length and
    // payload from the returned packet. The audit calls use length to carry the step number.
    static net::NetPacket command(ClientSession& s, uint16_t cls, uint16_t op, uint16_t selector, int32_t status,
                                  uint32_t length = 0) {
        net::NetPacket p(cls, op);
        p.selector = selector;
        p.status = status;
        p.length = length;
        EXPECT_TRUE(net::RoundTrip(s.conn, p));
        return p;
    }

    // One reply per id.
    static std::vector<int> deleteIds(ClientSession& s, int type, const std::string& ids, int expected) {
        net::NetPacket p(0x30, 0x02);
        p.selector = static_cast<uint16_t>(type);
        EXPECT_TRUE(net::SendWithText(p, s.conn, ids));
        std::vector<int> out;
        for (int i = 0; i < expected; ++i) {
            if (!net::RecvPacket(s.conn, p)) break;
            out.push_back(p.status);
            if (p.status == -1) break;
        }
        return out;
    }

    // Returns -1 when the query yields no value. The ASSERT_GT checks after MIN/MAX lookups rely
    // on that to stop a test on an empty table.
    int64_t count(const std::string& sql) { return db->scalarInt(sql).value_or(-1); }
};

// The expected total comes from an independent join on the file. It must match the server's own
// count and paging for a filter on both the employee part and the record part.
TEST_F(Views, FilteredQueryPagesWithTotalsFromTheTable) {
    const std::string cond = "(isnull(EmpName,'') like '%王%' or isnull(EmpName,'') like '%李%')\n"
                             "(isnull(Afl_Days,0)>0) and (Afl_Begin between '2025-03-01' and '2025-12-31')";
    const int64_t expected = count(
        "SELECT COUNT(*) FROM ask_for_leave r JOIN employees e ON e.EmpId=r.EmpId WHERE (e.EmpName LIKE '%王%' OR "
        "e.EmpName LIKE '%李%') AND r.Afl_Days>0 AND r.Afl_Begin BETWEEN '2025-03-01' AND '2025-12-31'");
    ASSERT_GT(expected, 0);

    // A page size small enough that the filtered rows span several pages.
    db->run("UPDATE view_types SET PageSize=10 WHERE ViewType=31");
    Page first = query(31, 1, cond);
    ASSERT_EQ(first.status, 1);
    EXPECT_EQ(first.summary.total, std::to_string(expected));
    EXPECT_EQ(first.summary.pageSize, "10");
    // Rounds up: (expected + 9) / 10, so 23 gives 3 and 20 gives 2.
    const int64_t pages = (expected + 9) / 10;
    EXPECT_EQ(first.summary.pages, std::to_string(pages));
    EXPECT_EQ(first.rows.rows.size(), std::min<size_t>(10, expected));

    // Walking every page returns every matching record once, in key order.
    std::vector<int32_t> seen;
    for (int pg = 1; pg <= pages; ++pg) {
        Page p = query(31, pg, cond);
        ASSERT_EQ(p.status, 1);
        for (auto& [id, texts] : p.rows.rows) seen.push_back(id);
    }
    EXPECT_EQ(static_cast<int64_t>(seen.size()), expected);
    // Because the ids are sorted, an adjacent pair is the only place a duplicate could appear.
    // Together with the size check this proves every record came exactly once.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

    // Past the last page: no rows, the same totals.
    Page beyond = query(31, static_cast<int>(pages) + 1, cond);
    EXPECT_EQ(beyond.status, 1);
    EXPECT_TRUE(beyond.rows.rows.empty());
    EXPECT_EQ(beyond.summary.total, std::to_string(expected));
    // Sets view 31 back to page size 50 for the tests that run after this one on the same
    // database.
    db->run("UPDATE view_types SET PageSize=50 WHERE ViewType=31");
}

// For each view the newest key is looked up on the file and asked for alone. The query must return
// exactly that record, with a total of 1.
TEST_F(Views, RowRefreshByKeyField) {
    struct Case {
        int type;
        std::string table, key;
        bool employeePart;
    };
    const Case cases[] = {{8, "employees", "EmpId", true},
                          {31, "ask_for_leave", "Afl_Id", false},
                          {16, "release_positions", "Rel_LeaId", false},
                          {78, "dorm_putout", "Dpt_DpiId", false}};
    for (const auto& c : cases) {
        int64_t id = count("SELECT MAX(" + c.key + ") FROM " + c.table);
        ASSERT_GT(id, 0) << c.table;
        // Only the employee view puts its key before the newline. For example type 31 with id 57
        // gives "\nAfl_Id=57", while type 8 gives "EmpId=57\n".
        std::string cond = c.employeePart ? c.key + "=" + std::to_string(id) + "\n" : "\n" + c.key + "=" + std::to_string(id);
        Page p = query(c.type, 1, cond);
        ASSERT_EQ(p.status, 1) << c.table;
        ASSERT_EQ(p.rows.rows.size(), 1u) << c.table;
        EXPECT_EQ(p.rows.rows[0].first, id) << c.table;
        EXPECT_EQ(p.summary.total, "1");
        // No text is empty: a refresh copies columns up to the first empty one.
        for (const auto& t : p.rows.rows[0].second) EXPECT_FALSE(t.empty()) << c.table;
    }
    // A record that is gone gives no row and a zero total.
    Page gone = query(31, 1, "\nAfl_Id=999999");
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.rows.rows.empty());
    EXPECT_EQ(gone.summary.total, "0");
}

// Saving settings follows a fixed order. First a 0x09/0x03 header carries the row count in length
// and the page size in text1, and it is answered on its own. Then each ViewColumnSetting goes raw
// and gets one reply. Finally one closing reply follows.
TEST_F(Views, DisplaySettingsChangeColumnsAndPaging) {
    const int type = 33;
    std::string before = columns(admin, type);
    ASSERT_NE(before.find("加班类型"), std::string::npos) << before;

    // Read the grid as the settings page does.
    net::NetPacket p(0x09, 0x04);
    p.status = type;
    // The grid has eleven columns. The loop below uses 0 as the field name, 2 the caption, 3 the
    // shown flag as text, 4 the alignment text, 5 the order, 7 the width and 8 the decimals.
    net::RowVector grid(11);
    ASSERT_EQ(net::ExchangeRequest("", admin.conn, p, [&](auto b) { net::AppendRows(b, grid, true); }), 1);
    ASSERT_GT(grid.rows.size(), 5u);

    // Hide the type, rename the remark, round the day count column away, page size 25.
    net::NetPacket save(0x09, 0x03);
    save.status = type;
    // The loop sends exactly this many rows after the header. The server is told up front how many
    // to wait for.
    save.length = static_cast<uint32_t>(grid.rows.size());
    save.setText1("25");
    ASSERT_TRUE(net::RoundTrip(admin.conn, save));
    ASSERT_EQ(save.status, 0) << save.payloadStr();
    for (auto& [id, t] : grid.rows) {
        net::ViewColumnSetting s;
        s.id = static_cast<uint32_t>(id);
        // Only the Ove_Type row is forced hidden. Every other row keeps the shown state the grid
        // reports, converted from its text to "0" or "1".
        const bool hide = t[0] == "Ove_Type";
        std::strcpy(s.show, hide ? "0" : (t[3] == "是" ? "1" : "0"));
        std::strcpy(s.descending, "0");
        std::strcpy(s.width, t[7].c_str());
        // The two alignment texts map to "1" and "2", and anything else maps to "0".
        std::strcpy(s.align, t[4] == "居中" ? "1" : t[4] == "居右" ? "2" : "0");
        std::strcpy(s.order, t[5].c_str());
        // An empty decimals cell is sent as the text "null". Rounding is always "null", which is
        // how the day count loses its rounding.
        std::strcpy(s.decimals, t[8].empty() ? "null" : t[8].c_str());
        std::strcpy(s.rounding, "null");
        // Copies at most size - 1 bytes into the fixed field, so a long name is cut instead of
        // running past it.
        std::strncpy(s.field, t[0].c_str(), sizeof s.field - 1);
        // The struct carries raw bytes, so the caption is converted to GBK here. Only Ove_Remark
        // gets a new caption, one with an ASCII comma in it.
        std::string caption = net::toGbk(t[0] == "Ove_Remark" ? "说明,备注" : t[2]);
        std::strncpy(s.caption, caption.c_str(), sizeof s.caption - 1);
        ASSERT_TRUE(net::SendAll(admin.conn, &s, sizeof s));
        net::NetPacket r;
        ASSERT_TRUE(net::RecvPacket(admin.conn, r));
        ASSERT_EQ(r.status, 0) << r.payloadStr();
    }
    // The closing reply that follows the last row's reply.
    net::NetPacket last;
    ASSERT_TRUE(net::RecvPacket(admin.conn, last));
    EXPECT_EQ(last.status, 0);

    std::string after = columns(admin, type);
    EXPECT_EQ(after.find("加班类型"), std::string::npos) << after;
    // The comma of the caption would split the title list: it travels as a full-width one.
    EXPECT_NE(after.find("说明，备注"), std::string::npos) << after;
    // "\n" filters nothing, so a full first page of 25 rows also needs at least 25 records in view
    // 33.
    Page page = query(type, 1, "\n");
    EXPECT_EQ(page.summary.pageSize, "25");
    EXPECT_EQ(page.rows.rows.size(), 25u);

    // 0x09/0x05 with the view type in status answers with the page size in length and the view's
    // name as payload.
    net::NetPacket info = command(admin, 0x09, 0x05, 0, type);
    EXPECT_EQ(info.length, 25u);
    EXPECT_EQ(info.payloadStr(), "加班");

    // A page size out of range and a setting of another view are refused, and change nothing.
    net::NetPacket bad(0x09, 0x03);
    bad.status = type;
    bad.length = 1;
    bad.setText1("1001");
    ASSERT_TRUE(net::RoundTrip(admin.conn, bad));
    EXPECT_EQ(bad.status, -1);
    // This header is accepted with a page size of 30. The single row after it names a field of
    // view 8 and must be refused. The checks then show that neither that field nor the page size
    // changed.
    net::NetPacket other(0x09, 0x03);
    other.status = type;
    other.length = 1;
    other.setText1("30");
    ASSERT_TRUE(net::RoundTrip(admin.conn, other));
    ASSERT_EQ(other.status, 0);
    net::ViewColumnSetting foreign;
    // The remaining fields of the struct keep their default values.
    foreign.id = static_cast<uint32_t>(count("SELECT MIN(Vf_Id) FROM view_fields WHERE ViewType=8"));
    std::strcpy(foreign.show, "0");
    std::strcpy(foreign.width, "1");
    std::strcpy(foreign.order, "1");
    ASSERT_TRUE(net::SendAll(admin.conn, &foreign, sizeof foreign));
    net::NetPacket r;
    ASSERT_TRUE(net::RecvPacket(admin.conn, r));
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(count("SELECT Show FROM view_fields WHERE Vf_Id=" + std::to_string(foreign.id)), 1);
    // Refused at a row, the save changed nothing: not even the page size sent before the rows.
    EXPECT_EQ(query(type, 1, "\n").summary.pageSize, "25");
}

// View 11 has three audit steps. The record is one that has no audit rows yet, so the state starts
// at {"3","0","0","0"}.
TEST_F(Views, AuditStepsInOrderAndStateStrings) {
    const int type = 11; // three steps
    const int64_t id = count("SELECT MIN(Lea_Id) FROM leave_applies WHERE Lea_Id NOT IN "
                             "(SELECT RecId FROM record_audits WHERE ViewType=11)");
    ASSERT_GT(id, 0);
    // The record id travels in status and the step in length. 0x08 passes a step and 0x0A
    // withdraws one.
    auto audit = [&](uint16_t op, int step) { return command(admin, 0x05, op, type, static_cast<int32_t>(id), step).status; };
    auto state = [&] {
        net::NetPacket p = command(admin, 0x05, 0x09, type, static_cast<int32_t>(id));
        return net::SplitStrings(std::span<const char>(p.payload, p.length));
    };

    EXPECT_EQ(state(), (std::vector<std::string>{"3", "0", "0", "0"}));
    // Refusals for a single record come back below -1. deleteIds likewise treats only -1 as the
    // end of a batch.
    EXPECT_LT(audit(0x08, 2), -1) << "step 2 before step 1";
    EXPECT_LT(audit(0x08, 4), -1) << "beyond the view's steps";
    EXPECT_EQ(audit(0x08, 1), 0);
    EXPECT_LT(audit(0x08, 1), -1) << "twice";
    EXPECT_EQ(audit(0x08, 2), 0);
    auto s = state();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], "3");
    // After two passes the second string is more than a single character and the third names the
    // admin who acted. The fourth stays "0".
    EXPECT_GT(s[1].size(), 1u);
    EXPECT_NE(s[2].find("admin"), std::string::npos);
    EXPECT_EQ(s[3], "0");

    // The refreshed row shows the level.
    Page row = query(type, 1, "\nLea_Id=" + std::to_string(id));
    ASSERT_EQ(row.rows.rows.size(), 1u);
    // The last column of the refreshed row carries the current audit level.
    EXPECT_EQ(row.rows.rows[0].second.back(), "2");

    // Withdrawing goes back from the highest standing step only. Withdrawing everything returns
    // the record to its first state.
    EXPECT_LT(audit(0x0A, 1), -1) << "step 1 while step 2 stands";
    EXPECT_EQ(audit(0x0A, 2), 0);
    EXPECT_EQ(audit(0x0A, 1), 0);
    EXPECT_LT(audit(0x0A, 1), -1) << "nothing to undo";
    EXPECT_EQ(state(), (std::vector<std::string>{"3", "0", "0", "0"}));

    // Views without audit answer zero steps.
    net::NetPacket none = command(admin, 0x05, 0x09, 17, 1);
    EXPECT_EQ(net::SplitStrings(std::span<const char>(none.payload, none.length)), std::vector<std::string>{"0"});
}

// The id list mixes spaces, a non-number, an audited record and an id that does not exist. A
// deleted id is echoed as its reply status, and every other entry comes back below -1 without
// ending the batch.
TEST_F(Views, BatchDeleteAnswersEachIdAndKeepsRefusedOnes) {
    const int64_t audited = count("SELECT MIN(RecId) FROM record_audits WHERE ViewType=31");
    const int64_t a = count("SELECT MIN(Afl_Id) FROM ask_for_leave WHERE Afl_Id NOT IN "
                            "(SELECT RecId FROM record_audits WHERE ViewType=31)");
    const int64_t b = count("SELECT MAX(Afl_Id) FROM ask_for_leave WHERE Afl_Id NOT IN "
                            "(SELECT RecId FROM record_audits WHERE ViewType=31)");
    ASSERT_GT(audited, 0);
    ASSERT_NE(a, b);
    // For example a=3, audited=5, b=40 gives "3, 5,x,40,987654". Five replies are expected: {3,
    // <-1, <-1, 40, <-1}.
    std::string ids = std::to_string(a) + ", " + std::to_string(audited) + ",x," + std::to_string(b) + ",987654";
    auto replies = deleteIds(admin, 31, ids, 5);
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0], a);
    EXPECT_LT(replies[1], -1);
    EXPECT_LT(replies[2], -1);
    EXPECT_EQ(replies[3], b);
    EXPECT_LT(replies[4], -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ask_for_leave WHERE Afl_Id IN (" + std::to_string(a) + "," + std::to_string(b) + ")"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ask_for_leave WHERE Afl_Id=" + std::to_string(audited)), 1);

    // An employee with records is kept by the database itself.
    const int64_t emp = count("SELECT MIN(EmpId) FROM ask_for_leave");
    // An employee who still has leave records must not be deleted. The refusal is again below -1
    // and the row stays.
    auto kept = deleteIds(admin, 8, std::to_string(emp), 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_LT(kept[0], -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE EmpId=" + std::to_string(emp)), 1);
}

// A second session logs in as clerk. The checks show the server refusing what a clerk's client
// would not offer, and after each refusal the stream still answers the next request.
TEST_F(Views, ClerkIsHeldToTheSameRightsAsTheClient) {
    ClientSession clerk;
    ASSERT_TRUE(clerk.connect(server));
    ASSERT_GT(clerk.login("clerk", server.clerkPassword), 0);
    // May query leave, not resignations.
    EXPECT_EQ(query(clerk, 31, 1, "\n", columnCount(clerk, 31)).status, 1);
    EXPECT_EQ(columns(clerk, 11), "error");
    // The column request is refused for this view, so a column count is passed by hand. The status
    // alone is checked.
    EXPECT_EQ(query(clerk, 11, 1, "\n", 3).status, -1);
    // May not delete or audit: one refusal stops the batch.
    const int64_t id = count("SELECT MAX(Afl_Id) FROM ask_for_leave");
    // The first reply is -1, which ends the batch, so the second id is never answered.
    auto replies = deleteIds(clerk, 31, std::to_string(id) + "," + std::to_string(id - 1), 2);
    EXPECT_EQ(replies, std::vector<int>{-1});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ask_for_leave WHERE Afl_Id=" + std::to_string(id)), 1);
    const int64_t audits = count("SELECT COUNT(*) FROM record_audits");
    EXPECT_LT(command(clerk, 0x05, 0x08, 31, static_cast<int32_t>(id), 1).status, 0);
    EXPECT_LT(command(clerk, 0x05, 0x0A, 31, static_cast<int32_t>(id), 1).status, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM record_audits"), audits);
    // Shared settings are an administrator's.
    net::NetPacket save(0x09, 0x03);
    save.status = 31;
    save.setText1("20");
    ASSERT_TRUE(net::RoundTrip(clerk.conn, save));
    EXPECT_LT(save.status, 0);
    // The connection is still in step after every refusal.
    EXPECT_EQ(query(clerk, 8, 1, "EmpId=1\n", columnCount(clerk, 8)).status, 1);
}

// The settings pages read anything but -1 as "go on": a plain user's refusal must be -1, or the
// page adds an extension row that was never added, drops one that was never removed, or sends
// its setting rows into a stream that is not waiting for them.
TEST_F(Views, PlainUserRefusalsOfSharedSettingsStopThePage) {
    // Without the five-second receive limit, a reply that never comes would block the test instead
    // of failing it.
    ClientSession clerk;
    ASSERT_TRUE(clerk.connect(server));
    ASSERT_GT(clerk.login("clerk", server.clerkPassword), 0);
    timeval limit{5, 0}; // a stream out of step would otherwise hang the test
    setsockopt(clerk.conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const int64_t extended = count("SELECT COUNT(*) FROM view_fields WHERE ExtFieldId IS NOT NULL");

    struct Case {
        uint16_t op;
        const char *text1, *text2;
    } cases[] = {{0x01, "70", "1"}, {0x02, "1", "70"}};
    for (const auto& k : cases) {
        net::NetPacket p(0x18, k.op);
        p.status = 1;
        p.setText1(k.text1);
        p.setText2(k.text2);
        ASSERT_TRUE(net::RoundTrip(clerk.conn, p));
        // The check is for exactly -1, since any other refusal would let the page go on.
        EXPECT_EQ(p.status, -1) << "0x18/" << k.op << ": " << p.payloadStr();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM view_fields WHERE ExtFieldId IS NOT NULL"), extended);

    net::NetPacket save(0x09, 0x03);
    save.status = 31;
    save.length = 1;
    save.setText1("20");
    ASSERT_TRUE(net::RoundTrip(clerk.conn, save));
    EXPECT_EQ(save.status, -1) << save.payloadStr();
    // If the header was accepted anyway, one row is still sent and answered. That keeps the stream
    // in step for the final check.
    if (save.status != -1) { // the page sends its rows, as it would
        net::ViewColumnSetting row;
        ASSERT_TRUE(net::SendAll(clerk.conn, &row, sizeof row));
        net::NetPacket r;
        net::RecvPacket(clerk.conn, r);
    }
    // Reading view 31's name shows the session still answers in step after the refusals.
    net::NetPacket info = command(clerk, 0x09, 0x05, 0, 31);
    EXPECT_EQ(info.payloadStr(), "请假");
}

// Each condition smuggles SQL into one part of the filter. Each must be refused with -1 and must
// log a message. The table counts taken before are then compared to show nothing ran.
TEST_F(Views, ConditionsThatInjectSqlAreRefusedAndChangeNothing) {
    const int64_t employees = count("SELECT COUNT(*) FROM employees");
    const int64_t leave = count("SELECT COUNT(*) FROM ask_for_leave");
    const char* hostile[] = {
        "(isnull(EmpName,'') like '%'; drop table employees; --%')\n",
        "\nAfl_Id=1; DELETE FROM ask_for_leave",
        "\nAfl_Id in (select EmpId from employees)",
        "\n1=1 or pwd_hash like '%'",
        "EmpId=1 /*\n*/",
        "\nAfl_Remark='x' union select name, pwd_hash from users",
    };
    for (const char* h : hostile) {
        // Cleared so that back() is the message of this query alone.
        admin.lines.clear();
        Page p = query(31, 1, h);
        EXPECT_EQ(p.status, -1) << h;
        ASSERT_FALSE(admin.lines.empty()) << h;
        // The last logged message must contain the position text the check looks for.
        EXPECT_NE(admin.lines.back().second.find("个字符处"), std::string::npos) << admin.lines.back().second;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), employees);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ask_for_leave"), leave);
    // Quotes inside a value are data.
    Page quoted = query(31, 1, "(isnull(EmpName,'') like '%''; drop table employees; --%')\n");
    EXPECT_EQ(quoted.status, 1);
    EXPECT_EQ(quoted.summary.total, "0");
}

// 0x0B/0x04 lists filter attributes in five columns: 0 the view type, 2 the control kind and 4 the
// field name. The first row must belong to the employee view 8.
TEST_F(Views, FilterAttributesAndTheirChoices) {
    net::NetPacket p(0x0B, 0x04);
    p.selector = 1;
    net::RowVector attrs(5);
    ASSERT_EQ(net::ExchangeRequest("", admin.conn, p, [&](auto b) { net::AppendRows(b, attrs, false); }), 1);
    ASSERT_FALSE(attrs.rows.empty());
    EXPECT_EQ(attrs.rows[0].second[0], "8") << "employee attributes lead";
    bool leaveType = false;
    for (auto& [id, r] : attrs.rows) leaveType |= r[0] == "31" && r[2] == "combo" && r[4] == "Afl_Type";
    EXPECT_TRUE(leaveType);

    // 0x05/0x02 with the view in status and the field in text1 returns the drop-down choices as
    // two columns: code and text.
    net::NetPacket q(0x05, 0x02);
    q.selector = 1;
    q.status = 31;
    q.setText1("Afl_Type");
    net::RowVector choices(2);
    ASSERT_EQ(net::ExchangeRequest("", admin.conn, q, [&](auto b) { net::AppendRows(b, choices, false); }), 1);
    ASSERT_GE(choices.rows.size(), 2u);
    const std::string code = choices.rows[1].second[0];
    // Filters on the second choice's code. The server's total must equal the file's count for that
    // code.
    Page filtered = query(31, 1, "\n(isnull(Afl_Type,0)=" + code + ")");
    EXPECT_EQ(filtered.summary.total,
              std::to_string(count("SELECT COUNT(*) FROM ask_for_leave WHERE Afl_Type=" + code)));
    // The type column shows the choice's text.
    ASSERT_FALSE(filtered.rows.rows.empty());
    // Column 4 of the row shows the choice's text rather than its code.
    EXPECT_EQ(filtered.rows.rows[0].second[4], choices.rows[1].second[1]);

    // Departments as a drop-down of the employee attributes.
    q = net::NetPacket(0x05, 0x02);
    q.selector = 1;
    q.status = 8;
    q.setText1("Dep_Id");
    net::RowVector deps(2);
    ASSERT_EQ(net::ExchangeRequest("", admin.conn, q, [&](auto b) { net::AppendRows(b, deps, false); }), 1);
    // The department choices of view 8 must number exactly the rows of departments.
    EXPECT_EQ(static_cast<int64_t>(deps.rows.size()), count("SELECT COUNT(*) FROM departments"));
}

// 0x09/0x07 carries the view in the selector and the attribute id in status. text1 holds a code
// and text2 an order. state() reads "shown/order" back from the file.
TEST_F(Views, FilterAttributeShownAndOrder) {
    const int32_t fa = static_cast<int32_t>(count("SELECT MIN(Fa_Id) FROM filter_attributes WHERE ViewType=31"));
    const int32_t foreign = static_cast<int32_t>(count("SELECT MIN(Fa_Id) FROM filter_attributes WHERE ViewType=8"));
    auto set = [&](int32_t id, const char* code, const char* order) {
        net::NetPacket p(0x09, 0x07);
        p.selector = 31;
        p.status = id;
        p.setText1(code);
        p.setText2(order);
        EXPECT_TRUE(net::RoundTrip(admin.conn, p));
        return p.status;
    };
    auto state = [&] {
        return std::to_string(count("SELECT Shown FROM filter_attributes WHERE Fa_Id=" + std::to_string(fa))) + "/" +
               std::to_string(count("SELECT Ord FROM filter_attributes WHERE Fa_Id=" + std::to_string(fa)));
    };
    struct Case {
        const char *code, *order;
        bool accepted;
        const char* after; // shown/order
    } cases[] = {
        {"2", "", true, "0/"},          // unchecked, order kept
        {"1", "7", true, "1/7"},        // checked with its order
        {"3", "12345", true, "1/12345"}, // the page sends up to five characters
        {"3", "123456", false, "1/12345"},
        {"3", "", false, "1/12345"},
        {"3", "1a", false, "1/12345"},
        {"9", "1", false, "1/12345"},
    };
    // The order before the first case. A case whose expected text ends in '/' gets this appended,
    // for example "0/" with order 4 gives "0/4".
    const std::string keptOrder = std::to_string(count("SELECT Ord FROM filter_attributes WHERE Fa_Id=" + std::to_string(fa)));
    for (const auto& k : cases) {
        int32_t st = set(fa, k.code, k.order);
        EXPECT_EQ(st >= 0, k.accepted) << k.code << " " << k.order << ": " << st;
        std::string after = k.after;
        if (after.back() == '/') after += keptOrder;
        EXPECT_EQ(state(), after) << k.code << " " << k.order;
    }
    // The attribute belongs to view 8 while the selector says 31, so the change must be refused.
    EXPECT_LT(set(foreign, "2", ""), 0) << "an attribute of another view";
}

// A row too long for any block (a value written outside the program) cannot travel; the chain
// must still end, with an error, or the client waits for it forever.
TEST_F(Views, RowLargerThanABlockEndsTheChainWithAnError) {
    // A chain that never ends would otherwise hang the test rather than fail it.
    timeval limit{5, 0};
    setsockopt(admin.conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const int64_t dep = count("SELECT MAX(Dep_Id) FROM departments");
    // The old name is kept so it can be written back. An empty optional gives "".
    const std::string name = db->scalarText("SELECT Dep_Name FROM departments WHERE Dep_Id=?", dep).value_or("");
    // 110000 characters is larger than any block the chain can send.
    db->run("UPDATE departments SET Dep_Name=? WHERE Dep_Id=?", std::string(110000, 'x'), dep);
    net::NetPacket p(0x05, 0x19);
    int r = net::ExchangeRequest("被始化组织架构 ", admin.conn, p, {});
    // The name is restored before the result is checked, so an unexpected status still leaves the
    // table as it was.
    db->run("UPDATE departments SET Dep_Name=? WHERE Dep_Id=?", name, dep);
    EXPECT_EQ(r, -1);
    // And the connection is still in step.
    EXPECT_EQ(query(31, 1, "\n").status, 1);
}

TEST_F(Views, NamesAndTextsOfRecords) {
    const int64_t lea = count("SELECT MIN(Lea_Id) FROM leave_applies");
    net::NetPacket p(0x05, 0x01);
    p.selector = 11;
    // The condition goes as the payload text. Its reply splits into the employee's id, job number
    // and name, which are compared with a join on the file.
    p.setPayloadText("Lea_Id=" + std::to_string(lea));
    ASSERT_TRUE(net::RoundTrip(admin.conn, p));
    ASSERT_GE(p.status, 0) << p.payloadStr();
    auto texts = net::SplitStrings(std::span<const char>(p.payload, sizeof p.payload));
    ASSERT_GE(texts.size(), 3u);
    auto emp = db->prepare("SELECT e.EmpId, e.Jobnum, e.EmpName FROM leave_applies l JOIN employees e ON "
                           "e.EmpId=l.EmpId WHERE l.Lea_Id=?");
    emp->args(lea);
    ASSERT_TRUE(emp->step());
    EXPECT_EQ(texts[0], emp->text(0));
    EXPECT_EQ(texts[1], emp->text(1));
    EXPECT_EQ(texts[2], emp->text(2));
    // A condition that is not a plain "Lea_Id=<number>" is refused with -1: one with extra SQL,
    // one on another key, and one with no value.
    for (const char* bad : {"Lea_Id=1 or 1=1", "EmpId=1", "Lea_Id="}) {
        net::NetPacket b(0x05, 0x01);
        b.selector = 11;
        b.setPayloadText(bad);
        ASSERT_TRUE(net::RoundTrip(admin.conn, b));
        EXPECT_EQ(b.status, -1) << bad;
    }

    // Names of record ids of a view, in the order asked.
    auto names = [&](int type, const std::string& ids) {
        net::NetPacket n(0x05, 0x11);
        n.status = type;
        n.setText1(",");
        n.setText2("empname");
        EXPECT_TRUE(net::SendWithText(n, admin.conn, ids));
        std::vector<std::string> out;
        net::ReceiveChain("", admin.conn, n, [&](auto b) {
            auto s = net::SplitStrings(b);
            out.insert(out.end(), s.begin(), s.end());
        });
        return out;
    };
    // The two newest records, newest first. The request uses that order too, so the expected names
    // come back in that order.
    auto recs = db->prepare("SELECT r.Afl_Id, e.EmpName FROM ask_for_leave r JOIN employees e ON e.EmpId=r.EmpId "
                            "ORDER BY r.Afl_Id DESC LIMIT 2");
    std::vector<std::pair<std::string, std::string>> want;
    while (recs->step()) want.emplace_back(recs->text(0), recs->text(1));
    ASSERT_EQ(want.size(), 2u);
    EXPECT_EQ(names(31, want[0].first + "," + want[1].first), (std::vector<std::string>{want[0].second, want[1].second}));
    auto first = db->scalarText("SELECT EmpName FROM employees WHERE EmpId=1");
    // View 0 takes employee ids directly, so id 1 names that employee.
    EXPECT_EQ(names(0, "1"), std::vector<std::string>{first.value_or("")});
}

TEST_F(Views, FieldExtensionsAddAndRemoveColumns) {
    // Sends one 0x18 request and returns its rows, decoded with the given column count. The status
    // of the exchange must be 1.
    auto rows = [&](uint16_t op, uint16_t selector, int32_t status, int cols) {
        net::NetPacket p(0x18, op);
        p.selector = selector;
        p.status = status;
        net::RowVector v(cols);
        EXPECT_EQ(net::ExchangeRequest("", admin.conn, p, [&](auto b) { net::AppendRows(b, v, true); }), 1);
        return v.rows;
    };
    // Lists the sources view 70 can take fields from, then the fields of the first source.
    auto sources = rows(0x05, 70, 0, 1);
    ASSERT_FALSE(sources.empty());
    auto fields = rows(0x07, 70, sources[0].first, 1);
    ASSERT_FALSE(fields.empty());
    const int fieldId = fields[0].first;
    const std::string caption = fields[0].second[0];

    auto extend = [&](uint16_t op, const std::string& t1, const std::string& t2) {
        net::NetPacket p(0x18, op);
        p.status = fieldId;
        p.setText1(t1);
        p.setText2(t2);
        EXPECT_TRUE(net::RoundTrip(admin.conn, p));
        return p.status;
    };
    const std::string src = std::to_string(sources[0].first);
    // Adding answers 0 the first time and 1 when the field is already there. The field's caption
    // then appears among view 70's titles.
    EXPECT_EQ(extend(0x01, "70", src), 0);
    EXPECT_EQ(extend(0x01, "70", src), 1) << "twice";
    EXPECT_NE(columns(admin, 70).find(caption), std::string::npos);
    // The extension list of view 70 holds exactly the one field just added, with its id in the
    // first column.
    auto extended = rows(0x06, 0, 70, 3);
    ASSERT_EQ(extended.size(), 1u);
    EXPECT_EQ(extended[0].second[0], std::to_string(fieldId));
    // The new column is filled by the query too.
    EXPECT_EQ(query(70, 1, "\n").status, 1);
    // Removing takes the source in text1 and the view in text2, and the caption disappears from
    // the titles again.
    EXPECT_EQ(extend(0x02, src, "70"), 0);
    EXPECT_EQ(columns(admin, 70).find(caption), std::string::npos);
    // Views without staff offer no employee fields.
    EXPECT_TRUE(rows(0x05, 76, 0, 1).empty());

    // 0x05/0x1A must answer with at least one row.
    net::NetPacket m(0x05, 0x1A);
    net::RowVector mods(1);
    ASSERT_EQ(net::ExchangeRequest("", admin.conn, m, [&](auto b) { net::AppendRows(b, mods, true); }), 1);
    EXPECT_FALSE(mods.rows.empty());
}

// Every view in view_types must give a column count, a non-empty first page, and rows with exactly
// that many texts each.
TEST_F(Views, EveryViewOpensWithItsColumnsAndFirstPage) {
    auto types = db->prepare("SELECT ViewType FROM view_types ORDER BY ViewType");
    while (types->step()) {
        int type = types->i32(0);
        int cols = columnCount(admin, type);
        ASSERT_GT(cols, 0) << type;
        Page p = query(admin, type, 1, type == 8 ? "\n" : "\n", cols);
        ASSERT_EQ(p.status, 1) << type;
        EXPECT_FALSE(p.rows.rows.empty()) << type;
        for (auto& [id, t] : p.rows.rows) ASSERT_EQ(static_cast<int>(t.size()), cols) << type;
    }
}

} // namespace

// A peer that reads the column reply as a block of `length` bytes whatever its status must not
// be sent a block length with a refusal: the text stays in the packet and no block follows.
TEST_F(Views, ColumnRefusalAnnouncesNoBlock) {
    net::NetPacket p(0x10, 0x01);
    p.selector = 999; // no such view type
    ASSERT_TRUE(net::RoundTrip(admin.conn, p));
    // The refusal must announce no block. Its length is 0, and the text stays in the packet's own
    // payload.
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(p.length, 0u);
    EXPECT_FALSE(p.payloadStr().empty());
    // The stream is still in step: the next request gets its own answer.
    EXPECT_NE(columns(admin, 8), "error");
}
