// Spreadsheet export and import through the client's routines against the real server: the
// import of a filled template and its repetition, the refusal of field lists that are not import
// fields, the duplicate bits, and export templates from their rules to the rows they write.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/server_db.h"
#include "server/handlers/personnel/employeechecks.h"
#include "client/core/context.h"
#include "client/core/row_table.h"
#include "client/excel/workbook.h"
#include "client/excel/sheet_export.h"
#include "client/excel/sheet_import.h"
#include "net/exchange.h"
#include "net/request_batch.h"
#include "net/gbk.h"
#include "server/store/database.h"
#include "server/client_session.h"
#include "support/context_login.h"

namespace fs = std::filesystem;
using testing_support::SharedServer;

namespace {

struct SheetsTag {};
using Sheets = SharedServer<SheetsTag>;

// A logged-in client context as the windows use it, with its output lines kept.
struct Client {
    core::ClientContext ctx;
    std::vector<std::pair<int, std::string>> lines;
    bool login(const std::string& user) {
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        return testing_support::LoginContext(ctx, Sheets::server.port, user, Sheets::passwordOf(user));
    }
    bool said(const std::string& text) const {
        for (auto& [l, t] : lines)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
};

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("tst_sheets_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// An ID card number that carries its check character, from its first 17 digits.
std::string idCard(const std::string& first17) { return first17 + virud::IdCardCheckCharacter(first17); }

int64_t count(const std::string& sql) {
    auto db = testing_support::openServerDb(Sheets::server);
    return db->scalarInt(sql).value_or(-1);
}

std::string cell(Workbook& x, int r, int c) {
    std::string s;
    x.GetItemVal(uint16_t(r), uint16_t(c), s);
    return s;
}

// One insert request as the import sends it; the reply.
net::NetPacket insertRow(core::ClientContext& ctx, const std::string& names, const std::string& values) {
    std::string wire = net::toGbk(names);
    wire.push_back('\0');
    wire += net::toGbk(values);
    net::NetPacket p(0, 0);
    p.selector = 8;
    net::SendWithBytes(p, ctx.conn, wire);
    net::RecvPacket(ctx.conn, p);
    return p;
}

TEST_F(Sheets, FilledTemplateImportsOnceAndThenEveryRowIsADuplicate) {
    TempDir t;
    const std::string path = (t.path / "staff.xlsx").string();
    {
        Workbook x;
        ASSERT_TRUE(x.InitExce());
        const char head[] = "工号\0姓名\0身份证号\0部门\0薪资类型\0性别\0入职日期\0身高\0";
        ASSERT_TRUE(x.InsertRowData({head, sizeof head}));
        auto db = testing_support::openServerDb(server);
        auto dep = db->scalarText("SELECT Dep_Name FROM departments ORDER BY Dep_Id LIMIT 1");
        ASSERT_TRUE(dep);
        for (int i = 0; i < 500; ++i) {
            char job[16], card[24];
            std::snprintf(job, sizeof job, "IM%05d", i);
            std::snprintf(card, sizeof card, "44010019900101%03d", i);
            int r = i + 2;
            x.SetItemVal(r, 1, job);
            x.SetItemVal(r, 2, "导入员工" + std::to_string(i));
            x.SetItemVal(r, 3, idCard(card));
            x.SetItemVal(r, 4, dep->substr(0, dep->find(' ')));
            x.SetItemVal(r, 5, "月薪");
            x.SetItemVal(r, 6, i % 2 ? "女" : "男");
            x.SetItemVal(r, 7, "2026-01-05");
            x.SetItemVal(r, 8, "170");
        }
        ASSERT_TRUE(x.SaveAs(path));
    }
    const int64_t before = count("SELECT COUNT(*) FROM employees");
    Client c;
    ASSERT_TRUE(c.login("clerk"));
    std::vector<core::ImportDepartment> deps;
    ASSERT_EQ(core::FetchImportDepartments(c.ctx, deps), 1);
    core::SheetImporter imp(c.ctx, 8);
    auto first = imp.Run(path, deps, {}, {}, false);
    for (auto& [l, t] : c.lines)
        if (l == 1) ADD_FAILURE() << t;
    ASSERT_TRUE(first.checked);
    EXPECT_EQ(first.counts.succeeded, 500);
    EXPECT_EQ(first.counts.failed, 0);
    EXPECT_TRUE(c.said("导入报告: 成功数量 500, 失败数量 0 ..."));
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), before + 500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE Jobnum='IM00007' AND IDCard='" + idCard("44010019900101007") + "' AND "
                    "sex='女' AND Height=170 AND EntryDate='2026-01-05' AND State='在职'"),
              1);

