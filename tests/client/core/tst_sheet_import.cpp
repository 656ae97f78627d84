// The import's checks on a workbook before anything is sent: which cells get which mark, and
// what blocks the run; and the rows' requests, sent a batch at a time, against a scripted peer.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "client/core/context.h"
#include "client/excel/workbook.h"
#include "client/excel/sheet_import.h"
#include "net/connection.h"
#include "net/packet.h"
#include "net/exchange.h"

namespace {

struct Fixture {
    core::ClientContext ctx;
    std::vector<std::pair<int, std::string>> lines;
    core::SheetImporter imp{ctx, 8};
    Fixture() {
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        // Required job number (12 bytes), required department, optional sex from dictionary 1,
        // an optional number.
        imp.setDefinitions({{0, 1, 12, 0, "JobNum", "工号", "varchar"},
                            {0, 2, 62, 0, "DepShortname", "部门", "varchar"},
                            {1, 3, 10, 1, "sex", "性别", "char"},
                            {1, 4, 0, 0, "Height", "身高", "int"}},
                           {{1, 1, "男"}, {1, 2, "女"}}, {{1, "总部"}, {2, "财务部"}});
    }
    bool said(const std::string& text) const {
        for (auto& [l, t] : lines)
            if (t == text) return true;
        return false;
    }
};

std::string cell(const Workbook& x, int r, int c) {
    std::string s;
    x.GetItemVal(uint16_t(r), uint16_t(c), s);
    return s;
}

Workbook book(std::initializer_list<std::vector<std::string>> rows) {
    Workbook x;
    x.InitExce();
    int r = 1;
    for (const auto& row : rows) {
        int c = 1;
        for (const auto& t : row) {
            if (!t.empty()) x.SetItemVal(uint16_t(r), uint16_t(c), t);
            ++c;
        }
        ++r;
    }
    return x;
}

TEST(SheetImportCheck, MarksEachFaultyCellWithTheFirstRuleThatFails) {
    struct Case {
        const char *job, *dep, *sex, *height;
        int markedCol;        // 0: the row passes
        const char* marked;   // the cell after the check
        const char* message;  // one line the check gave
    };
    const Case cases[] = {
        {"DZ0001", "财务部", "男", "170", 0, "", ""},
        {"DZ0001", "财务部", "", "", 0, "", ""}, // optional dictionary cell left empty
        {"", "财务部", "男", "", 1, "(Error:No)", "工号 必填字段不能为空"},
        {"DZ0001", "财务", "男", "", 2, "(Error:No)财务", "部门匹配失败财务"},
        {"DZ0001", "财务部", "公", "", 3, "(Error:No)公", "性别: 公字典匹配失败"},
        {"DZ0001", "财务部", " 男", "", 3, "(Error:No) 男", "性别:  男字典匹配失败"},
        {"DZ00010000001", "财务部", "", "", 1, "(Error:len)DZ00010000001", "字符超长:DZ00010000001"},
        // Twelve bytes in six Chinese characters are still fine, seven are not.
        {"一二三四五六", "财务部", "", "", 0, "", ""},
        {"一二三四五六七", "财务部", "", "", 1, "(Error:len)一二三四五六七", "字符超长:一二三四五六七"},
        // A mark left from the last run blocks it before any other rule.
        {"(Error:No)DZ0001", "财务部", "", "", 1, "(Error:No)DZ0001", "Error: 未处理错误 (Error:No)DZ0001"},
        // The department rule runs before the dictionary's, and a number column is not measured.
        {"DZ0001", "(Error:No)", "男", "1234567890123", 2, "(Error:No)", "Error: 未处理错误 (Error:No)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.job) + "/" + c.dep + "/" + c.sex);
        Fixture f;
        Workbook x = book({{"工号", "部门", "性别", "身高"}, {c.job, c.dep, c.sex, c.height}});
        EXPECT_EQ(f.imp.Check(x), c.markedCol == 0);
        const char* original[] = {c.job, c.dep, c.sex, c.height};
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(cell(x, 2, col), col == c.markedCol ? std::string(c.marked) : std::string(original[col - 1]));
        if (*c.message) {
            EXPECT_TRUE(f.said(c.message)) << c.message;
        }
    }
}

TEST(SheetImportCheck, HeaderMarksAndRequiredColumns) {
    Fixture f;
    // An unknown header is marked and ignored; one marked before is skipped silently; the
    // missing required department column blocks the run.
    Workbook x = book({{"工号", "籍贯", "(No)血型", "性别"}, {"DZ0001", "广东", "A", "男"}});
    EXPECT_FALSE(f.imp.Check(x));
    EXPECT_EQ(cell(x, 1, 2), "(No)籍贯");
    EXPECT_EQ(cell(x, 1, 3), "(No)血型");
    EXPECT_TRUE(f.said("Error: 请导入必填项 部门"));
    EXPECT_TRUE(f.said("检测到匹配不上字段,系统自动添加标记\"(no)\",如果不修正,系统将弃导入被标记字段"));
    ASSERT_EQ(f.imp.mapping().size(), 2u);
    EXPECT_EQ(f.imp.mapping()[1], std::make_pair(2, 4));

    // Unmatched columns alone do not block.
    Fixture g;
    Workbook y = book({{"工号", "部门", "籍贯"}, {"DZ0001", "总部", "广东"}});
    EXPECT_TRUE(g.imp.Check(y));
}

TEST(SheetImportRun, InputProblemsStopBeforeAnyRequest) {
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {"", "文件路径不可以为空"},
        {"  ", "文件路径不可以为空"},
        {"/nonexistent/book.xlsx", "excel文件不存在"},
    };
    for (const auto& c : cases) {
        Fixture f;
        auto res = f.imp.Run(c.path, {});
        EXPECT_FALSE(res.checked);
        ASSERT_EQ(f.lines.size(), 1u) << c.path;
        EXPECT_EQ(f.lines[0].second, c.message);
    }
}

TEST(SheetImportRun, QuotesAreDoubled) {
    EXPECT_EQ(core::QuoteSql("O'Brien''s"), "O''Brien''''s");
    EXPECT_EQ(core::QuoteSql("张三"), "张三");
}

} // namespace

