#include <gtest/gtest.h>

#include <algorithm>

#include "client/core/organization_tree.h"
#include "net/gbk.h"

namespace {

// A RowStream payload from rows of strings.
std::string stream(std::initializer_list<std::initializer_list<const char*>> rows) {
    std::string out;
    for (const auto& row : rows)
        for (const char* s : row) {
            out += net::toGbk(s);
            out.push_back('\0');
        }
    out.push_back('\0');
    return out;
}

// "name(id)[*]" lines, indented by depth, so whole trees compare as one text.
std::string dump(const core::TreeAccess& t, core::TreeItem first = nullptr, int depth = 0, bool top = true) {
    std::string out;
    for (core::TreeItem i = top ? t.firstRoot() : first; i; i = t.nextSibling(i)) {
        out += std::string(depth * 2, ' ') + t.itemText(i) + "(" + std::to_string(t.itemId(i)) + ")" +
               (t.isChecked(i) ? "*" : "") + "\n";
        out += dump(t, t.firstChild(i), depth + 1, false);
    }
    return out;
}

void load(core::OrganizationTree& t, const std::string& s) { core::AppendDepartmentRows(t, s); }

// 总部(1) > 财务部(12) > 会计组(13); 总部 > 人事部(14); 工厂(2) > 车间(21)
const std::string kCompany = stream({{"总部", "1", "0", "0"},
                                     {"财务部(12)", "12", "1", "1"},
                                     {"人事部", "14", "1", "1"},
                                     {"会计组", "13", "12", "1"},
                                     {"工厂", "2", "0", "0"},
                                     {"车间", "21", "2", "2"}});

} // namespace

TEST(OrganizationTree, BuildsFromDepartmentRows) {
    struct Case {
        const char* what;
        std::string rows;
        const char* tree;
    } cases[] = {
        {"company", kCompany,
         "总部(1)\n  财务部(12)(12)\n    会计组(13)\n  人事部(14)\n工厂(2)\n  车间(21)\n"},
        // C reuses the parent remembered from B, even though B itself was inserted in between.
        {"remembered parent", stream({{"A", "1", "0", "0"}, {"B", "2", "1", "1"}, {"C", "3", "1", "1"}}),
         "A(1)\n  B(2)\n  C(3)\n"},
        {"unknown parent lands at the root", stream({{"A", "1", "0", "0"}, {"X", "9", "77", "0"}}),
         "A(1)\nX(9)\n"},
        {"unknown parent under a known top level", stream({{"A", "1", "0", "0"}, {"X", "9", "77", "1"}}),
         "A(1)\nX(9)\n"},
        {"top-level id 0 searches the whole tree",
         stream({{"A", "1", "0", "0"}, {"B", "2", "1", "1"}, {"C", "3", "2", "0"}}), "A(1)\n  B(2)\n    C(3)\n"},
        {"parent 0 with a known top level goes under it",
         stream({{"A", "1", "0", "0"}, {"Z", "5", "1", "1"}, {"B", "2", "0", "1"}}), "A(1)\n  Z(5)\n  B(2)\n"},
        {"deep parent found inside its top level",
         stream({{"A", "1", "0", "0"}, {"B", "2", "1", "1"}, {"C", "3", "2", "1"}, {"D", "4", "3", "1"}}),
         "A(1)\n  B(2)\n    C(3)\n      D(4)\n"},
        {"empty stream", std::string(1, '\0'), ""},
        {"row cut short is dropped", stream({{"A", "1", "0", "0"}}).substr(0, 6), ""},
    };
    for (const auto& c : cases) {
        core::OrganizationTree t;
        load(t, c.rows);
        EXPECT_EQ(dump(t), c.tree) << c.what;
    }
}

TEST(OrganizationTree, EmptyPayloadAddsNothing) {
    core::OrganizationTree t;
    core::AppendDepartmentRows(t, {});
    EXPECT_EQ(t.firstRoot(), nullptr);
}

TEST(OrganizationTree, RememberedParentIsReusedWithoutSearching) {
    // The second row names parent 5 again; a fresh search would find the second "5" node at the
    // root, the remembered one is the child of 1.
    core::OrganizationTree t;
    load(t, stream({{"A", "1", "0", "0"}, {"P", "5", "1", "1"}}));
    t.appendItem(nullptr, "Q", 5);
    load(t, stream({{"x", "6", "5", "0"}, {"y", "7", "5", "0"}}));
    EXPECT_EQ(dump(t), "A(1)\n  P(5)\n    x(6)\n    y(7)\nQ(5)\n");
}

