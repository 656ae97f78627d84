/*
 * Checks the record-request routines that fill and update a report table through a client context.
 * The first tests cover parsing of column definitions and display texts with no traffic. The rest
 * run exchanges with a scripted peer for paged queries, single-row refreshes, save, delete and
 * audit result loops, lookups, filter attributes and view settings. Replies are queued on the peer
 * before each call and the requests are read back afterwards, so each test checks both what was
 * sent and how the replies changed the table, the paging state and the output pane. Several
 * routines refresh rows by sending further queries, so the scripts must answer those too.
 */
#include <gtest/gtest.h>

#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/core/filter.h"
#include "net/gbk.h"
#include "support/peer.h"

using testing_support::packetBytes;
using testing_support::reply;
using testing_support::ScriptedPeer;

namespace {

// Encodes a list as the server streams it: each item is GBK-encoded and NUL-terminated, and one
// extra NUL ends the list. For example, {"1", "A"} becomes "1\0A\0\0".
std::string stream(std::initializer_list<const char*> parts) {
    std::string s;
    for (auto p : parts) {
        s += net::toGbk(p);
        s.push_back('\0');
    }
    s.push_back('\0');
    return s;
}

// A reply whose text is GBK with its terminating NUL, the form the server uses for messages.
std::string textReply(int32_t status, const char* utf8) {
    std::string g = net::toGbk(utf8);
    return reply(status, g + std::string(1, '\0'));
}

// The paging summary that follows row packets: total rows in text1, page size in text2 and page
// count in the payload.
std::string summary(const char* total, const char* pageSize, const char* pages, int status = 1) {
    net::NetPacket p;
    p.status = status;
    p.setText1(total);
    p.setText2(pageSize);
    p.setPayloadText(pages);
    return packetBytes(p);
}

// Short input leaves the tail of the packet at its defaults instead of reading past the buffer.
net::NetPacket asPacket(const std::string& bytes) {
    net::NetPacket p;
    std::memcpy(&p, bytes.data(), std::min(bytes.size(), sizeof p));
    return p;
}

// A client context wired to a scripted peer, collecting the output pane's lines.
struct RecordRequestsFixture : ::testing::Test {
    core::ClientContext ctx;
    ScriptedPeer peer;
    std::vector<std::pair<int, std::string>> lines;
    int clears = 0;
    core::RowTable table;

    // Three columns named c0 to c2 give row texts a place. The output hook and the clear counter
    // let tests see both the lines written and how often the pane was wiped.
    void SetUp() override {
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        ctx.clearOutput = [this] { ++clears; };
        peer.attach(ctx.conn);
        for (int c = 0; c < 3; ++c) table.InsertColumn(c, "c" + std::to_string(c));
    }
    net::NetPacket sent() { return asPacket(peer.read(sizeof(net::NetPacket))); }
    std::vector<std::string> texts() const {
        std::vector<std::string> v;
        for (auto& l : lines) v.push_back(l.second);
        return v;
    }
    // Appends a row at the end, with the id as its item data.
    void addRow(int32_t id, std::vector<std::string> t) { table.InsertRow(table.rowCount(), id, std::move(t)); }
};

} // namespace

TEST(RecordRequestsRules, ColumnDefinitions) {
    // Sections split by ';' hold titles, alignments, widths and flags, each split by ','.
    // Alignment 1 is centre, 2 is right and anything else is left.
    auto cols = core::ParseColumnDefinitions("工号,姓名,年龄;1,2,0;80,100,60;1,0,0");
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].title, "工号");
    EXPECT_EQ(cols[0].align, core::AlignCenter);
    EXPECT_TRUE(cols[0].flag);
    EXPECT_EQ(cols[1].align, core::AlignRight);
    EXPECT_EQ(cols[1].width, 100);
    EXPECT_FALSE(cols[1].flag);
    EXPECT_EQ(cols[2].align, core::AlignLeft);

    core::RowTable t;
    // A set flag shows up as 0x10000 in the column's data, and a clear flag as 0.
    core::ApplyColumns(t, cols);
    EXPECT_EQ(t.column(0).data, 0x10000u);
    EXPECT_EQ(t.column(2).data, 0u);

    // Missing sections or items leave defaults; alignment texts other than 1 and 2 are left.
    cols = core::ParseColumnDefinitions("a,b;9");
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].align, core::AlignLeft);
    EXPECT_EQ(cols[1].width, 0);
    EXPECT_EQ(core::ParseColumnDefinitions("单列;2;50;1").at(0).align, core::AlignRight);
}

