// The administration windows' rules without a display: dictionary name limits and the search
// that wraps, right-change codes and the user dialog's button rules, and how home-page panels
// count their rows, stack and merge cells.
#include <gtest/gtest.h>

#include "client/core/dictionary_rules.h"
#include "client/core/home_page.h"
#include "client/core/user_manager.h"
#include "net/gbk.h"

namespace {

// Sink stores each message as a level and text pair, so a test can check both how many messages a
// rule gave and at which level each came.
struct Sink {
    std::vector<std::pair<int, std::string>> lines;
    // The returned callback captures this, so the Sink must outlive every call made through it;
    // each test keeps the Sink in the same scope as the rule it calls.
    net::MessageSink fn() {
        return [this](int l, const std::string& t) { lines.emplace_back(l, t); };
    }
};

// Concatenates n copies of s, and gives an empty string for n of zero or less; the name tests use
// it to build names out of multibyte characters.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The cases show each Chinese character counting as two units against the limit. Index names take
// up to 39: 39 'a' pass and 40 are refused, and 19 characters plus one letter (39) pass while 20
// characters (40) are refused. Detail names take up to 49 in the same way.
TEST(DictPage, NameLimitsCountGbkBytes) {
    struct Case {
        core::DictName kind;
        std::string name;
        // A null refusal marks a name that must pass without any message.
        const char* refusal; // nullptr: accepted
    };
    const Case cases[] = {
        {core::DictName::Index, std::string(39, 'a'), nullptr},
        {core::DictName::Index, std::string(40, 'a'), "索引名长度超长"},
        {core::DictName::Index, repeat("字", 19) + "a", nullptr},
        {core::DictName::Index, repeat("字", 20), "索引名长度超长"},
        {core::DictName::Index, "", "索引项名称不能为空"},
        {core::DictName::Detail, std::string(49, 'b'), nullptr},
        {core::DictName::Detail, std::string(50, 'b'), "解释项名称长度超长"},
        {core::DictName::Detail, repeat("项", 24) + "b", nullptr},
        {core::DictName::Detail, repeat("项", 25), "解释项名称长度超长"},
        {core::DictName::Detail, "", "解释项名称不能为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sink s;
        // CheckDictName returns true exactly when no refusal is expected; the reason only ever
        // reaches the sink.
        EXPECT_EQ(core::CheckDictName(c.kind, c.name, s.fn()), c.refusal == nullptr);
        if (c.refusal) {
            // A refused name gives exactly one message at level 2, and an empty name gets its own
            // message rather than the length one.
            ASSERT_EQ(s.lines.size(), 1u);
            EXPECT_EQ(s.lines[0], std::make_pair(2, std::string(c.refusal)));
        } else {
            EXPECT_TRUE(s.lines.empty());
        }
    }
}

// FindWrapped scans from just after current to the end, then from the top, and reaches the current
// item last, returning -1 when nothing matches. Matching is by containment: "职" matches both "职位"
// and "离职类型". Trace from 4: the end of the list is reached at once, the scan wraps to 0, and the
// first match is at index 2.
TEST(DictPage, SearchWrapsAroundFromTheSelection) {
    const std::vector<std::string> list = {"性别", "婚姻状况", "职位", "离职类型", "离职原因"};
    struct Case {
        int current;
        const char* needle;
        int expect;
    };
    const Case cases[] = {
        {-1, "职", 2}, // from the top
        {2, "职", 3},  // after the selection
        {4, "职", 2},  // the last one selected: wraps to a match near the top
        {4, "性别", 0},
        {3, "离职类型", 3}, // only the selection itself matches: found again
        {1, "无此项", -1},
    };
    // A current of -1 means nothing is selected, so the scan begins at index 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.needle) + " from " + std::to_string(c.current));
        EXPECT_EQ(core::FindWrapped(list, c.current, c.needle), c.expect);
    }
    // An empty list finds nothing, even with no selection.
    EXPECT_EQ(core::FindWrapped({}, -1, "x"), -1);
}

// Status -2 gives the duplicate text at level 2 and returns false. Status -1 joins the error
// prefix and the reason at level 1 and returns false. A status of 0 or 17 gives the done text at
// level 4 and returns true. Each call emits exactly one message.
TEST(DictPage, ReplyStatusPicksTheMessage) {
    struct Case {
        int status;
        bool ok;
        int level;
        const char* text;
    };
    const Case cases[] = {{-2, false, 2, "dup"}, {-1, false, 1, "err: why"}, {0, true, 4, "done"}, {17, true, 4, "done"}};
    for (const auto& c : cases) {
        Sink s;
        EXPECT_EQ(core::ReportDictReply(c.status, "dup", "err: ", "why", "done", s.fn()), c.ok);
        ASSERT_EQ(s.lines.size(), 1u);
        EXPECT_EQ(s.lines[0], std::make_pair(c.level, std::string(c.text)));
    }
}

// The code adds 1 when the box is being unchecked and 2 when the change also covers the children.
// Functions unchecked with children is 1+2=3, and checked without children is 0. The Home tree
// never gets the 2: unchecked with children still gives 1.
TEST(UserManager, RightChangeCodes) {
    using core::RightsTree;
    struct Case {
        RightsTree tree;
        bool checked, children;
        int code;
    };
    const Case cases[] = {
        {RightsTree::Functions, false, false, 1}, {RightsTree::Functions, true, false, 0},
        {RightsTree::Functions, false, true, 3},  {RightsTree::Functions, true, true, 2},
        {RightsTree::Departments, false, true, 3}, {RightsTree::Reports, true, true, 2},
        {RightsTree::Home, false, true, 1},       {RightsTree::Home, true, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::RightChangeCode(c.tree, c.checked, c.children), c.code)
            << static_cast<int>(c.tree) << c.checked << c.children;
    }
    // Only the codes carrying the children part (2 and 3) cover a subtree; code 1 does not.
    EXPECT_TRUE(core::ChangeCoversSubtree(2));
    EXPECT_TRUE(core::ChangeCoversSubtree(3));
    EXPECT_FALSE(core::ChangeCoversSubtree(1));
    // Function and report trees fail on 0 as well; the others only on a negative status.
    EXPECT_FALSE(core::RightChangeAccepted(RightsTree::Functions, 0));
    EXPECT_FALSE(core::RightChangeAccepted(RightsTree::Reports, 0));
    EXPECT_TRUE(core::RightChangeAccepted(RightsTree::Departments, 0));
    EXPECT_TRUE(core::RightChangeAccepted(RightsTree::Home, 0));
    EXPECT_FALSE(core::RightChangeAccepted(RightsTree::Home, -2));
}

// ButtonsAtOpening sets the first button state from the level (0, 1 or 2). SelectUser then changes
// that same struct in place according to whether the chosen row is the user's own. It returns
// effects telling the view whether to load rights and whether, and how, to change the check boxes.
TEST(UserManager, ButtonsFollowTheLevelAndTheSelectedRow) {
    auto plain = core::ButtonsAtOpening(0);
    EXPECT_FALSE(plain.chooseEmployee || plain.addUser || plain.deleteUser || plain.setAdmin || plain.unsetAdmin ||
                 plain.selectButtons);
    // A plain user selecting another user loads their rights but gets no button and no checks.
    auto e = core::SelectUser(0, false, plain);
    // At level 0 the rights of the chosen user are still loaded for viewing, but the check boxes
    // are left as they are.
    EXPECT_TRUE(e.loadRights);
    EXPECT_FALSE(e.changeChecks);
    EXPECT_FALSE(plain.deleteUser || plain.selectButtons);

    auto admin = core::ButtonsAtOpening(1);
    EXPECT_TRUE(admin.addUser && admin.deleteUser && admin.selectButtons);
    EXPECT_FALSE(admin.setAdmin || admin.unsetAdmin);
    // At level 1, choosing one's own row keeps the rights on screen and makes the checks inactive.
    // It also removes delete and the select buttons, so the user's own account cannot be changed
    // from here.
    e = core::SelectUser(1, true, admin); // own row
    EXPECT_FALSE(e.loadRights);
    EXPECT_TRUE(e.changeChecks);
    EXPECT_FALSE(e.checksActive);
    EXPECT_FALSE(admin.deleteUser || admin.selectButtons);
    // Choosing another user at level 1 brings back the buttons that the own-row choice took away.
    e = core::SelectUser(1, false, admin);
    EXPECT_TRUE(e.checksActive);
    EXPECT_TRUE(admin.deleteUser && admin.selectButtons);
    EXPECT_FALSE(admin.setAdmin); // never at level 1

    // At level 2 the admin buttons and delete follow the row: all off on one's own row, all on for
    // anyone else.
    auto super = core::ButtonsAtOpening(2);
    core::SelectUser(2, true, super);
    EXPECT_FALSE(super.setAdmin || super.unsetAdmin || super.deleteUser);
    core::SelectUser(2, false, super);
    EXPECT_TRUE(super.setAdmin && super.unsetAdmin && super.deleteUser);
}

// A module row as the server sends it: sixteen strings.
std::string moduleRow(const std::vector<std::string>& fields) {
    // Each field is converted to GBK and ends with a NUL; the parser reads the sixteen fields by
    // position.
    std::string out;
    for (const auto& f : fields) out += net::toGbk(f) + '\0';
    return out;
}

// Each text ends with a NUL, and one more NUL is added: the empty string at which AppendPanelCells
// stops reading a payload.
std::string cells(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += net::toGbk(t) + '\0';
    return out + '\0';
}

// Only views the string's bytes, so the string must outlive the span; the tests keep each payload
// in a named local.
std::span<const char> span(const std::string& s) { return {s.data(), s.size()}; }

// Builds one row with fixed numbers, three columns of widths 100, 80 and 60 with only the third
// flagged, and kinds as the per-column merge choice. The extra NUL after the row is the empty
// string that ends the row list.
core::HomePanel panel(const std::string& titles, const std::string& kinds = "0,0,0") {
    std::vector<core::HomePanel> out;
    std::string row = moduleRow({"7", "提醒", "15", "12", "30", "18", "15453630", "11", "0", "2", "0", "1", titles,
                                 "100,80,60", kinds, "0,0,1"}) +
                      '\0';
    // AppendModuleRows reads rows until the empty string after the last one, and appends one panel
    // per row.
    core::AppendModuleRows(span(row), out);
    EXPECT_EQ(out.size(), 1u);
    // If parsing gave no panel, the failed EXPECT is recorded and a default panel lets the test go
    // on.
    return out.empty() ? core::HomePanel{} : out[0];
}

// Titles are split at commas only, so "姓名|员工" stays one title; widths and flags are matched to
// columns by position.
TEST(HomePage, ModuleRowsGiveTablePanels) {
    auto p = panel("部门,姓名|员工,天数");
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.colour, 15453630u);
    ASSERT_EQ(p.columns.size(), 3u);
    EXPECT_EQ(p.columns[1].title, "姓名|员工");
    EXPECT_EQ(p.columns[2].width, 60);
    EXPECT_TRUE(p.columns[2].flag);
    // With no cells yet the height is 26 plus 30, and the width is at least 130.
    EXPECT_EQ(p.rect.height(), 26 + 30);
    EXPECT_GE(p.rect.width(), 130);
    // Four empty lists: a panel without columns.
    std::vector<core::HomePanel> out;
    // Four empty list fields still parse into a panel, which then has no columns and exactly the
    // 130 minimum width.
    std::string row = moduleRow({"8", "空", "15", "12", "30", "18", "0", "11", "0", "2", "0", "1", "", "", "", ""}) + '\0';
    core::AppendModuleRows(span(row), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].columns.empty());
    EXPECT_EQ(out[0].rect.width(), 130);
}