    // The same page again: definitions are kept, every row is refused as a duplicate and marked.
    c.lines.clear();
    auto second = imp.Run(path, deps, {}, {}, false);
    ASSERT_TRUE(second.checked);
    EXPECT_EQ(second.counts.succeeded, 0);
    EXPECT_EQ(second.counts.failed, 500);
    EXPECT_TRUE(c.said("导入报告: 成功数量 0, 失败数量 500 ..."));
    EXPECT_TRUE(c.said("Error: 工号(IM00003)已经存在 请改正后再导入"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), before + 500);
    // The marks are in a copy beside the workbook, which itself stays unmarked.
    ASSERT_TRUE(second.marked);
    EXPECT_EQ(second.savedPath, core::MarkedCopyPath(path));
    Workbook marked;
    marked.SetFilePath(second.savedPath);
    ASSERT_TRUE(marked.InitExce());
    EXPECT_EQ(cell(marked, 5, 1), "(Error:No)IM00003");
    EXPECT_EQ(cell(marked, 5, 3), "(Error:No)" + idCard("44010019900101003"));
    EXPECT_EQ(cell(marked, 5, 2), "导入员工3");
    Workbook source;
    source.SetFilePath(path);
    ASSERT_TRUE(source.InitExce());
    EXPECT_EQ(cell(source, 5, 1), "IM00003");
    // And the marks block a run of the marked copy before anything is sent.
    c.lines.clear();
    auto third = imp.Run(second.savedPath, deps, {}, {}, false);
    EXPECT_FALSE(third.checked);
    EXPECT_TRUE(c.said("Error: 未处理错误 (Error:No)IM00003"));
}

TEST_F(Sheets, InsertRefusesFieldsThatAreNotImportFieldsAndBindsValues) {
    Client c;
    ASSERT_TRUE(c.login("clerk"));
    const int64_t before = count("SELECT COUNT(*) FROM employees");
    auto dep = count("SELECT Dep_Id FROM departments ORDER BY Dep_Id LIMIT 1");
    auto depName = testing_support::openServerDb(server)->scalarText("SELECT Dep_Name FROM departments WHERE Dep_Id=?", dep);
    ASSERT_TRUE(depName);
    const std::string depShort = depName->substr(0, depName->find(' '));
    struct Case {
        std::string names, values, refusal; // empty refusal: inserted
    };
    // Someone holds a number ending in "X"; the same number with "x" is theirs too.
    std::string takenX;
    {
        auto db = testing_support::openServerDb(server);
        for (int n = 100; takenX.empty(); ++n)
            if (std::string f = "11010119800101" + std::to_string(n); virud::IdCardCheckCharacter(f) == 'X') takenX = f + "x";
        db->run("INSERT INTO employees(Jobnum, EmpName, IDCard, Dep_Id) VALUES('HXX01', '冯二', ?, ?)",
                takenX.substr(0, 17) + "X", dep);
        db->run("INSERT INTO departments(Dep_Name, Dep_ParentId, Dep_TopId) VALUES('同名组', ?, ?)", dep, dep);
        db->run("INSERT INTO departments(Dep_Name, Dep_ParentId, Dep_TopId) VALUES('同名组 王五', 0, 0)");
    }
    const int64_t before2 = count("SELECT COUNT(*) FROM employees");
    const std::string good = "'HX0001','张三','" + idCard("11010119900101121") + "','" + depShort + "','月薪'";
    const Case cases[] = {
        {"Jobnum) values(1); drop table employees; --", "1", "字段 Jobnum) values(1); drop table employees; -- 不可导入"},
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType,EmpId", good + ",1", "字段 EmpId 不可导入"},
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType", "'HX0002','李四'", "字段与值的数量不一致"},
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType,Height",
         "'HX0003','王五','" + idCard("11010119900101122") + "','" + depShort + "','月薪',1); drop table employees; --",
         "不是数字"},
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType", "'HX0004','赵六','" + idCard("11010119900101123") + "','没有这个部门','月薪'",
         "部门匹配失败没有这个部门"},
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType", "'HX0005','钱七','110101199001011237','" + depShort + "','年薪'",
         "字典匹配失败"},
        {"JobNum,EmpName,IDCard,DepShortname", "'HX0006','孙八','" + idCard("11010119900101124") + "','" + depShort + "'",
         "缺少必填字段 薪资类型"},
        // The editor's ID card checks: a wrong check character, and a number someone has with
        // its final X in the other case.
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType", "'HX0008','周九','110101199001011238','" + depShort + "','月薪'",
         "身份证号 校验位错误"},
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType", "'HX0009','吴十','" + takenX + "','" + depShort + "','月薪'",
         "已属于另一名员工"},
        // Two departments share a short name: neither is guessed.
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType", "'HX0010','郑一','" + idCard("11010119900101126") + "','同名组','月薪'",
         "部门 同名组 不唯一, 可能是: "},
        // A quote inside a value is data, kept as typed.
        {"JobNum,EmpName,IDCard,DepShortname,SalaryType",
         "'HX''0007','O''Brien'');--','" + idCard("11010119900101125") + "','" + depShort + "','月薪'", ""},
    };
    int inserted = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.names + " / " + k.values);
        auto r = insertRow(c.ctx, k.names, k.values);
        if (k.refusal.empty()) {
            EXPECT_GT(r.status, 0) << r.payloadStr();
            ++inserted;
        } else {
            EXPECT_EQ(r.status, -1);
            EXPECT_NE(r.payloadStr().find(k.refusal), std::string::npos) << r.payloadStr();
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees"), before2 + inserted);
    EXPECT_GT(before2, before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE Jobnum='HX''0007' AND "
                    "EmpName='O''Brien'');--'"),
              1);
}