TEST(RecordRequestsRules, RowCountAndAuditTexts) {
    struct Case {
        int total;
        const char* shown;
    } cases[] = {{0, "0"}, {10000, "10000"}, {10001, "1.0万"}, {12345, "1.2万"}, {1999999, "199.9万"}};
    // Above 10000 the count is shown in 万 with one decimal, cut rather than rounded. So 12345
    // gives 1.2万 and 1999999 gives 199.9万, while 10000 itself stays plain.
    for (auto& c : cases) EXPECT_EQ(core::FormatRowCount(c.total), c.shown);
    // The flip swaps the two prefixes and keeps the trailing step number.
    EXPECT_EQ(core::FlipAuditText("审核3"), "撤消3");
    EXPECT_EQ(core::FlipAuditText("撤消3"), "审核3");
    EXPECT_EQ(core::AuditButtonText(2, false), "审核2");
    // Type 50 has no key field, and later tests rely on that.
    EXPECT_EQ(core::KeyFieldOf(83), std::string("com_Id"));
    EXPECT_EQ(core::KeyFieldOf(50), nullptr);
}

TEST_F(RecordRequestsFixture, FetchViewColumnsReadsTheBlockEvenWhenShort) {
    std::string def = net::toGbk("工号,姓名,年龄;1,2,0;80,100,60;1,0,0");
    def.push_back('\0');
    // The column text keeps its terminating NUL. The request carries the view id 11 in selector.
    peer.send(reply(0, def, /*forceBlock=*/true));
    std::vector<core::ColumnDef> cols;
    ASSERT_TRUE(core::FetchViewColumns(ctx, 11, cols));
    auto req = sent();
    EXPECT_EQ(req.requestClass, 0x10);
    EXPECT_EQ(req.operation, 0x01);
    EXPECT_EQ(req.selector, 11);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[2].title, "年龄");
}

TEST_F(RecordRequestsFixture, FetchViewColumnsFailsOnEmptyLength) {
    // A reply with zero length is a failure and leaves the output vector untouched.
    peer.send(reply(0, ""));
    std::vector<core::ColumnDef> cols;
    EXPECT_FALSE(core::FetchViewColumns(ctx, 8, cols));
    EXPECT_TRUE(cols.empty());
}

TEST_F(RecordRequestsFixture, PagedQueryFillsRowsAndPaging) {
    // Each row's first item becomes its item data and the remaining items fill the columns. The
    // summary after the rows sets the paging state.
    peer.send(reply(0, stream({"1", "A01", "张三", "研发"})) + reply(1, stream({"2", "A02", "李四", "财务"})) +
              summary("123", "50", "3"));
    core::PagingState paging;
    ASSERT_TRUE(core::RunPagedQuery(ctx, 11, 2, "(isnull(Age,0)>3)\n(Lea_Id>0)", table, paging));
    auto req = sent();
    EXPECT_EQ(req.selector, 11);
    // The requested page travels as text in text1 and the condition in the payload. The current
    // page is taken from the call's page argument, not from the reply.
    EXPECT_EQ(req.text1Str(), "2");
    EXPECT_EQ(req.payloadStr(), "(isnull(Age,0)>3)\n(Lea_Id>0)");
    // The pane is cleared once per query, before its summary line is written.
    EXPECT_EQ(clears, 1);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.itemData(1), 2);
    EXPECT_EQ(table.text(1, 1), "李四");
    EXPECT_EQ(paging.total, 123);
    EXPECT_EQ(paging.pages, 3);
    EXPECT_EQ(paging.current, 2);
    EXPECT_EQ(paging.pageSize, 50);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, net::MsgPlain);
    EXPECT_EQ(lines[0].second, "=======符合查询条件结果:123条 页最大显示:50条 共3页  用时:0秒=======");
}

