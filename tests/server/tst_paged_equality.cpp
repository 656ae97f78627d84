// The paged query is rewritten for speed (employee conditions as id sets, keys found on the
// record table alone, totals remembered); whatever it does, every view must return exactly the
// rows and totals of the plain query: the view's whole join, filtered, ordered, cut to a page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/handlers/computedfields.h"
#include "server/handlers/viewdefs.h"
#include "server/query/condition.h"
#include "server/store/database.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"
#include "support/scratch_db.h"

namespace {

using virud::PageQuery;
using virud::ViewDef;
using virud::ViewField;

struct Result {
    int64_t total = 0;
    std::vector<std::string> rows; // key and formatted values joined
    bool operator==(const Result&) const = default;
};

struct Demo : ::testing::Test {
    static inline std::unique_ptr<testing_support::ScratchDb> scratch;
    static inline std::unique_ptr<store::Database> db;

    static void SetUpTestSuite() {
        scratch = std::make_unique<testing_support::ScratchDb>("paging");
        ASSERT_TRUE(scratch->ok());
        db = scratch->open();
        store::migrate(*db);
        store::seedDatabase(*db, "demo");
        db->exec("ANALYZE;");
    }
    static void TearDownTestSuite() {
        db.reset();
        scratch.reset();
    }

    static std::vector<std::string> fetch(store::Statement& st, const std::vector<ViewField>& shown) {
        std::vector<std::string> out;
        while (st.step()) {
            std::string row = st.text(0);
            for (size_t i = 0; i < shown.size(); ++i)
                row += "|" + virud::formatValue(st, static_cast<int>(i + 1), shown[i]);
            out.push_back(std::move(row));
        }
        return out;
    }

    // What the server answers.
    static Result served(const ViewDef& v, const std::string& condition, int page, std::string* error) {
        PageQuery q = virud::buildPageQuery(*db, v, condition, page, virud::DepartmentScope::everything());
        *error = q.error;
        if (!q.error.empty()) return {};
        Result r;
        r.total = virud::countRows(*db, q);
        auto st = virud::openPage(*db, q);
        r.rows = fetch(*st, q.shown);
        st.reset();
        if (!r.rows.empty())
            virud::rememberPage(*db, q, std::stoll(r.rows.front().substr(0, r.rows.front().find('|'))),
                                std::stoll(r.rows.back().substr(0, r.rows.back().find('|'))));
        return r;
    }

    // The plain query, built here from the view definition alone.
    static Result plain(const ViewDef& v, const std::string& condition, int page) {
        auto fields = virud::loadFields(*db, v.type);
        auto nl = condition.find('\n');
        std::string empText = condition.substr(0, nl), ownText = nl == std::string::npos ? "" : condition.substr(nl + 1);
        std::string where;
        std::vector<store::Value> params;
        auto add = [&](const std::string& text, const std::vector<ViewField>& on) {
            auto c = query::compileCondition(text, virud::whitelistFor(on, v.baseAlias, false));
            auto& ok = std::get<query::Compiled>(c);
            if (ok.sql.empty()) return;
            where += (where.empty() ? " WHERE " : " AND ") + ok.sql;
            params.insert(params.end(), ok.params.begin(), ok.params.end());
        };
        if (v.type == 8) add(empText, fields);
        else if (v.hasEmployee) add(empText, virud::loadFields(*db, 8));
        add(ownText, fields);
        std::string order;
        for (const auto& f : fields)
            if (f.descending) order += f.expr + " DESC, ";
        order += v.keyExpr;
        std::vector<ViewField> shown;
        for (const auto& f : fields)
            if (f.show) shown.push_back(f);
        if (shown.empty()) shown.push_back(fields.front());
        Result r;
        auto count = db->prepare("SELECT COUNT(*) FROM " + v.from + where);
        for (size_t i = 0; i < params.size(); ++i) count->bind(static_cast<int>(i + 1), params[i]);
        r.total = count->step() ? count->i64(0) : 0;
        std::string sql = "SELECT " + v.keyExpr;
        for (const auto& f : shown) sql += ", " + f.expr;
        // Computed columns are evaluated after the rows are read, in the same way for both.
        virud::attachComputedColumns(*db, v, fields, shown, sql);
        sql += " FROM " + v.from + where + " ORDER BY " + order + " LIMIT ? OFFSET ?";
        auto st = db->prepare(sql);
        int n = 0;
        for (const auto& p : params) st->bind(++n, p);
        st->bind(n + 1, static_cast<int64_t>(v.pageSize));
        st->bind(n + 2, static_cast<int64_t>(std::max(page, 1) - 1) * v.pageSize);
        r.rows = fetch(*st, shown);
        return r;
    }