// AppendPanelCells trims spaces, drops texts that are blank after trimming, and stops at the first
// empty string. Each row of three cells, full or partial, adds 18 to the height. Trace: the first
// payload keeps 1, 2, 3 and 4, and the second adds 5 before its empty string, so five cells make
// two rows.
TEST(HomePage, CellsFillRowsAndSkipBlanks) {
    auto p = panel("a,b,c");
    core::ResetPanelCells(p);
    // Taken after ResetPanelCells, so every later height can be compared with the height of a
    // panel without cells.
    const int base = p.rect.height();
    // Seven texts over three columns: three rows, the last with one cell; blanks take no place.
    auto first = cells({" 1 ", "2", "   ", "3", "4"});
    auto second = cells({"5", "", "6", "7"});
    core::AppendPanelCells(p, span(first));
    core::AppendPanelCells(p, span(second));
    EXPECT_EQ(p.cells, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The second payload ends at its empty string: 6 and 7 never arrive.
    EXPECT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.rect.height(), base + 2 * 18);
    auto third = cells({"6", "7"});
    core::AppendPanelCells(p, span(third));
    EXPECT_EQ(p.rowCount(), 3);
    EXPECT_EQ(p.rect.height(), base + 3 * 18);
    // Reset empties the cells and brings the height back to the base.
    core::ResetPanelCells(p);
    EXPECT_TRUE(p.cells.empty());
    EXPECT_EQ(p.rect.height(), base);
}