TEST_F(RecordRequestsFixture, FilterMessagesOutliveTheClearOfThePagedQuery) {
    // A cell the filter drops tells the user why; the query's clear must come before that.
    core::FilterAttribute a;
    a.viewType = 8;
    a.dataType = "int";
    a.displayName = "年龄";
    a.field = "Age";
    a.value = "20至";
    // This clear also drops the collected lines, so any message written before it would be lost.
    ctx.clearOutput = [this] {
        ++clears;
        lines.clear();
    };
    peer.send(reply(1, stream({"1", "A01", "张三", "研发"})) + summary("1", "50", "1"));
    core::PagingState paging;
    ASSERT_TRUE(core::RunPagedQuery(
        ctx, 8, 1, [&] { return core::BuildQueryCondition({a}, 8, [this](int l, const std::string& t) { ctx.OutputMessage(l, t); }); },
        table, paging));
    EXPECT_EQ(sent().payloadStr(), "\n");
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"系统自动放弃筛选条件 年龄 20至 至 运算符两边必需有值",
                                                 "=======符合查询条件结果:1条 页最大显示:50条 共1页  用时:0秒======="}));

    // A reload that keeps the pane (after an audit) clears nothing.
    lines.clear();
    peer.send(reply(1, stream({"1", "A01", "张三", "研发"})) + summary("1", "50", "1"));
    // The trailing false keeps the pane, so the clear count stays at 1.
    ASSERT_TRUE(core::RunPagedQuery(ctx, 8, 1, [] { return std::string("\n"); }, table, paging, false));
    sent();
    EXPECT_EQ(clears, 1);
}

TEST_F(RecordRequestsFixture, PagedQueryServerError) {
    peer.send(textReply(-1, "条件第3个字符处无法识别"));
    // Paging starts at 9 everywhere to show that the routine leaves it untouched on a server
    // error.
    core::PagingState paging{9, 9, 9, 9};
    EXPECT_FALSE(core::RunPagedQuery(ctx, 8, 1, "\n", table, paging));
    EXPECT_EQ(texts(), std::vector<std::string>{"获取报表数据 条件第3个字符处无法识别"});
    EXPECT_EQ(paging.total, 9); // the view zeroes it, not the routine
}

TEST_F(RecordRequestsFixture, RowRefreshConditionsAndPartialUpdate) {
    addRow(5, {"a", "b", "c"});
    addRow(6, {"d", "e", "f"});
    // Type 8 filters on the employee part, others on the view part.
    peer.send(reply(1, stream({"5", "A", "", "Z"})) + summary("1", "1", "1"));
    ASSERT_TRUE(core::ReportRowItemUOI(ctx, 5, 8, table, 0));
    EXPECT_EQ(sent().payloadStr(), "EmpId=5\n");
    // The first cell takes the new "A", and the second keeps "b" where the reply text was empty.
    EXPECT_EQ(table.text(0, 0) + table.text(0, 1) + table.text(0, 2), "Abc");

    peer.send(reply(1, stream({"77", "x", "y", "z"})) + summary("1", "1", "1"));
    // Row index -1 appends the refreshed record, and the request asks for page 1.
    ASSERT_TRUE(core::ReportRowItemUOI(ctx, 77, 11, table, -1)); // appended
    auto req = sent();
    EXPECT_EQ(req.payloadStr(), "\nLea_Id=77");
    EXPECT_EQ(req.text1Str(), "1");
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.itemData(2), 77);

    // An empty packet is a failure to update, and the summary still follows.
    peer.send(reply(0, "") + summary("0", "0", "0", -1));
    EXPECT_TRUE(core::ReportRowItemUOI(ctx, 6, 11, table, 1));
    sent();
    EXPECT_EQ(lines.at(0), (std::pair<int, std::string>{net::MsgError, "更新信息失败"}));
    EXPECT_EQ(lines.at(1).second, "数据更新报告 0");
    EXPECT_EQ(table.text(1, 0), "d");
}

TEST_F(RecordRequestsFixture, RowRefreshWithoutKeyFieldSendsNothing) {
    // Without a key field the routine fails with a message and writes nothing, so the next call's
    // request is the first one the peer reads.
    EXPECT_FALSE(core::ReportRowItemUOI(ctx, 1, 50, table, -1));
    EXPECT_EQ(texts(), std::vector<std::string>{"false in RecordRequests::ReportRowItemUOI 添加、更新一行缺少主键字段"});
    // Nothing was written: the next exchange sees its own request first.
    peer.send(reply(1, "") + summary("0", "0", "0"));
    core::ReportRowItemUOI(ctx, 3, 31, table, -1);
    EXPECT_EQ(sent().payloadStr(), "\nAfl_Id=3");
}

