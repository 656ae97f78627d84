// The import's checks on a workbook before anything is sent: which cells get which mark, and
// what blocks the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/core/context.h"
#include "client/excel/workbook.h"
#include "client/excel/sheet_import.h"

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
