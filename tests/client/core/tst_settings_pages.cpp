// The view settings dialogs' requests against the real server, and their local rules.
#include <gtest/gtest.h>

#include "client/core/context.h"
#include "client/core/rights.h"
#include "client/core/settings_dialogs.h"
#include "net/exchange.h"
#include "support/context_login.h"
#include "support/server_process.h"

namespace {

// Shared fixture for the server-backed tests. One server process serves the whole suite, and each
// test gets a fresh client context. Every output line is recorded as a (level, text) pair so the
// tests can assert on what was reported.
struct SettingsPages : ::testing::Test {
    // Declared static inline so all tests in the suite share one server. A failed start in
    // SetUpTestSuite fails the suite setup.
    static inline testing_support::ServerProcess server;
    static void SetUpTestSuite() { ASSERT_TRUE(server.start()); }
    static void TearDownTestSuite() { server.stop(); }

    core::ClientContext ctx;
    std::vector<std::pair<int, std::string>> lines;

    // The output hook is installed before any login, so the login's own messages are captured too.
    // Tests clear lines just before the step they check.
    void SetUp() override { ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); }); }
    bool login(const std::string& user, const std::string& pw) {
        return testing_support::LoginContext(ctx, server.port, user, pw);
    }
    // Returns an empty string when nothing has been reported. The prefix and find checks then fail
    // instead of reading from an empty vector.
    std::string last() const { return lines.empty() ? std::string() : lines.back().second; }
    // Fetches the whole filter list for the view type again and picks the attribute by id, so a
    // check reads what the server now holds. An id missing from the list records a non-fatal
    // failure and yields a default-constructed setting.
    core::FilterSetting settingOf(uint16_t type, int32_t id) {
        std::vector<core::FilterSetting> all;
        EXPECT_TRUE(core::FetchFilterSettings(ctx, type, all));
        for (const auto& f : all)
            if (f.id == id) return f;
        ADD_FAILURE() << "no attribute " << id;
        return {};
    }
};

} // namespace

TEST_F(SettingsPages, DisplaySettingsAndModulesLoad) {
    ASSERT_TRUE(login("admin", server.adminPassword));
    core::ViewInfo info;
    ASSERT_TRUE(core::FetchViewInfo(ctx, 31, info));
    EXPECT_FALSE(info.name.empty());
    EXPECT_GE(info.pageSize, 10);
    core::RowTable grid;
    // The grid gets 11 columns before the fetch. Each fetched row is then checked across all 11
    // columns so that none came back as the literal text "null".
    for (int c = 0; c < 11; ++c) grid.InsertColumn(c, "c" + std::to_string(c));
    ASSERT_TRUE(core::FetchViewColumnSettings(ctx, 31, grid));
    ASSERT_GT(grid.rowCount(), 3);
    for (int r = 0; r < grid.rowCount(); ++r) {
        EXPECT_GT(grid.itemData(r), 0);
        EXPECT_FALSE(grid.text(r, 0).empty());
        for (int c = 0; c < 11; ++c) EXPECT_NE(grid.text(r, c), "null");
    }

    core::RowTable modules;
    modules.InsertColumn(0, "模块");
    ASSERT_TRUE(core::FetchModules(ctx, modules));
    EXPECT_GT(modules.rowCount(), 0);

    // A view type the server does not know is reported, and the connection goes on.
    lines.clear();
    // View type 999 must fail with a message starting with the given prefix, since rfind at
    // position 0 tests for a prefix. Fetching view 8 right after shows the exchange stayed in
    // step.
    EXPECT_FALSE(core::FetchViewInfo(ctx, 999, info));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(last().rfind("初始化视图基础信息 ", 0), 0u) << last();
    EXPECT_TRUE(core::FetchViewInfo(ctx, 8, info));
}