TEST_F(RecordRequestsFixture, SaveResultsCountsAndRefreshes) {
    addRow(5, {"a", "b", "c"});
    addRow(9, {"g", "h", "i"});
    addRow(7, {"d", "e", "f"});
    // Three replies: saved 5, refused with -2, saved 7; then one refresh per saved record.
    peer.send(textReply(5, "成功") + textReply(-2, "记录已审核") + textReply(7, "成功") +
              reply(1, stream({"5", "A5"})) + summary("1", "1", "1") + reply(1, stream({"7", "A7"})) +
              summary("1", "1", "1"));
    // The final argument decides the summary's wording: 3 gives 预期修改 here, and 1 gives 预期添加 in the
    // next test.
    auto r = core::ReceiveSaveResults(ctx, "修改请假记录 ", "5,9,7", &table, 31, 3);
    EXPECT_EQ(r.expected, 3);
    EXPECT_EQ(r.succeeded, 2);
    EXPECT_EQ(lines.at(1), (std::pair<int, std::string>{net::MsgTip, "修改请假记录 0x1002 记录已审核"}));
    EXPECT_EQ(lines.at(3), (std::pair<int, std::string>{net::MsgPlain, "==========预期修改:3 成功:2 失败:1=========="}));
    // Rows 5 and 7 are refreshed in place, and row 9 between them is left as it was.
    EXPECT_EQ(table.text(0, 0), "A5");
    EXPECT_EQ(table.text(2, 0), "A7");
    EXPECT_EQ(sent().payloadStr(), "\nAfl_Id=5");
    EXPECT_EQ(sent().payloadStr(), "\nAfl_Id=7");
}

TEST_F(RecordRequestsFixture, SaveResultsEdgeCases) {
    // An empty id list expects nothing and still writes the summary.
    auto r = core::ReceiveSaveResults(ctx, "新增加班记录 ", "", &table, 33, 1);
    EXPECT_EQ(r.expected, 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"==========预期添加:0 成功:0 失败:0=========="});
    lines.clear();
    // A server error stops at once, without a summary.
    peer.send(textReply(3, "ok") + textReply(-1, "数据库忙"));
    r = core::ReceiveSaveResults(ctx, "新增加班记录 ", "1,2,3", nullptr, 33, 1);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(texts(), (std::vector<std::string>{"新增加班记录 ok", "新增加班记录 数据库忙"}));
}

TEST_F(RecordRequestsFixture, DeleteResultsRemoveRows) {
    addRow(10, {"a"});
    addRow(11, {"b"});
    addRow(12, {"c"});
    net::NetPacket p(0x30, 0x02);
    p.selector = 77;
    p.status = 11;
    // ReceiveDeleteResults sends the given packet itself before reading the three replies. Each
    // positive status names the record whose row is removed.
    peer.send(textReply(11, "删除") + textReply(-3, "不可删除") + textReply(10, "删除"));
    EXPECT_EQ(core::ReceiveDeleteResults(ctx, "删除入住记录 ", table, p, 3), 2);
    EXPECT_EQ(sent().status, 11);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.itemData(0), 12);
    EXPECT_EQ(lines.at(1).second, "删除入住记录 不可删除"); // no refusal code in this routine
    EXPECT_EQ(lines.back().second, "========== 预期删除:3 成功:2 失败:1 ==========");
}

TEST_F(RecordRequestsFixture, ViewDeleteSendsIdsAndSummarises) {
    addRow(10, {"a"});
    addRow(11, {"b"});
    addRow(12, {"c"});
    // Unlike in ReceiveDeleteResults, refusal lines here carry a code.
    peer.send(textReply(10, "已删除") + textReply(-4, "已审核不可删除") + textReply(12, "已删除"));
    // The ids go out in one request as the comma list, with the view type in selector.
    auto r = core::DeleteRecords(ctx, 31, "10,11,12", table);
    auto req = sent();
    EXPECT_EQ(req.requestClass, 0x30);
    EXPECT_EQ(req.operation, 0x02);
    EXPECT_EQ(req.selector, 31);
    EXPECT_EQ(req.payloadStr(), "10,11,12");
    EXPECT_EQ(r.succeeded, 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"删除操作 已删除", "删除操作 0x1004 已审核不可删除", "删除操作 已删除",
                                                 "==========预期删除量:3  成功数:2  失败数:1=========="}));
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.itemData(0), 11);
}