// An import's rows sent back to back in one write: the server commits them together, yet each
// gets its own answer, in order; a refused row takes nothing of its neighbours with it; and
// what is acknowledged is in the database by the time the answer arrives.
TEST_F(Sheets, RowsSentTogetherAreCommittedTogetherEachWithItsOwnAnswer) {
    Client c;
    ASSERT_TRUE(c.login("clerk"));
    auto depName = testing_support::openServerDb(server)->scalarText(
        "SELECT Dep_Name FROM departments ORDER BY Dep_Id LIMIT 1");
    ASSERT_TRUE(depName);
    const std::string dep = depName->substr(0, depName->find(' '));
    const std::string names = "JobNum,EmpName,IDCard,DepShortname,SalaryType";
    auto row = [&](const std::string& job, const std::string& name, const std::string& card, const std::string& pay) {
        return "'" + job + "','" + name + "','" + card + "','" + dep + "','" + pay + "'";
    };
    struct Case {
        bool check;         // a duplicate check instead of an insert
        std::string job, values;
        std::string refusal; // insert: empty when it goes in; check: unused
        int checkBits = 0;
    };
    const Case cases[] = {
        {false, "GB0001", row("GB0001", "甲一", idCard("33010119900101001"), "月薪"), ""},
        {false, "GB0002", row("GB0002", "乙二", "330101199001010028", "月薪"), "身份证号 校验位错误"},
        {false, "GB0003", row("GB0003", "丙三", idCard("33010119900101003"), "月薪"), ""},
        // The first row's number again, within the same burst: the burst sees its own rows.
        {false, "GB0001", row("GB0001", "丁四", idCard("33010119900101004"), "月薪"), "工号已经存在"},
        {false, "GB0005", row("GB0005", "戊五", idCard("33010119900101005"), "年薪"), "字典匹配失败"},
        {false, "GB0006", row("GB0006", "己六", idCard("33010119900101006"), "月薪"), ""},
        // A check behind the inserts ends the burst and is answered after its commit.
        {true, "GB0003", "", "", 1},
        {false, "GB0008", row("GB0008", "辛八", idCard("33010119900101008"), "月薪"), ""},
    };
    const int64_t before = count("SELECT COUNT(*) FROM employees");
    std::string wire;
    for (const Case& k : cases) {
        if (k.check) {
            net::NetPacket p(0x0E, 0x05);
            p.status = 8;
            p.setText1("JobNum='" + k.job + "'");
            ASSERT_TRUE(net::AppendWithText(p, c.ctx.conn, "IdCard=''", wire));
            continue;
        }
        std::string bytes = net::toGbk(names);
        bytes.push_back('\0');
        bytes += net::toGbk(k.values);
        net::NetPacket p(0, 0);
        p.selector = 8;
        ASSERT_TRUE(net::AppendWithBytes(p, c.ctx.conn, bytes, wire));
    }
    ASSERT_TRUE(net::SendAll(c.ctx.conn, wire.data(), long(wire.size())));
    std::vector<net::NetPacket> answers(std::size(cases));
    for (auto& a : answers) ASSERT_TRUE(net::RecvPacket(c.ctx.conn, a));

    auto db = testing_support::openServerDb(server);
    int inserted = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        const net::NetPacket& a = answers[i];
        SCOPED_TRACE(std::to_string(i) + " " + k.job);
        if (k.check) {
            EXPECT_EQ(a.status, k.checkBits);
        } else if (k.refusal.empty()) {
            // The answer is this row's own new record, already visible to another connection.
            ++inserted;
            EXPECT_EQ(a.status, db->scalarInt("SELECT EmpId FROM employees WHERE Jobnum=?", k.job).value_or(-9))
                << a.payloadStr();
        } else {
            EXPECT_EQ(a.status, -1);
            EXPECT_NE(a.payloadStr().find(k.refusal), std::string::npos) << a.payloadStr();
        }
    }
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM employees"), before + inserted);
    EXPECT_EQ(db->scalarText("SELECT EmpName FROM employees WHERE Jobnum='GB0001'"), "甲一");
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM employees WHERE Jobnum IN ('GB0002', 'GB0005')"));
}

