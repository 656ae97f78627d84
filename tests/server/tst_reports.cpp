/*
 * These tests drive the client's report requests against a SharedServer fixture, logging in as
 * manager, clerk or admin and sending every request over that session's connection. They save,
 * load, rename and delete templates; fetch report data through conditions and routine parameters;
 * list reports by rights; and check what the SQL editor accepts. The fixture's helpers find ids by
 * name in the catalogue or report list, and said() searches the messages the session recorded. The
 * seeded reports 员工花名册, 月度工资表 and 月度考勤汇总 must already exist on the server.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "client/core/report_requests.h"
#include "client_session.h"

using testing_support::ClientSession;

namespace {

struct Reports : testing_support::SharedServer<Reports> {
    // This is a linear search by name, ignoring what FetchCatalogue returns. It gives -1 when the
    // name is not in the catalogue, so callers assert a positive id.
    static int sourceId(ClientSession& s, const std::string& name) {
        std::vector<report::CatalogueEntry> cat;
        report::FetchCatalogue(s.conn, cat);
        for (const auto& e : cat)
            if (e.name == name) return e.id;
        return -1;
    }
    static int reportId(ClientSession& s, const std::string& name) {
        std::vector<report::ReportRow> rows;
        report::FetchReportList(s.conn, rows);
        for (const auto& r : rows)
            if (r.name == name) return r.id;
        return -1;
    }
    // This is true when the second member of any recorded line contains text. It is used to check
    // messages such as the duplicate-name refusal.
    static bool said(const ClientSession& s, const std::string& text) {
        return std::any_of(s.lines.begin(), s.lines.end(), [&](const auto& l) { return l.second.find(text) != std::string::npos; });
    }
};

// By default the cell has no data source (-1), no field, no text and is not selected. The
// rectangle is moved by (100, 100) before it is stored, so the loaded cell compared later holds
// the moved rectangle too.
report::DesignCell cell(int no, report::Rect r, int ds = -1, const char* field = "", const char* text = "") {
    report::DesignCell c;
    c.nCellNo = no;
    c.rcCell = r.moved(100, 100);
    c.nDataSourceId = ds;
    c.strField = field;
    c.strText = text;
    c.bSelected = 0;
    return c;
}

} // namespace

TEST_F(Reports, SaveLoadAndRenameKeepEveryPart) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    const int ds = sourceId(*s, "v_rep_staff");
    ASSERT_GT(ds, 0);
    report::Template t;
    t.settings.reportName = "测试花名册";
    t.settings.paper = 5;
    t.settings.landscape = 1;
    t.settings.applyPaper();
    t.settings.modified = true;
    t.cells = {cell(1, {10, 10, 300, 40}, -1, "", "标题"), cell(2, {10, 100, 110, 125}, ds, "Dep_Name"),
               cell(3, {110, 100, 210, 125}, ds, "EmpName")};
    t.cells[1].bMergeSame = 1;
    t.cells[2].nTotalFunc = report::StatCount;
    t.sources = {{ds, "员工花名册", "视图"}};
    t.parameters = {{5, ds, "EmpName", "姓名", "A", "B", "字符"}, {9, -1, "@Month", "月份", "", "", "字符"}};
    t.orders = {{1, ds, 3, "EmpName", "姓名"}};
    // Success returns 1, assigns the new reportId and clears modified.
    ASSERT_EQ(report::SaveTemplate(s->conn, t), 1);
    EXPECT_GT(t.settings.reportId, 0);
    EXPECT_FALSE(t.settings.modified);

    report::Template back;
    ASSERT_EQ(report::LoadTemplate(s->conn, t.settings.reportId, back), 1);
    EXPECT_EQ(back.settings.reportName, "测试花名册");
    EXPECT_EQ(back.settings.pageWidthMm, 210);
    ASSERT_EQ(back.cells.size(), 3u);
    EXPECT_EQ(back.cells[1], t.cells[1]) << "bindings survive the server";
    EXPECT_EQ(back.cells[2].nTotalFunc, report::StatCount);
    // Only the parameter tied to a data source is kept. It comes back with dataSourceId 0,
    // although it was saved with ds.
    ASSERT_EQ(back.parameters.size(), 1u) << "routine parameters are not saved";
    EXPECT_EQ(back.parameters[0].extraA, "A");
    EXPECT_EQ(back.parameters[0].dataSourceId, 0);
    ASSERT_EQ(back.sources.size(), 1u);
    EXPECT_EQ(back.sources[0].id, ds);
    EXPECT_FALSE(back.columns.empty());
    ASSERT_EQ(back.orders.size(), 1u);
    EXPECT_EQ(back.orders[0].descending, 1);

    // A second report with the same name is refused; a rename shows in the next load.
    report::Template dup = t;
    // With reportId -1 and modified set, the copy is saved as a new report. The clash with the
    // existing name makes the save return 0.
    dup.settings.reportId = -1;
    dup.settings.modified = true;
    EXPECT_EQ(report::SaveTemplate(s->conn, dup), 0);
    EXPECT_TRUE(said(*s, "保存报表报表名重复"));
    EXPECT_GE(report::RenameReport(s->conn, t.settings.reportId, "改名花名册"), 0);
    report::Template renamed;
    ASSERT_EQ(report::LoadTemplate(s->conn, t.settings.reportId, renamed), 1);
    EXPECT_EQ(renamed.settings.reportName, "改名花名册");
    EXPECT_GE(report::DeleteReport(s->conn, t.settings.reportId), 0);
    // After the delete, the renamed report no longer appears in the list, so the lookup gives -1.
    EXPECT_EQ(reportId(*s, "改名花名册"), -1);
}

// Return codes as seen here: 1 means rows were fetched, 2 means the condition matched nothing, and
// 0 means the request was refused.
TEST_F(Reports, DataFollowsBindingsConditionAndSortRules) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    const int id = reportId(*s, "员工花名册");
    ASSERT_GT(id, 0);
    report::DataTable all;
    ASSERT_EQ(report::FetchReportData(s->conn, id, "", all), 1);
    ASSERT_FALSE(all.rows.empty());
    EXPECT_EQ(all.titles.front().front(), 'h');
    // Sorted by department, then job number.
    for (size_t i = 1; i < all.rows.size(); ++i)
        EXPECT_LE(all.rows[i - 1][0], all.rows[i][0]);
    const std::string dep = all.rows.front()[0];
    report::DataTable some;
    ASSERT_EQ(report::FetchReportData(s->conn, id, "Dep_Name = '" + dep + "'", some), 1);
    // A strictly smaller subset means the roster spans at least two departments.
    EXPECT_LT(some.rows.size(), all.rows.size());
    for (const auto& r : some.rows) EXPECT_EQ(r[0], dep);
    report::DataTable none;
    EXPECT_EQ(report::FetchReportData(s->conn, id, "Dep_Name = 'nobody'", none), 2);
    // Only the report's fields are names in a condition.
    EXPECT_EQ(report::FetchReportData(s->conn, id, "pwd_hash <> ''", none), 0);
    EXPECT_TRUE(said(*s, "接收报表数据 "));
}

TEST_F(Reports, RoutineReportsTakeTheirParameter) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    const int id = reportId(*s, "月度工资表");
    ASSERT_GT(id, 0);
    std::vector<report::Parameter> params;
    // For this routine report the single parameter is @Month, and it is required. Its value is
    // passed later inside the condition text, as "@Month = '…'".
    ASSERT_EQ(report::FetchParameters(s->conn, id, nullptr, "接收参数信息 ", params, 0), 1);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name, "@Month");
    EXPECT_TRUE(params[0].required());
    report::DataTable t;
    ASSERT_EQ(report::FetchReportData(s->conn, id, "@Month = '2025-04'", t), 1);
    EXPECT_FALSE(t.rows.empty());
    EXPECT_EQ(report::FetchReportData(s->conn, id, "", t), 0) << "the month is required";
}

TEST_F(Reports, CenterListsByRightsAndClerksCannotDelete) {
    auto clerk = login("clerk");
    ASSERT_TRUE(clerk);
    std::vector<report::ReportRow> rows;
    ASSERT_EQ(report::FetchReportList(clerk->conn, rows), 1);
    // The clerk's report tree holds the roster and the attendance summary, not the payroll.
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"员工花名册", "月度考勤汇总"}));
    // The clerk's list lacks the payroll report, so its id is looked up through a fresh manager
    // session.
    const int payroll = reportId(*login("manager"), "月度工资表");
    ASSERT_GT(payroll, 0);
    report::DataTable hidden;
    // The clerk is refused data for a report outside its list, even with a valid month.
    EXPECT_EQ(report::FetchReportData(clerk->conn, payroll, "@Month = '2025-04'", hidden), 0);
    for (const auto& r : rows) {
        EXPECT_EQ(r.view, "是");
        EXPECT_EQ(r.remove, "否");
    }
    // A refused delete returns -1, where the manager's deletes returned 0 or more.
    EXPECT_EQ(report::DeleteReport(clerk->conn, rows[0].id), -1);
    // The clerk may not save reports at all.
    report::Template t;
    t.settings.reportName = "职员报表";
    EXPECT_EQ(report::SaveTemplate(clerk->conn, t), 0);
}

TEST_F(Reports, SqlEditorRunsOnlyReadingTextsAwayFromCredentials) {
    auto admin = login("admin");
    ASSERT_TRUE(admin);
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"SELECT EmpName FROM employees", true},
        {"SELECT name, pwd_hash FROM users", false},
        {"SELECT * FROM v_rep_staff WHERE EmpName IN (SELECT name FROM users)", false},
        {"DELETE FROM employees", false},
        {"SELECT 1; DELETE FROM employees", false},
        {"CREATE VIEW v_leak AS SELECT * FROM user_rights", false},
        {"CREATE PROCEDURE rp_test AS SELECT EmpName FROM employees WHERE Dep_Id = @Dep", true},
        {"CREATE VIEW v_test AS SELECT EmpName, Jobnum FROM employees", true},
    };
    // A text is accepted when the result is 0 or more. Reading users directly or through a
    // subquery, writing, chaining statements, and defining a view over user_rights are all
    // refused. A procedure or view over employees is accepted.
    for (const Case& c : cases) EXPECT_EQ(report::RunSqlText(admin->conn, c.text) >= 0, c.ok) << c.text;
    std::string text;
    ASSERT_EQ(report::FetchObjectText(admin->conn, "rp_test", text), 1);
    EXPECT_NE(text.find("@Dep"), std::string::npos);
    std::vector<std::string> names;
    report::FetchObjectNames(admin->conn, names);
    EXPECT_NE(std::find(names.begin(), names.end(), "v_test"), names.end());
    // Object names include the new view but never the users table.
    EXPECT_EQ(std::find(names.begin(), names.end(), "users"), names.end());
    // The new routine registers as a procedure data source with its parameter.
    EXPECT_EQ(report::CheckDataSource(admin->conn, "rp_test"), "存储过程");
    const int ds = report::RegisterDataSource(admin->conn, "rp_test", "测试过程");
    ASSERT_GT(ds, 0);
    std::vector<report::Parameter> params;
    ASSERT_EQ(report::FetchParameters(admin->conn, ds, "P", "获取过程参数 ", params, -1), 1);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name, "@Dep");
    // Registration returns the new id when it succeeds. It returns -3 for the users table, and -2
    // for rp_test, which is already registered under another name.
    EXPECT_EQ(report::RegisterDataSource(admin->conn, "users", "用户"), -3);
    EXPECT_EQ(report::RegisterDataSource(admin->conn, "rp_test", "测试过程2"), -2);

    auto manager = login("manager");
    ASSERT_TRUE(manager);
    // The same harmless SELECT is refused for a manager: only the admin may run editor texts.
    EXPECT_LT(report::RunSqlText(manager->conn, "SELECT 1"), 0) << "super administrators only";
}