TEST_F(RecordRequestsFixture, ViewDeleteStopsAtServerError) {
    addRow(10, {"a"});
    addRow(11, {"b"});
    // Only two replies are queued, and the second, status -1, ends the loop.
    peer.send(textReply(10, "已删除") + textReply(-1, "连接数据库失败"));
    auto r = core::DeleteRecords(ctx, 31, "10,11", table);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(lines.size(), 2u); // no summary
    // Record 10 is gone on the server: its row goes, the one not reached stays.
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.itemData(0), 11);
}

TEST_F(RecordRequestsFixture, DeleteResultsStoppedByServerErrorStillRemoveDeletedRows) {
    addRow(10, {"a"});
    addRow(11, {"b"});
    addRow(12, {"c"});
    net::NetPacket p(0x30, 0x02);
    // Row 12 is removed on the first reply before -1 stops the loop, and the return value counts
    // that one deletion.
    peer.send(textReply(12, "删除") + textReply(-1, "连接数据库失败"));
    EXPECT_EQ(core::ReceiveDeleteResults(ctx, "删除入住记录 ", table, p, 3), 1);
    EXPECT_EQ(lines.size(), 2u);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.itemData(0), 10);
    EXPECT_EQ(table.itemData(1), 11);
}

TEST_F(RecordRequestsFixture, AuditStepOneOfTwo) {
    addRow(21, {"a", "", ""});
    addRow(22, {"b", "", ""});
    // First record audited (0), second refused (1); each is refreshed after its reply.
    peer.send(textReply(0, "审核成功") + reply(1, stream({"21", "a*"})) + summary("1", "1", "1") +
              textReply(1, "已审核") + reply(1, stream({"22", "b*"})) + summary("1", "1", "1"));
    std::string button = "审核1";
    auto r = core::RunAuditStep(ctx, 31, 1, button, {21, 22}, table);
    auto req = sent();
    EXPECT_EQ(req.requestClass, 0x05);
    EXPECT_EQ(req.operation, 0x08);
    EXPECT_EQ(req.selector, 31);
    // The request carries the first id in status and a length of 1.
    EXPECT_EQ(req.status, 21);
    EXPECT_EQ(req.length, 1u);
    EXPECT_EQ(r.succeeded, 1);
    // One success here flips the button text to the opposite action. In the all-refused test
    // below, the button stays as it was.
    EXPECT_EQ(button, "撤消1");
    EXPECT_EQ(table.text(1, 0), "b*");
    EXPECT_EQ(lines.back().second, "=======审核量:2  成功数:1  失败数:1=========");
    EXPECT_EQ(lines.front().second, "审核 审核成功");
}

TEST_F(RecordRequestsFixture, AuditAllRefusedKeepsTheButton) {
    addRow(21, {"a"});
    // A 撤消 button sends the unaudit operation. A -2 refusal becomes a tip line, and the record is
    // still refreshed.
    peer.send(textReply(-2, "无此等级") + reply(1, stream({"21", "a"})) + summary("1", "1", "1"));
    std::string button = "撤消2";
    auto r = core::RunAuditStep(ctx, 31, 2, button, {21}, table);
    EXPECT_EQ(sent().operation, 0x0A); // unaudit
    EXPECT_EQ(r.succeeded, 0);
    EXPECT_EQ(button, "撤消2");
    EXPECT_EQ(lines.front(), (std::pair<int, std::string>{net::MsgTip, "撤消审核 无此等级"}));
    EXPECT_EQ(lines.back().second, "=======撤消量:1  成功数:0  失败数:1=========");
}

TEST_F(RecordRequestsFixture, AuditWithoutKeyFieldGoesOnForEveryRecord) {
    addRow(1, {"a"});
    addRow(2, {"b"});
    peer.send(textReply(0, "ok") + textReply(0, "ok"));
    std::string button = "审核1";
    // Type 50 has no key field, so no refresh is requested, and the loop still goes through both
    // records.
    auto r = core::RunAuditStep(ctx, 50, 1, button, {1, 2}, table);
    EXPECT_EQ(r.succeeded, 2);
    EXPECT_FALSE(r.stopped);
}

TEST_F(RecordRequestsFixture, AuditStepNumberOutOfRange) {
    std::string button = "审核7";
    // The step number 7 in the button text is above the 1 passed in, so nothing is sent and the
    // loop stops with a message.
    auto r = core::RunAuditStep(ctx, 31, 1, button, {1}, table);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(texts(), std::vector<std::string>{"审核等级不在系统设定范围内"});
}