// Only the exact text "0" is blanked; "00" and "10" show as given, and showZero stops the
// blanking.
TEST(HomePage, ZeroIsBlankUnlessShown) {
    auto p = panel("a,b,c");
    EXPECT_EQ(p.shownText("0"), "");
    EXPECT_EQ(p.shownText("00"), "00");
    EXPECT_EQ(p.shownText("10"), "10");
    p.showZero = true;
    EXPECT_EQ(p.shownText("0"), "0");
}

// LayoutPanels places the panels down a column from (20,20) with 25 between them. It sets the
// first title button's right edge 2 in from the panel's right and the second one 34 in. It returns
// a size 100 past the rightmost edge and 25 below the last panel, but never narrower than the
// width passed in, as the call with 5000 shows.
TEST(HomePage, PanelsStackAndCollapsedOnesTakeTheirTitle) {
    std::vector<core::HomePanel> ps = {panel("a,b,c"), panel("a,b,c")};
    core::ResetPanelCells(ps[0]);
    auto rows = cells({"1", "2", "3", "4", "5", "6"});
    core::AppendPanelCells(ps[0], span(rows));
    auto size = core::LayoutPanels(ps, 100, 100);
    EXPECT_EQ(ps[0].rect.top, 20);
    EXPECT_EQ(ps[0].rect.left, 20);
    EXPECT_EQ(ps[1].rect.top, ps[0].rect.bottom + 25);
    EXPECT_EQ(ps[0].titleButtons[0].right, ps[0].rect.right - 2);
    EXPECT_EQ(ps[0].titleButtons[1].right, ps[0].rect.right - 34);
    EXPECT_EQ(size.width, ps[0].rect.right + 100);
    EXPECT_EQ(size.height, ps[1].rect.bottom + 25);
    // Button 1 collapses and 2 expands, and both return false. Button 8 returns true, and 4
    // returns false.
    EXPECT_FALSE(core::ClickTitleButton(ps[0], 1)); // collapse
    core::LayoutPanels(ps, 100, 100);
    // A collapsed panel keeps only its 26-high title, so the next panel moves up to 20+26+25 = 71.
    EXPECT_EQ(ps[1].rect.top, 20 + 26 + 25);
    EXPECT_FALSE(core::ClickTitleButton(ps[0], 2)); // expand
    EXPECT_TRUE(ps[0].expanded());
    EXPECT_TRUE(core::ClickTitleButton(ps[0], 8)); // reload
    EXPECT_FALSE(core::ClickTitleButton(ps[0], 4));
    EXPECT_EQ(core::LayoutPanels(ps, 5000, 4000).width, 5000);
}