// A failed check marks a copy beside the workbook and says so; the workbook is not written.
TEST(SheetImportRun, MarksGoIntoACopyBesideTheWorkbook) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tst_import_marks_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "员工.xlsx";
    {
        Workbook x = book({{"工号", "部门"}, {"DZ0001", "总部"}, {"DZ0002", "不存在"}});
        ASSERT_TRUE(x.SaveAs(path.string()));
    }
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes(path);
    Fixture f;
    std::string box;
    auto res = f.imp.Run(path.string(), {}, [&](const std::string& m) { box = m; }, {}, false);
    EXPECT_FALSE(res.checked);
    EXPECT_TRUE(res.marked);
    EXPECT_EQ(res.savedPath, (dir / "员工 (导入标记).xlsx").string());
    EXPECT_EQ(core::MarkedCopyPath(path.string()), res.savedPath);
    EXPECT_EQ(bytes(path), before);
    EXPECT_NE(box.find("员工 (导入标记).xlsx"), std::string::npos) << box;
    EXPECT_TRUE(f.said("错误项已标记在副本 " + res.savedPath + ", 原工作簿未改动"));
    Workbook marked;
    marked.SetFilePath(res.savedPath);
    ASSERT_TRUE(marked.InitExce());
    EXPECT_EQ(cell(marked, 3, 2), "(Error:No)不存在");
    EXPECT_EQ(cell(marked, 2, 2), "总部");
    fs::remove_all(dir);
}

// Cells the import cannot send as typed (a character outside the wire's set, a department
// short name two departments share) are marked, never sent as something else.
TEST(SheetImportCheck, UnsendableCharactersAndAmbiguousDepartmentsAreMarked) {
    core::ClientContext ctx;
    std::vector<std::pair<int, std::string>> lines;
    ctx.setOutput([&](int l, const std::string& t) { lines.emplace_back(l, t); });
    core::SheetImporter imp{ctx, 8};
    imp.setDefinitions({{0, 1, 12, 0, "JobNum", "工号", "varchar"},
                        {0, 2, 62, 0, "DepShortname", "部门", "varchar"},
                        {1, 3, 22, 0, "EmpName", "姓名", "varchar"}},
                       {}, {{1, "总部", "总部"}, {2, "销售部", "华东区/销售部"}, {3, "销售部", "华南区/销售部"}});
    Workbook x = book({{"工号", "部门", "姓名"}, {"DZ1", "总部", "王䶮"}, {"DZ2", "销售部", "李四"}, {"DZ3", "总部", "张三"}});
    EXPECT_FALSE(imp.Check(x));
    EXPECT_EQ(cell(x, 2, 3), "(Error:No)王䶮");
    EXPECT_EQ(cell(x, 3, 2), "(Error:No)销售部");
    EXPECT_EQ(cell(x, 4, 2), "总部");
    EXPECT_EQ(cell(x, 4, 3), "张三");
    auto said = [&](const std::string& t) {
        return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.second == t; });
    };
    EXPECT_TRUE(said("姓名 中的字符 \"䶮\" 无法保存(系统字符集不支持), 请改用其他写法"));
    EXPECT_TRUE(said("部门 销售部 不唯一, 可能是: 华东区/销售部, 华南区/销售部; 请先改名区分"));
}