TEST_F(SettingsPages, FilterAttributeOrderAndCheck) {
    ASSERT_TRUE(login("admin", server.adminPassword));
    std::vector<core::FilterSetting> all;
    ASSERT_TRUE(core::FetchFilterSettings(ctx, 8, all));
    ASSERT_FALSE(all.empty());
    // Copied so the end of the test can put back the original order and shown flag. The server
    // keeps these changes for the later tests that share it.
    const core::FilterSetting before = all.front();

    // Six digits are refused before anything is sent; the server keeps the old order.
    lines.clear();
    EXPECT_FALSE(core::SetFilterOrder(ctx, 8, before.id, "123456"));
    // Exactly one line, at level 2, shows the refusal happened before any exchange with the
    // server.
    EXPECT_EQ(lines, (std::vector<std::pair<int, std::string>>{{2, "设置筛选属性排序 排序数字超大"}}));
    EXPECT_EQ(settingOf(8, before.id).order, before.order);
    // Blank is not an order: nothing is sent either.
    EXPECT_FALSE(core::SetFilterOrder(ctx, 8, before.id, "  "));

    // Surrounding spaces are trimmed, so " 99999 " is stored as "99999". Five digits pass where
    // the six in "123456" were refused.
    ASSERT_TRUE(core::SetFilterOrder(ctx, 8, before.id, " 99999 "));
    EXPECT_EQ(settingOf(8, before.id).order, "99999");
    EXPECT_EQ(last().rfind("设置筛选属性排序 ", 0), 0u) << last();

    // SetFilterShown also carries an order value. Toggling the flag and then restoring it with the
    // original order leaves the attribute as it was found.
    ASSERT_TRUE(core::SetFilterShown(ctx, 8, before.id, !before.shown, "99999"));
    EXPECT_EQ(settingOf(8, before.id).shown, !before.shown);
    ASSERT_TRUE(core::SetFilterShown(ctx, 8, before.id, before.shown, before.order));
    // An empty original order is restored as "0", because a blank order is refused.
    ASSERT_TRUE(core::SetFilterOrder(ctx, 8, before.id, before.order.empty() ? "0" : before.order));
}