TEST_F(RecordRequestsFixture, AuditState) {
    // The payload gives the step count and then one NUL-terminated entry per step. A name marks
    // the first step as done, and "0" leaves the second undone.
    std::string payload = std::string("2") + '\0' + net::toGbk("张三") + '\0' + "0" + '\0';
    peer.send(reply(0, payload));
    core::AuditState st;
    ASSERT_TRUE(core::FetchAuditState(ctx, 31, 8, st));
    auto req = sent();
    EXPECT_EQ(req.operation, 0x09);
    EXPECT_EQ(req.status, 8);
    EXPECT_EQ(st.steps, 2);
    EXPECT_EQ(st.done, (std::vector<bool>{true, false}));

    // A negative status fails, and the server text is written behind the routine's prefix.
    peer.send(textReply(-1, "无记录"));
    EXPECT_FALSE(core::FetchAuditState(ctx, 31, 9, st));
    EXPECT_EQ(lines.back().second, "获取审核信息 无记录");
}

TEST_F(RecordRequestsFixture, LookupsComboNamesAndKeyTexts) {
    // Ids and texts alternate in the stream. The key name travels in text1 and the view type in
    // status.
    peer.send(reply(1, stream({"1", "男", "2", "女"})));
    std::vector<std::pair<int32_t, std::string>> pairs;
    EXPECT_EQ(core::LoadComboPairs(ctx, "sex", pairs, 1, 8), 1);
    auto req = sent();
    EXPECT_EQ(req.text1Str(), "sex");
    EXPECT_EQ(req.status, 8);
    EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, std::string>>{{1, "男"}, {2, "女"}}));

    std::string names;
    // An empty id list fails with a tip before anything is sent.
    EXPECT_FALSE(core::GetEmpNameList(ctx, names, "", 0));
    EXPECT_EQ(lines.back(), (std::pair<int, std::string>{net::MsgTip, "GetEmpNameList ID串不存在"}));
    // Names from both packets are joined with ",". The separator goes out in text1 and the field
    // name in text2.
    peer.send(reply(0, stream({"张三", "李四"})) + reply(1, stream({"王五"})));
    EXPECT_TRUE(core::GetEmpNameList(ctx, names, "1,2,3", 42));
    req = sent();
    EXPECT_EQ(req.text1Str(), ",");
    EXPECT_EQ(req.text2Str(), "empname");
    EXPECT_EQ(req.payloadStr(), "1,2,3");
    EXPECT_EQ(names, "张三,李四,王五");

    std::string a, c, d;
    // Five texts map to the five targets in order. A null target skips its text, and the empty
    // fourth text keeps its position.
    std::string five = std::string("7") + '\0' + "A007" + '\0' + net::toGbk("赵六") + '\0' + '\0' + net::toGbk("工程师");
    peer.send(reply(0, five + '\0'));
    EXPECT_TRUE(core::FillTextsByKey(ctx, "Lea_Id=3", {&a, nullptr, &c, &d, nullptr}));
    req = sent();
    EXPECT_EQ(req.selector, 11);
    EXPECT_EQ(req.payloadStr(), "Lea_Id=3");
    EXPECT_EQ(a, "7");
    EXPECT_EQ(c, "赵六");
    EXPECT_EQ(d, ""); // an empty department stays empty, the position is not shifted into it
    // An empty key fails.
    EXPECT_FALSE(core::FillTextsByKey(ctx, "", {&a, nullptr, nullptr, nullptr, nullptr}));
}