// A cancel leaves in the database exactly the rows the import counted as acknowledged: those
// already sent are answered and counted, none after them is sent.
TEST_F(Sheets, ACancelLeavesExactlyTheAcknowledgedRows) {
    TempDir t;
    constexpr int kRows = 400;
    auto dep = testing_support::openServerDb(server)->scalarText("SELECT Dep_Name FROM departments ORDER BY Dep_Id LIMIT 1");
    ASSERT_TRUE(dep);
    // A workbook of its own per run, so each run starts with none of its rows in.
    auto writeBook = [&](int run) {
        const std::string path = (t.path / ("cancel" + std::to_string(run) + ".xlsx")).string();
        Workbook x;
        EXPECT_TRUE(x.InitExce());
        const char head[] = "工号\0姓名\0身份证号\0部门\0薪资类型\0";
        EXPECT_TRUE(x.InsertRowData({head, sizeof head}));
        for (int i = 0; i < kRows; ++i) {
            char job[16], card[24];
            std::snprintf(job, sizeof job, "C%dX%05d", run, i);
            std::snprintf(card, sizeof card, "4501001990010%d%03d", run, i);
            const uint16_t r = uint16_t(i + 2);
            x.SetItemVal(r, 1, job);
            x.SetItemVal(r, 2, "取消员工" + std::to_string(i));
            // Every 7th row's ID card has a wrong check character: refused on insert.
            x.SetItemVal(r, 3, i % 7 == 3 ? std::string(card) + (idCard(card).back() == '1' ? "2" : "1") : idCard(card));
            x.SetItemVal(r, 4, dep->substr(0, dep->find(' ')));
            x.SetItemVal(r, 5, "月薪");
        }
        EXPECT_TRUE(x.SaveAs(path));
        return path;
    };
    Client c;
    ASSERT_TRUE(c.login("clerk"));
    std::vector<core::ImportDepartment> deps;
    ASSERT_EQ(core::FetchImportDepartments(c.ctx, deps), 1);
    // The user cancels at the first, second or fourth look at the progress: before anything
    // was sent, after the first rows were checked, and once some rows are in and the next ones
    // have been checked but not inserted.
    for (int cancelAt : {1, 2, 4}) {
        SCOPED_TRACE("cancel at call " + std::to_string(cancelAt));
        const std::string path = writeBook(cancelAt);
        c.lines.clear();
        int calls = 0, lastDone = -1;
        core::SheetImporter imp(c.ctx, 8);
        auto res = imp.Run(path, deps, {}, [&](int done, int) {
            lastDone = done;
            return ++calls < cancelAt;
        }, false);
        ASSERT_TRUE(res.checked);
        EXPECT_TRUE(res.counts.cancelled);
        EXPECT_EQ(res.counts.done, lastDone);
        EXPECT_LT(res.counts.done, kRows);
        const std::string like = "'C" + std::to_string(cancelAt) + "X%'";
        EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE Jobnum LIKE " + like), res.counts.succeeded);
        // Acknowledged rows are the first ones of the sheet, without the refused ones.
        int expectedIn = 0;
        for (int i = 0; i < res.counts.done; ++i) expectedIn += i % 7 == 3 ? 0 : 1;
        EXPECT_EQ(res.counts.succeeded, expectedIn);
        EXPECT_EQ(res.counts.failed, res.counts.done - expectedIn);
        char firstNotDone[16];
        std::snprintf(firstNotDone, sizeof firstNotDone, "C%dX%05d", cancelAt, res.counts.done);
        EXPECT_EQ(count("SELECT COUNT(*) FROM employees WHERE Jobnum LIKE " + like + " AND Jobnum >= '" + firstNotDone + "'"), 0);
        EXPECT_TRUE(c.said("导入报告: 成功数量 " + std::to_string(res.counts.succeeded) + ", 失败数量 " +
                           std::to_string(res.counts.failed) + " ..."));
        if (cancelAt == 4) {
            EXPECT_GT(res.counts.succeeded, 0);
        }
    }
}