TEST_F(SettingsPages, PlainUserMayNotChangeFilterAttributes) {
    ASSERT_TRUE(login("clerk", server.clerkPassword));
    std::vector<core::FilterSetting> all;
    ASSERT_TRUE(core::FetchFilterSettings(ctx, 8, all));
    ASSERT_FALSE(all.empty());
    lines.clear();
    EXPECT_FALSE(core::SetFilterOrder(ctx, 8, all.front().id, "5"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(last().find("管理员"), std::string::npos) << last();
    EXPECT_EQ(settingOf(8, all.front().id).order, all.front().order);
}

TEST_F(SettingsPages, FieldExtensionAddRefuseAndDelete) {
    ASSERT_TRUE(login("admin", server.adminPassword));
    const uint16_t type = 31;
    core::IdNames sources;
    ASSERT_TRUE(core::FetchExtensionSources(ctx, type, sources));
    ASSERT_FALSE(sources.empty());
    const int32_t source = sources.front().first;
    core::IdNames fields;
    ASSERT_TRUE(core::FetchExtensibleFields(ctx, type, source, fields));
    ASSERT_FALSE(fields.empty());

    core::RowTable extended;
    for (int c = 0; c < 3; ++c) extended.InsertColumn(c, "c" + std::to_string(c));
    ASSERT_TRUE(core::FetchExtendedFields(ctx, type, extended));
    // A field not extended yet.
    int32_t field = 0;
    for (const auto& [id, name] : fields) {
        bool listed = false;
        for (int r = 0; r < extended.rowCount(); ++r)
            listed = listed || (extended.itemData(r) == source && extended.text(r, 0) == std::to_string(id));
        if (!listed) {
            field = id;
            break;
        }
    }
    ASSERT_GT(field, 0);

    lines.clear();
    EXPECT_EQ(core::AddExtendedField(ctx, type, source, field, extended), core::ExtendResult::Added);
    EXPECT_EQ(last(), "基础字段扩展 添加");
    core::RowTable after;
    for (int c = 0; c < 3; ++c) after.InsertColumn(c, "c" + std::to_string(c));
    ASSERT_TRUE(core::FetchExtendedFields(ctx, type, after));
    EXPECT_EQ(after.rowCount(), extended.rowCount() + 1);

    // Listed already: refused here, nothing sent. Not listed here but on the server: its refusal.
    EXPECT_EQ(core::AddExtendedField(ctx, type, source, field, after), core::ExtendResult::AlreadyListed);
    EXPECT_EQ(last(), "字段已被扩展");
    EXPECT_EQ(core::AddExtendedField(ctx, type, source, field, extended), core::ExtendResult::RefusedAsDuplicate);
    EXPECT_EQ(last(), "基础字段扩展 重复添加");

    ASSERT_TRUE(core::RemoveExtendedField(ctx, type, source, field));
    core::RowTable gone;
    for (int c = 0; c < 3; ++c) gone.InsertColumn(c, "c" + std::to_string(c));
    ASSERT_TRUE(core::FetchExtendedFields(ctx, type, gone));
    EXPECT_EQ(gone.rowCount(), extended.rowCount());
}

// Runs without a server. Row moves are planned locally and return the target row index, or -1 when
// nothing moves, along with at most one tip line.
TEST(SettingsPagesRules, RowMoves) {
    core::ClientContext ctx;
    std::vector<std::string> tips;
    ctx.setOutput([&](int, const std::string& t) { tips.push_back(t); });
    using K = core::RowMoveKind;
    struct Case {
        K kind;
        int rows, mark;
        const char* target;
        int to;
        const char* tip;
    };
    // Target text is a 1-based row. With mark 1, "2" names the marked row itself, hence the
    // in-place tip. With three rows, "9" clamps to index 2 and "0" gives index 0.
    const Case cases[] = {
        {K::Up, 1, 0, "", -1, nullptr},      // one row: no single-row move does anything
        {K::Bottom, 1, 0, "", -1, nullptr},
        {K::Up, 3, 0, "", -1, nullptr},      // already at the top
        {K::Up, 3, 2, "", 1, nullptr},
        {K::Down, 3, 2, "", -1, nullptr},    // already at the bottom
        {K::Down, 3, -1, "", -1, nullptr},   // nothing selected
        {K::Top, 3, 2, "", 0, nullptr},
        {K::Bottom, 3, 0, "", 2, nullptr},
        {K::JumpTo, 3, -1, "2", -1, "请选择要跳转行"},
        {K::JumpTo, 3, 1, " ", -1, "请输入目标行"},
        {K::JumpTo, 3, 1, "2", -1, "不需要原地跳转"},
        {K::JumpTo, 3, 0, "9", 2, nullptr},  // beyond the last row: the last row
        {K::JumpTo, 3, 2, "0", 0, nullptr},
    };
    for (const Case& c : cases) {
        tips.clear();
        EXPECT_EQ(core::PlanRowMove(ctx, c.kind, c.rows, c.mark, c.target), c.to)
            << static_cast<int>(c.kind) << " " << c.rows << " " << c.mark << " " << c.target;
        EXPECT_EQ(tips, c.tip ? std::vector<std::string>{c.tip} : std::vector<std::string>{});
    }
    tips.clear();
    // PlanCheckedJump takes only the target text. Empty text gives the same input tip and -1, "0"
    // gives index 0, and "3" gives index 2.
    EXPECT_EQ(core::PlanCheckedJump(ctx, ""), -1);
    EXPECT_EQ(tips, std::vector<std::string>{"请输入目标行"});
    EXPECT_EQ(core::PlanCheckedJump(ctx, "0"), 0);
    EXPECT_EQ(core::PlanCheckedJump(ctx, "3"), 2);
}