TEST_F(RecordRequestsFixture, FilterAttributesAndChoices) {
    // Attributes arrive as groups of five items: view type, group, data type, display name and
    // field.
    peer.send(reply(1, stream({"8", "基本信息", "combo", "性别", "Sex", "8", "基本信息", "bit", "免打卡", "NoPunch",
                               "11", "离职", "ymd", "离职日期", "Lea_Date"})) +
              reply(1, stream({"1", "男", "2", "女"})));
    std::vector<core::FilterAttribute> attrs;
    ASSERT_TRUE(core::LoadFilterAttributes(ctx, attrs));
    // The grid is rebuilt after a reconnect, whose first lines must survive the choice requests.
    EXPECT_EQ(clears, 0);
    auto req = sent();
    EXPECT_EQ(req.requestClass, 0x0B);
    EXPECT_EQ(req.operation, 0x04);
    EXPECT_EQ(req.selector, 1);
    req = sent();
    // Only the combo attribute asks for its choices, with its field in text1. The bit attribute
    // gets the fixed choices 是=1 and 否=0 without a request.
    EXPECT_EQ(req.operation, 0x02);
    EXPECT_EQ(req.text1Str(), "Sex");
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(attrs[0].choices.size(), 2u);
    EXPECT_EQ(attrs[1].choices, (std::vector<std::pair<int32_t, std::string>>{{1, "是"}, {0, "否"}}));
    EXPECT_EQ(attrs[2].viewType, 11);
    attrs[0].value = "女";
    attrs[1].value = "否";
    // Chosen texts become their ids, each field is wrapped in isnull(…,0), and the conditions are
    // joined with "and".
    EXPECT_EQ(core::BuildFilterCondition(attrs, 8, {}), "(isnull(Sex,0)=2) and (isnull(NoPunch,0)=0)");
}

#include "client/core/view_settings.h"

TEST(ViewSettingsRules, RecordFromGridRow) {
    // 是 and 否 become "1" and "0", and 居中 and 居右 become "1" and "2". An empty or unrecognised text
    // becomes "null".
    auto s = core::BuildViewColumnSetting(
        17, {"EmpName", "e", "姓名", "是", "居右", "3", "否", "120", "", "奇怪", "否"});
    EXPECT_EQ(s.id, 17u);
    EXPECT_STREQ(s.show, "1");
    EXPECT_STREQ(s.descending, "0");
    EXPECT_STREQ(s.align, "2");
    EXPECT_STREQ(s.order, "3");
    EXPECT_STREQ(s.width, "120");
    EXPECT_STREQ(s.decimals, "null"); // empty travels as null
    EXPECT_STREQ(s.rounding, "null"); // so does a text outside the three choices
    EXPECT_EQ(net::fromGbk(s.caption).value(), "姓名");
    // Longer texts are cut to fit their fields, the decimals text is trimmed, and 向下取整 maps to
    // "2".
    auto t = core::BuildViewColumnSetting(1, {"A_Very_Long_Field_Name", "", "", "否", "居中", "12345", "是", "", " 2 ",
                                              "向下取整"});
    EXPECT_STREQ(t.field, "A_Very_Long_Fie"); // cut to fit
    EXPECT_STREQ(t.order, "123");
    EXPECT_STREQ(t.decimals, "2");
    EXPECT_STREQ(t.rounding, "2");
    EXPECT_STREQ(t.align, "1");
    EXPECT_EQ(t.alias[0], 0); // empty texts leave zeros
}

TEST_F(RecordRequestsFixture, SaveViewSettingsPageSizeBounds) {
    struct Case {
        const char* size;
        bool sent;
    } cases[] = {{"9", false}, {"1001", false}, {"10", true}, {"1000", true}};
    // Only sizes from 10 to 1000 are accepted. Sizes outside that range fail with a message before
    // anything is sent.
    core::RowTable grid;
    for (int c = 0; c < 11; ++c) grid.InsertColumn(c, "c");
    grid.InsertRow(0, 5, {"EmpId", "", "编号", "是", "居左", "1", "否", "60", "", "", "否"});
    for (const auto& c : cases) {
        lines.clear();
        // Three replies are queued only for the cases that send.
        if (c.sent) peer.send(reply(0, "") + reply(0, "") + reply(1, ""));
        EXPECT_EQ(core::SaveViewSettings(ctx, 8, c.size, grid), c.sent) << c.size;
        if (!c.sent) {
            EXPECT_EQ(texts(), std::vector<std::string>{"页面最大显示行数超出限制"});
            continue;
        }
        // The header carries the page size text in text1 and length 1 for the single grid row, and
        // the row's setting record follows it.
        auto head = sent();
        EXPECT_EQ(head.operation, 0x03);
        EXPECT_EQ(head.length, 1u);
        EXPECT_EQ(head.text1Str(), c.size);
        std::string rec = peer.read(120);
        net::ViewColumnSetting s;
        std::memcpy(&s, rec.data(), sizeof s);
        EXPECT_EQ(s.id, 5u);
        EXPECT_EQ(texts(), std::vector<std::string>{"数据保存完毕"});
    }
}