    static void compareAll(const ViewDef& v, const std::string& condition) {
        SCOPED_TRACE("view " + std::to_string(v.type) + " condition \"" + condition + "\"");
        Result first = plain(v, condition, 1);
        const int last = static_cast<int>(std::max<int64_t>(1, (first.total + v.pageSize - 1) / v.pageSize));
        // Forward and back page by page (found by seeking from the neighbour), jumps (by OFFSET).
        for (int page : {1, 2, 3, 2, 1, last, last - 1, last + 1, 2}) {
            if (page < 1) continue;
            std::string error;
            Result got = served(v, condition, page, &error);
            ASSERT_TRUE(error.empty()) << error;
            Result want = page == 1 ? first : plain(v, condition, page);
            EXPECT_EQ(got.total, want.total) << "page " << page;
            EXPECT_EQ(got.rows, want.rows) << "page " << page;
        }
    }
};

TEST_F(Demo, EveryViewGivesThePlainQuerysRowsAndTotals) {
    std::vector<int> types;
    auto t = db->prepare("SELECT ViewType FROM view_types ORDER BY ViewType");
    while (t->step()) types.push_back(t->i32(0));
    ASSERT_GT(types.size(), 20u);
    const char* const employeeParts[] = {
        "",
        "isnull(EmpName,'') like '%王%'",
        "Dep_Id in (2,3,4,5)",
        "(isnull(sex,'')='女' and EmpId>20) or State='离职'",
    };
    for (int type : types) {
        auto v = virud::loadView(*db, type);
        ASSERT_TRUE(v);
        auto fields = virud::loadFields(*db, type);
        // A condition on one of the record's own columns and one on a joined column, where the
        // view has them.
        std::vector<std::string> own{""};
        auto pick = [&](bool base) {
            for (const auto& f : fields)
                if (f.field != v->keyField && virud::isBaseColumn(f.condExpr, v->baseAlias) == base)
                    return own.push_back(f.field + " is not null");
        };
        pick(true);
        pick(false);
        // Orders: by key only, by a record column descending, by a joined column descending.
        std::vector<int> descending{0};
        for (const auto& f : fields) {
            if (!f.show) continue;
            bool base = virud::isBaseColumn(f.expr, v->baseAlias);
            if (descending.size() == 1 && base && f.field != v->keyField) descending.push_back(f.id);
        }
        for (const auto& f : fields)
            if (f.show && !virud::isBaseColumn(f.expr, v->baseAlias) && f.expr.find('(') == std::string::npos) {
                descending.push_back(f.id);
                break;
            }
        for (int sortBy : descending) {
            db->run("UPDATE view_fields SET Descending=CASE WHEN Vf_Id=? THEN 1 ELSE 0 END WHERE ViewType=?", sortBy, type);
            // Small pages so the demo's tables span several.
            db->run("UPDATE view_types SET PageSize=10 WHERE ViewType=?", type);
            v = virud::loadView(*db, type);
            for (const char* emp : employeeParts) {
                if (!v->hasEmployee && type != 8 && *emp) continue;
                for (const auto& o : own) compareAll(*v, std::string(emp) + "\n" + o);
            }
        }
        db->run("UPDATE view_fields SET Descending=0 WHERE ViewType=?", type);
    }
}

TEST_F(Demo, RememberedTotalsFollowChangesFromAnyConnection) {
    auto v = virud::loadView(*db, 33);
    ASSERT_TRUE(v);
    const std::string cond = "Dep_Id in (2,3,4,5,6,7,8,9)\n";
    std::string error;
    const int64_t before = served(*v, cond, 1, &error).total;
    ASSERT_EQ(before, plain(*v, cond, 1).total);
    ASSERT_GT(before, 2);
    // Another connection (another session, another process) deletes one of the matching rows.
    auto other = scratch->open();
    const std::string oneOfThem = "DELETE FROM overtime WHERE Ove_Id=(SELECT MIN(r.Ove_Id) FROM overtime r JOIN "
                                  "employees e ON e.EmpId=r.EmpId WHERE e.Dep_Id BETWEEN 2 AND 9)";
    other->run(oneOfThem);
    EXPECT_EQ(served(*v, cond, 1, &error).total, before - 1);
    // This connection's own change.
    db->run(oneOfThem);
    EXPECT_EQ(served(*v, cond, 2, &error).total, before - 2);
    EXPECT_EQ(served(*v, cond, 1, &error), plain(*v, cond, 1));
}

} // namespace