TEST_F(Sheets, DuplicateCheckAnswersABitSet) {
    Client c;
    ASSERT_TRUE(c.login("clerk"));
    // A resigned employee whose reinstatement keeps a new job number for them.
    {
        auto db = testing_support::openServerDb(server);
        db->run("INSERT INTO employees(Jobnum, EmpName, IDCard, Dep_Id, State) "
                "VALUES('DUP001', '甲', '220101199001010001', (SELECT MIN(Dep_Id) FROM departments), '离职')");
        int64_t emp = db->lastInsertId();
        db->run("INSERT INTO leave_applies(EmpId, Lea_Date, Lea_Type) VALUES(?, '2026-01-01', '辞职')", emp);
        db->run("INSERT INTO release_positions(Rel_LeaId, EmpId, Rel_Jobnum, Rel_Date) VALUES(?, ?, 'RES001', "
                "'2026-02-01')",
                db->lastInsertId(), emp);
        db->run("INSERT INTO employees(Jobnum, EmpName, IDCard, Dep_Id) "
                "VALUES('DUP002', '乙', '22010119900101002X', (SELECT MIN(Dep_Id) FROM departments))");
    }
    struct Case {
        std::string text1, payload;
        int status;
    };
    const Case cases[] = {
        {"JobNum='FREE01'", "IdCard='000000000000000000'", 0},
        {"JobNum='DUP001'", "IdCard='000000000000000000'", 1},
        {"JobNum='FREE01'", "IdCard='220101199001010001'", 2},
        {"JobNum='DUP001'", "IdCard='220101199001010001'", 3},
        {"JobNum='RES001'", "IdCard=''", 4},
        // A final x and X are the same number.
        {"JobNum='FREE01'", "IdCard='22010119900101002x'", 2},
        // A job number too long for text1 comes on the payload's second line.
        {"", "IdCard=''\nJobNum='DUP001'", 1},
        {"JobNum='x' or 1=1", "IdCard=''", -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text1 + " " + k.payload);
        net::NetPacket p(0x0E, 0x05);
        p.status = 8;
        p.setText1(k.text1);
        ASSERT_TRUE(net::SendWithText(p, c.ctx.conn, k.payload));
        ASSERT_TRUE(net::RecvPacket(c.ctx.conn, p));
        EXPECT_EQ(p.status, k.status) << p.payloadStr();
    }
}