TEST(OrganizationTree, ApplyTreeChecksMethodsAndErrors) {
    core::OrganizationTree t;
    load(t, kCompany);
    std::vector<std::pair<int, std::string>> lines;
    auto sink = [&](int l, const std::string& s) { lines.emplace_back(l, s); };
    core::ApplyTreeChecks(t,
                          stream({{"1", "1", "0", "0"},     // root level search
                                  {"13", "1", "12", "1"},   // among the parent's children
                                  {"21", "1", "0", "2"},    // whole tree: parent 0 under a top level
                                  {"14", "0", "1", "1"},    // unchecked stays unchecked
                                  {"99", "1", "0", "0"},    // missing at the root
                                  {"98", "1", "12", "1"},   // missing among the children
                                  {"97", "1", "55", "0"}}), // missing in the whole tree
                          sink);
    EXPECT_EQ(dump(t), "总部(1)*\n  财务部(12)(12)\n    会计组(13)*\n  人事部(14)\n工厂(2)\n  车间(21)*\n");
    const std::vector<std::pair<int, std::string>> expected = {
        {net::MsgError, "树节点搜索失败 ID:99, 父ID:0, 首层ID:0  方法:首层搜索"},
        {net::MsgError, "树节点搜索失败 ID:98, 父ID:12, 首层ID:1  方法:父ID搜索"},
        {net::MsgError, "树节点搜索失败 ID:97, 父ID:55, 首层ID:0  方法:整树搜索"},
    };
    EXPECT_EQ(lines, expected);
}

TEST(OrganizationTree, FindSetChecksCopyDelete) {
    core::OrganizationTree t;
    load(t, kCompany);
    core::TreeItem root = t.firstRoot();
    core::TreeItem acct = core::FindById(t, root, 13);
    ASSERT_NE(acct, nullptr);
    EXPECT_EQ(t.itemText(acct), "会计组");
    EXPECT_EQ(core::FindById(t, root, 404), nullptr);
    EXPECT_EQ(core::FindSiblingById(t, root, 2), t.nextSibling(root));
    EXPECT_EQ(core::FindSiblingById(t, root, 13), nullptr); // siblings only

    core::TreeItem finance = core::FindById(t, root, 12);
    core::SetSubtreeChecks(t, t.firstChild(root), true); // 财务部, its child and its sibling
    EXPECT_EQ(dump(t), "总部(1)\n  财务部(12)(12)*\n    会计组(13)*\n  人事部(14)*\n工厂(2)\n  车间(21)\n");
    core::SetSubtreeChecks(t, finance, false);
    EXPECT_FALSE(t.isChecked(acct));

    core::OrganizationTree copy;
    core::CopyTree(t, t.firstRoot(), copy, nullptr);
    core::SetSubtreeChecks(copy, copy.firstRoot(), false); // checks are not part of a copy
    core::SetSubtreeChecks(t, t.firstRoot(), false);
    EXPECT_EQ(dump(copy), dump(t));

    core::OrganizationTree branch;
    core::TreeItem host = branch.appendItem(nullptr, "host", 100);
    core::CopyTree(t, finance, branch, host); // finance and its later siblings
    EXPECT_EQ(dump(branch), "host(100)\n  财务部(12)(12)\n    会计组(13)\n  人事部(14)\n");

    core::DeleteAll(t);
    EXPECT_EQ(t.firstRoot(), nullptr);
}

TEST(OrganizationTree, DisplayTextRules) {
    struct Case {
        const char* old;
        const char* arg;
        const char* renamed;
        const char* head;
    } cases[] = {
        {"财务部 张三", "会计部", "会计部 张三", "财务部 张三 会计部"},
        // The staff count belongs to the department and survives a rename.
        {"财务部(12) 张三", "李四", "李四(12) 张三", "财务部(12) 李四"},
        {"财务部", "会计部", "会计部", "财务部 会计部"},
        {"财务部(12)", "李四", "李四(12)", "财务部(12) 李四"},
        {"部(1) 王 五", "新", "新(1) 王 五", "部(1) 新"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::RenamedDepartmentText(c.old, c.arg), c.renamed) << c.old;
        EXPECT_EQ(core::HeadDepartmentText(c.old, c.arg), c.head) << c.old;
    }
    // A department made in this session reads like a loaded one, so heads replace each other
    // instead of piling up, and a rename keeps its count.
    std::string added = core::NewDepartmentText("QC组");
    EXPECT_EQ(added, "QC组(0)");
    added = core::HeadDepartmentText(added, "张三");
    added = core::HeadDepartmentText(added, "李四");
    EXPECT_EQ(added, "QC组(0) 李四");
    added = core::RenamedDepartmentText(added, "品控组");
    EXPECT_EQ(core::HeadDepartmentText(added, "王五"), "品控组(0) 王五");
    EXPECT_EQ(core::SelectedDepartmentName("财务部(12) 张三"), "财务部(12)");
    EXPECT_EQ(core::SelectedDepartmentName("财务部"), "财务部");
}