// ColumnRuns returns (first row, row count) runs. Equal texts in neighbouring rows join only in
// columns whose kind is 1. Trace for column 0: 财务, 财务, 人事, 财务 gives (0,2), (2,1), (3,1). Column 2
// has three runs, because the fourth row has only two cells.
TEST(HomePage, EqualNeighboursMergeOnlyInMergingColumns) {
    auto p = panel("a,b,c", "1,0,0");
    core::ResetPanelCells(p);
    auto rows = cells({"财务", "x", "1", "财务", "x", "2", "人事", "x", "3", "财务", "y"});
    core::AppendPanelCells(p, span(rows));
    struct Case {
        int column;
        std::vector<std::pair<int, int>> runs;
    };
    const Case cases[] = {
        {0, {{0, 2}, {2, 1}, {3, 1}}},       // a run breaks at a different text and starts again
        {1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}}, // plain: equal texts stay apart
        {2, {{0, 1}, {1, 1}, {2, 1}}},       // the short last row has no cell here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<std::pair<int, int>> got;
        // The runs are copied into pairs so that the whole list can be compared at once.
        for (const auto& r : core::ColumnRuns(p, c.column)) got.emplace_back(r.row, r.rows);
        EXPECT_EQ(got, c.runs);
    }
}

} // namespace