namespace {

// A stand-in for the server on the other end of a socket pair. It answers nothing until the
// client has gone quiet, so a client that waited for each reply before its next request would
// show up as one request per round; and it answers each request by what that row says, so a
// reply given to the wrong row shows up as a wrong mark. Job numbers starting "DUP" exist,
// "RES" are reserved, "FAIL" cannot be checked, "BAD" are refused on insert; ID cards starting
// "DUPC" exist; a job number inserted earlier exists from then on.
class ScriptedServer {
public:
    explicit ScriptedServer(int fd) : fd_(fd), thread_([this] { serve(); }) {}
    ~ScriptedServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    // How many requests arrived before each round of answers.
    std::vector<size_t> rounds() {
        std::lock_guard lock(m_);
        return rounds_;
    }

private:
    static std::string quoted(const std::string& cond) {
        auto a = cond.find('\''), b = cond.rfind('\'');
        return a == std::string::npos || b <= a ? std::string() : cond.substr(a + 1, b - a - 1);
    }
    bool readAll(void* p, size_t n) {
        for (size_t got = 0; got < n;) {
            ssize_t r = ::read(fd_, static_cast<char*>(p) + got, n - got);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    net::NetPacket answer(const net::NetPacket& q, const std::string& block) {
        net::NetPacket a;
        if (q.requestClass == 0x0E && q.operation == 0x05) {
            const std::string job = quoted(q.text1Str()), card = quoted(q.payloadStr());
            if (job.rfind("FAIL", 0) == 0) {
                a.status = -1;
                a.setPayloadText("查重条件无效");
            } else {
                a.status = (job.rfind("DUP", 0) == 0 || inserted_.count(job) ? 1 : 0) |
                           (card.rfind("DUPC", 0) == 0 ? 2 : 0) | (job.rfind("RES", 0) == 0 ? 4 : 0);
            }
        } else {
            // names NUL values NUL; the job number is the first value.
            const std::string values = block.substr(block.find('\0') + 1);
            const std::string job = quoted(values.substr(0, values.find(',')));
            if (job.rfind("BAD", 0) == 0 || inserted_.count(job)) {
                a.status = -1;
                a.setPayloadText(inserted_.count(job) ? "工号已经存在" : "身份证号 校验位错误");
                a.length = 0;
            } else {
                inserted_.insert(job);
                a.status = int32_t(inserted_.size());
            }
        }
        return a;
    }
    void serve() {
        for (;;) {
            std::vector<std::pair<net::NetPacket, std::string>> got;
            for (;;) {
                pollfd pf{fd_, POLLIN, 0};
                if (::poll(&pf, 1, got.empty() ? 10000 : 150) <= 0) break;
                net::NetPacket q;
                if (!readAll(&q, sizeof q)) return;
                std::string block;
                if (q.length > net::kInlinePayload) {
                    block.resize(q.length);
                    if (!readAll(block.data(), block.size())) return;
                } else {
                    block.assign(q.payload, std::min<size_t>(q.length, sizeof q.payload));
                }
                got.emplace_back(q, block);
            }
            if (got.empty()) return;
            {
                std::lock_guard lock(m_);
                rounds_.push_back(got.size());
            }
            for (auto& [q, block] : got) {
                net::NetPacket a = answer(q, block);
                if (::write(fd_, &a, sizeof a) != ssize_t(sizeof a)) return;
            }
        }
    }
    int fd_;
    std::set<std::string> inserted_;
    std::mutex m_;
    std::vector<size_t> rounds_;
    std::thread thread_;
};

struct PipelineFixture {
    core::ClientContext ctx;
    std::vector<std::pair<int, std::string>> lines;
    core::SheetImporter imp{ctx, 8};
    std::unique_ptr<ScriptedServer> server;
    PipelineFixture() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ctx.conn.adopt(fds[0]);
        server = std::make_unique<ScriptedServer>(fds[1]);
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        imp.setDefinitions({{0, 1, 12, 0, "JobNum", "工号", "varchar"},
                            {1, 2, 25, 0, "IDCard", "身份证号", "varchar"},
                            {0, 3, 62, 0, "DepShortname", "部门", "varchar"}},
                           {}, {{1, "总部"}});
    }
};

} // namespace

// Rows go out a batch at a time, and every reply still lands on its own row: the marks, the
// messages (in row order, as row by row) and the counts are those of each row's own answer.
TEST(SheetImportPipeline, RepliesReadInOrderLandOnTheirOwnRows) {
    PipelineFixture f;
    Workbook x = book({{"工号", "身份证号", "部门"},
                       {"J01", "C01", "总部"},   // 2: inserted
                       {"DUP3", "C03", "总部"},  // 3: job number exists
                       {"J04", "DUPC4", "总部"}, // 4: ID card exists
                       {"BAD5", "C05", "总部"},  // 5: refused on insert
                       {"J01", "C06", "总部"},   // 6: row 2's number: exists once row 2 is in
                       {"RES7", "C07", "总部"},  // 7: reserved for a reinstatement
                       {"J08", "C08", "总部"},
                       {"J09", "C09", "总部"},
                       {"J10", "C10", "总部"}});
    ASSERT_TRUE(f.imp.Check(x));
    f.lines.clear();
    auto n = f.imp.ImportRows(x);
    EXPECT_EQ(n.succeeded, 4);
    EXPECT_EQ(n.failed, 5);
    EXPECT_EQ(n.done, 9);
    EXPECT_FALSE(n.stopped);
    const std::vector<std::pair<int, std::string>> expected = {
        {net::MsgTip, "Error: 工号(DUP3)已经存在 请改正后再导入"},
        {net::MsgTip, "Error: 身份证号码(DUPC4)已经存在 请改正后再导入"},
        {net::MsgError, "添加工号(BAD5)身份证号 校验位错误"},
        {net::MsgTip, "Error: 工号(J01)已经存在 请改正后再导入"},
        {net::MsgTip, "Error: 工号(RES7)将被复职员工占用 请改正后再导入"},
    };
    EXPECT_EQ(f.lines, expected);
    struct Mark {
        int row, col;
        const char* text;
    };
    const Mark marks[] = {{2, 1, "J01"},        {3, 1, "(Error:No)DUP3"}, {4, 2, "(Error:No)DUPC4"}, {4, 1, "J04"},
                          {5, 1, "BAD5"},       {6, 1, "(Error:No)J01"},  {7, 1, "(Error:No)RES7"},  {8, 1, "J08"},
                          {10, 2, "C10"}};
    for (const Mark& m : marks) EXPECT_EQ(cell(x, m.row, m.col), m.text) << m.row << "," << m.col;
    // Rows 2-5 checked together (row 6 repeats row 2's number, so it waits for row 2's
    // insert), then the inserts of rows 2 and 5; rows 6-10, then the inserts of 8-10.
    EXPECT_EQ(f.server->rounds(), (std::vector<size_t>{4, 2, 5, 3}));
}

// A check the server cannot answer ends the run there: the rows before it in the batch are
// still inserted, the rows after it are not, and the connection stays in step.
TEST(SheetImportPipeline, AFailedCheckEndsTheRunAfterTheRowsBeforeIt) {
    PipelineFixture f;
    Workbook x = book({{"工号", "身份证号", "部门"},
                       {"J01", "C01", "总部"},
                       {"FAIL2", "C02", "总部"},
                       {"J03", "C03", "总部"}});
    ASSERT_TRUE(f.imp.Check(x));
    f.lines.clear();
    auto n = f.imp.ImportRows(x);
    EXPECT_TRUE(n.stopped);
    EXPECT_EQ(n.succeeded, 1);
    EXPECT_EQ(n.failed, 0);
    EXPECT_EQ(f.lines, (std::vector<std::pair<int, std::string>>{{net::MsgError, "查重条件无效"}}));
    EXPECT_EQ(f.server->rounds(), (std::vector<size_t>{3, 1}));
    // The next request is answered as its own: nothing of the batch was left unread.
    net::NetPacket p(0x0E, 0x05);
    p.setText1("JobNum='J01'");
    ASSERT_TRUE(net::SendWithText(p, f.ctx.conn, "IdCard=''"));
    ASSERT_TRUE(net::RecvPacket(f.ctx.conn, p));
    EXPECT_EQ(p.status, 1);
}