TEST(OrganizationTree, DepartmentPath) {
    core::OrganizationTree t;
    load(t, stream({{"总部", "1", "0", "0"}, {"财务部(12) 张三", "12", "1", "1"}, {" 会计组 ", "13", "12", "1"}}));
    EXPECT_EQ(core::DepartmentPath(t, core::FindById(t, t.firstRoot(), 13)), "总部-财务部-会计组");
    EXPECT_EQ(core::DepartmentPath(t, t.firstRoot()), "总部");
    EXPECT_EQ(core::DepartmentPath(t, nullptr), "");
}

TEST(OrganizationTree, AddPlansFollowLevelRules) {
    core::OrganizationTree t;
    load(t, kCompany);
    core::TreeItem top = t.firstRoot();
    core::TreeItem acct = core::FindById(t, top, 13);
    core::OrganizationTree empty;
    const std::string rootRefused =
        "添加同级部门 只有超级管理员才能添加根部门 请改用\"添加下级部门\" 或者 非根部门的同级部门";
    struct Case {
        const char* what;
        const core::TreeAccess* tree;
        core::TreeItem selected;
        int level;
        bool ok;
        int32_t parentId, topId;
        std::string message;
    } cases[] = {
        {"admin: sibling of a nested department", &t, acct, 1, true, 12, 1, ""},
        {"admin: sibling of a top level", &t, top, 1, false, 0, 0, rootRefused},
        {"super: sibling of a top level", &t, top, 2, true, 0, 0, ""},
        {"empty tree, admin", &empty, nullptr, 1, false, 0, 0, rootRefused},
        {"empty tree, super", &empty, nullptr, 2, true, 0, 0, ""},
        {"no selection", &t, nullptr, 2, false, 0, 0, "添加同级部门 请选择部门"},
    };
    for (const auto& c : cases) {
        auto plan = core::PlanAddSibling(*c.tree, c.selected, c.level);
        EXPECT_EQ(plan.ok, c.ok) << c.what;
        EXPECT_EQ(plan.parentId, c.parentId) << c.what;
        EXPECT_EQ(plan.topId, c.topId) << c.what;
        EXPECT_EQ(plan.message, c.message) << c.what;
    }
    EXPECT_EQ(core::PlanAddSibling(t, nullptr, 2).level, net::MsgError);

    auto child = core::PlanAddChild(t, acct);
    EXPECT_TRUE(child.ok);
    EXPECT_EQ(child.parentId, 13);
    EXPECT_EQ(child.topId, 1);
    auto underTop = core::PlanAddChild(t, top);
    EXPECT_EQ(underTop.topId, 1); // the parent is its own top-level ancestor
    auto none = core::PlanAddChild(t, nullptr);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "添加下级部门 请选择上级部门");
}

// After a delete the selection stays among the siblings: the next one, else the one before, and
// only when none is left the parent.
TEST(OrganizationTree, SelectionAfterRemovalStaysAmongSiblings) {
    core::OrganizationTree t;
    load(t, kCompany);
    auto byId = [&](int32_t id) { return core::FindById(t, t.firstRoot(), id); };
    struct Case {
        int32_t removed, expect; // 0: nothing left to select
    };
    const Case cases[] = {
        {12, 14}, // 财务部: the next sibling 人事部
        {14, 12}, // 人事部, the last child: the one before
        {13, 12}, // 会计组, an only child: its parent
        {2, 1},   // 工厂, the last root: the root before
    };
    for (const Case& c : cases) {
        core::TreeItem got = core::SelectionAfterRemoval(t, byId(c.removed));
        EXPECT_EQ(got ? t.itemId(got) : 0, c.expect) << "removing " << c.removed;
    }
    EXPECT_EQ(core::SelectionAfterRemoval(t, nullptr), nullptr);
}

// A department chosen in the tree limits the employee part of any view's condition to it and the
// departments below it; what the attribute filter asked for still applies beside it.
TEST(OrganizationTree, DepartmentConditionCoversTheSubtree) {
    core::OrganizationTree t;
    load(t, kCompany);
    std::vector<int32_t> ids = core::SubtreeIds(t, core::FindById(t, t.firstRoot(), 1));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 12, 13, 14}));
    EXPECT_EQ(core::SubtreeIds(t, core::FindById(t, t.firstRoot(), 13)), std::vector<int32_t>{13});
    struct Case {
        const char* condition;
        std::vector<int32_t> departments;
        const char* expect;
    };
    const Case cases[] = {
        {"\n", {12, 13}, "Dep_Id in (12,13)\n"},
        {"EmpName like '%张%'\nLea_Type=1", {2}, "Dep_Id in (2) and (EmpName like '%张%')\nLea_Type=1"},
        {"\nLea_Type=1", {2}, "Dep_Id in (2)\nLea_Type=1"},
        {"EmpName like '%张%'\n", {}, "EmpName like '%张%'\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(core::AddDepartmentCondition(c.condition, c.departments), c.expect);
}