TEST_F(Sheets, ExportTemplatesFromTheirRulesToTheRowsTheyWrite) {
    TempDir t;
    Workbook::setDocumentDir(t.path.string());
    // The manager sees every department; the clerk's export is fenced below.
    Client c;
    ASSERT_TRUE(c.login("manager"));
    core::RowTable fields;
    for (int i = 0; i < 4; ++i) fields.InsertColumn(i, "c");
    ASSERT_EQ(core::FetchExportFields(c.ctx, 8, fields), 1);
    auto idOf = [&](const std::string& field) {
        for (int r = 0; r < fields.rowCount(); ++r)
            if (fields.text(r, 0) == field) return fields.itemData(r);
        return 0;
    };
    const int32_t job = idOf("Jobnum"), name = idOf("EmpName"), dep = idOf("Dep_Name");
    ASSERT_GT(job, 0);
    ASSERT_GT(dep, 0);
    const std::string ids = std::to_string(name) + "," + std::to_string(job) + "," + std::to_string(dep);

    // Name rules of the page, then the server's.
    EXPECT_EQ(core::CheckTemplateName(std::string(39, 'a')), "");
    EXPECT_EQ(core::CheckTemplateName(std::string(40, 'a')), "模板名超长");
    EXPECT_EQ(core::CheckTemplateName("一二三四五六七八九十一二三四五六七八九十"), "模板名超长"); // 40 bytes
    EXPECT_EQ(core::CheckTemplateName(""), "模板名长度不能为空");
    const int id = core::SaveExportTemplate(c.ctx, 8, "花名册", ids);
    ASSERT_GT(id, 0);
    EXPECT_EQ(core::SaveExportTemplate(c.ctx, 8, "花名册", ids), -2);
    EXPECT_TRUE(c.said("保存模板(模板名重复)"));
    EXPECT_EQ(core::SaveExportTemplate(c.ctx, 8, std::string(40, 'a'), ids), -1);
    EXPECT_EQ(core::SaveExportTemplate(c.ctx, 8, "坏字段", "1,999999"), -1);
    std::vector<std::pair<std::string, int32_t>> tpls;
    ASSERT_EQ(core::FetchExportTemplates(c.ctx, 8, tpls), 1);
    ASSERT_EQ(tpls.size(), 1u);
    EXPECT_EQ(tpls[0], std::make_pair(std::string("花名册"), id));
    std::string got;
    ASSERT_EQ(core::FetchTemplateFieldIds(c.ctx, id, got), 1);
    EXPECT_EQ(got, ids);
    ASSERT_EQ(core::RenameExportTemplate(c.ctx, 8, id, "员工花名册"), 1);

    // Every row of the filter, not a page: the employees of one department.
    const int64_t depId = count("SELECT Dep_Id FROM employees GROUP BY Dep_Id ORDER BY COUNT(*) DESC LIMIT 1");
    const int64_t expected = count("SELECT COUNT(*) FROM employees WHERE Dep_Id=" + std::to_string(depId));
    ASSERT_GT(expected, 0);
    core::ExportOptions opt{true, true, false};
    auto res = core::ExportTemplate(c.ctx, 8, id, "员工花名册", "Dep_Id=" + std::to_string(depId) + "\n", opt);
    ASSERT_TRUE(res.written);
    EXPECT_EQ(res.rows, expected);
    Workbook x;
    x.SetFilePath(res.savedPath);
    ASSERT_TRUE(x.InitExce());
    EXPECT_EQ(x.sheetName(), "员工花名册");
    EXPECT_EQ(cell(x, 1, 1), "姓名");
    EXPECT_EQ(cell(x, 1, 2), "工号");
    EXPECT_EQ(x.GetRowsCount(), expected + 1);
    auto firstJob = testing_support::openServerDb(server)->scalarText(
        "SELECT Jobnum FROM employees WHERE Dep_Id=? ORDER BY EmpId LIMIT 1", depId);
    EXPECT_EQ(cell(x, 2, 2), firstJob.value_or("?"));

    // A plain user's export keeps to the departments the user may see.
    Client clerk;
    ASSERT_TRUE(clerk.login("clerk"));
    auto outside = testing_support::openServerDb(server)->scalarInt(
        "SELECT e.Dep_Id FROM employees e JOIN departments d ON d.Dep_Id=e.Dep_Id WHERE d.Dep_Name LIKE '%销售%' "
        "LIMIT 1");
    ASSERT_TRUE(outside);
    auto fenced = core::ExportTemplate(clerk.ctx, 8, id, "员工花名册", "Dep_Id=" + std::to_string(*outside) + "\n", opt);
    ASSERT_TRUE(fenced.written);
    EXPECT_EQ(fenced.rows, 0);

    // Changing the fields changes the header; a condition outside the grammar is refused.
    ASSERT_EQ(core::ChangeExportTemplate(c.ctx, id, std::to_string(job)), 1);
    c.lines.clear();
    auto bad = core::ExportTemplate(c.ctx, 8, id, "员工花名册", "1=1; drop table employees\n", opt);
    EXPECT_FALSE(bad.written);
    EXPECT_FALSE(c.lines.empty());
    EXPECT_GT(count("SELECT COUNT(*) FROM employees"), 0);
    Workbook::setDocumentDir("");
}

} // namespace
