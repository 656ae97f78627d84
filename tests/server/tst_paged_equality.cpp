// The paged query is rewritten for speed (employee conditions as id sets, keys found on the
// record table alone, totals remembered); whatever it does, every view must return exactly the
// rows and totals of the plain query: the view's whole join, filtered, ordered, cut to a page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/handlers/views/computedfields.h"
#include "server/handlers/views/viewdefs.h"
#include "server/query/condition.h"
#include "server/store/database.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"
#include "support/scratch_db.h"

namespace {

using virud::PageQuery;
using virud::ViewDef;
using virud::ViewField;

// One page as both paths give it: the total and the rows as strings. The defaulted == compares the
// total and every row in order. PrintTo makes a failed comparison print a short summary instead of
// every row.
struct Result {
    int64_t total = 0;
    std::vector<std::string> rows; // key and formatted values joined
    bool operator==(const Result&) const = default;
    friend void PrintTo(const Result& r, std::ostream* os) {
        *os << "total " << r.total << ", " << r.rows.size() << " rows";
        if (!r.rows.empty()) *os << " from " << r.rows.front().substr(0, 40);
    }
};

// One scratch database serves the whole suite. It is built once, and changes a test makes to it
// (PageSize, Descending, deleted and added rows) stay for the tests that run after it.
struct Demo : ::testing::Test {
    static inline std::unique_ptr<testing_support::ScratchDb> scratch;
    static inline std::unique_ptr<store::Database> db;

    // Creates the database, migrates the schema and seeds the demo data. ANALYZE then gathers
    // statistics, so the planner sees tables as filled and not empty.
    static void SetUpTestSuite() {
        scratch = std::make_unique<testing_support::ScratchDb>("paging");
        ASSERT_TRUE(scratch->ok());
        db = scratch->open();
        store::migrate(*db);
        store::seedDatabase(*db, "demo");
        db->exec("ANALYZE;");
    }
    // Closes the connection before the scratch database it was opened from is released.
    static void TearDownTestSuite() {
        db.reset();
        scratch.reset();
    }

    // Each row becomes column 0 (the key) followed by each shown field, formatted by formatValue
    // from column i+1 and joined with '|'. A key 17 with two shown fields gives "17|a|b". Both
    // served and plain format through here, so only the SQL that produced the rows can make them
    // differ.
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
    static Result served(const ViewDef& v, const std::string& condition, int page, std::string* error,
                         virud::DepartmentScope scope = virud::DepartmentScope::everything()) {
        // The condition is the employee part, a newline, then the record's own part. On a build
        // error the result is empty and only the error is passed back.
        PageQuery q = virud::buildPageQuery(*db, v, condition, page, scope);
        *error = q.error;
        if (!q.error.empty()) return {};
        Result r;
        r.total = virud::countRows(*db, q);
        auto st = virud::openPage(*db, q);
        r.rows = fetch(*st, q.shown);
        // The page statement is released before rememberPage runs on the same connection.
        st.reset();
        // The keys of the first and last rows are the text before the first '|' of each row, so
        // the key must parse as an integer. A page from "41|…" to "50|…" passes 41 and 50. Only a
        // page with rows is remembered.
        if (!r.rows.empty())
            virud::rememberPage(*db, q, std::stoll(r.rows.front().substr(0, r.rows.front().find('|'))),
                                std::stoll(r.rows.back().substr(0, r.rows.back().find('|'))));
        return r;
    }

    // The plain query, built here from the view definition alone; fencedUser > 0 keeps to the
    // departments granted to that user.
    static Result plain(const ViewDef& v, const std::string& condition, int page, int fencedUser = 0) {
        // The fields are loaded straight from the database, independent of anything the server has
        // built.
        auto fields = virud::loadFields(*db, v.type);
        auto nl = condition.find('\n');
        // Without a newline the whole text is the employee part and the own part is empty. "Dep_Id
        // in (2,3)\n" splits into "Dep_Id in (2,3)" and "".
        std::string empText = condition.substr(0, nl), ownText = nl == std::string::npos ? "" : condition.substr(nl + 1);
        std::string where;
        std::vector<store::Value> params;
        // Compiles one part against the whitelist of the given fields. std::get throws if
        // compiling gave no Compiled, which fails the test. An empty compiled text adds nothing.
        // Parts are joined with AND, and their parameters are appended in the same order, so the
        // placeholders line up.
        auto add = [&](const std::string& text, const std::vector<ViewField>& on) {
            auto c = query::compileCondition(text, virud::whitelistFor(on, v.baseAlias, false));
            auto& ok = std::get<query::Compiled>(c);
            if (ok.sql.empty()) return;
            where += (where.empty() ? " WHERE " : " AND ") + ok.sql;
            params.insert(params.end(), ok.params.begin(), ok.params.end());
        };
        // View 8 reads the employee part against its own fields. Other views that join employees
        // read it against view 8's fields. Views without that join ignore it.
        if (v.type == 8) add(empText, fields);
        else if (v.hasEmployee) add(empText, virud::loadFields(*db, 8));
        add(ownText, fields);
        // The fence only applies where the view joins the employee table as e.
        if (fencedUser > 0 && v.hasEmployee) {
            where += (where.empty() ? " WHERE " : " AND ") +
                     std::string("e.Dep_Id IN (SELECT Dep_Id FROM user_departments WHERE user_id=?)");
            params.emplace_back(static_cast<int64_t>(fencedUser));
        }
        // Every descending field comes first and the key always comes last. Rows equal on the
        // descending columns therefore still come out in key order, as the server must also order
        // them.
        std::string order;
        for (const auto& f : fields)
            if (f.descending) order += f.expr + " DESC, ";
        order += v.keyExpr;
        std::vector<ViewField> shown;
        for (const auto& f : fields)
            if (f.show) shown.push_back(f);
        // Requires the view to have at least one field; with none shown, the first one stands in
        // the select list.
        if (shown.empty()) shown.push_back(fields.front());
        Result r;
        // The count runs over the view's whole join with the same WHERE clause and parameters.
        // When no row comes back, the total is 0.
        auto count = db->prepare("SELECT COUNT(*) FROM " + v.from + where);
        for (size_t i = 0; i < params.size(); ++i) count->bind(static_cast<int>(i + 1), params[i]);
        r.total = count->step() ? count->i64(0) : 0;
        std::string sql = "SELECT " + v.keyExpr;
        for (const auto& f : shown) sql += ", " + f.expr;
        // Computed columns are evaluated after the rows are read, in the same way for both.
        virud::attachComputedColumns(*db, v, fields, shown, sql);
        // Pages are cut with OFFSET, and a page below 1 is read as 1. With pageSize 10, page 3
        // gives LIMIT 10 OFFSET 20.
        sql += " FROM " + v.from + where + " ORDER BY " + order + " LIMIT ? OFFSET ?";
        auto st = db->prepare(sql);
        int n = 0;
        for (const auto& p : params) st->bind(++n, p);
        // LIMIT and OFFSET take the two placeholders after the condition's parameters.
        st->bind(n + 1, static_cast<int64_t>(v.pageSize));
        st->bind(n + 2, static_cast<int64_t>(std::max(page, 1) - 1) * v.pageSize);
        r.rows = fetch(*st, shown);
        return r;
    }

    static void compareAll(const ViewDef& v, const std::string& condition) {
        SCOPED_TRACE("view " + std::to_string(v.type) + " condition \"" + condition + "\"");
        Result first = plain(v, condition, 1);
        // The last page is the ceiling of total / pageSize, never below 1. A total of 23 with
        // pages of 10 gives 3. A total of 0 gives 1.
        const int last = static_cast<int>(std::max<int64_t>(1, (first.total + v.pageSize - 1) / v.pageSize));
        // Forward and back page by page (found by seeking from the neighbour), jumps (by OFFSET).
        for (int page : {1, 2, 3, 2, 1, last, last - 1, last + 1, 2}) {
            if (page < 1) continue;
            std::string error;
            Result got = served(v, condition, page, &error);
            ASSERT_TRUE(error.empty()) << error;
            // Page 1 of the plain query was already read to find last.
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
    // The demo seeds more than 20 view types.
    ASSERT_GT(types.size(), 20u);
    // Employee conditions range from none to one mixing and/or with comparisons on several
    // columns.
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
        // Adds "field is not null" for the first non-key field whose condition expression is (base
        // true) or is not (base false) a column of the record itself. The return ends the search
        // after one. A view with no such field gets nothing added.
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
            // Keeps only the first shown record column other than the key.
            if (descending.size() == 1 && base && f.field != v->keyField) descending.push_back(f.id);
        }
        for (const auto& f : fields)
            if (f.show && !virud::isBaseColumn(f.expr, v->baseAlias) && f.expr.find('(') == std::string::npos) {
                descending.push_back(f.id);
                break;
            }
        for (int sortBy : descending) {
            // Only the field whose Vf_Id is sortBy becomes descending; all others of the view are
            // cleared.
            db->run("UPDATE view_fields SET Descending=CASE WHEN Vf_Id=? THEN 1 ELSE 0 END WHERE ViewType=?", sortBy, type);
            // Small pages so the demo's tables span several.
            db->run("UPDATE view_types SET PageSize=10 WHERE ViewType=?", type);
            // Reloaded so the view carries the new PageSize and ordering.
            v = virud::loadView(*db, type);
            for (const char* emp : employeeParts) {
                // A non-empty employee condition is only tried on view 8 and on views that join
                // employees.
                if (!v->hasEmployee && type != 8 && *emp) continue;
                for (const auto& o : own) compareAll(*v, std::string(emp) + "\n" + o);
            }
        }
        // Clears descending ordering before the next view. PageSize stays at 10.
        db->run("UPDATE view_fields SET Descending=0 WHERE ViewType=?", type);
    }
}

TEST_F(Demo, RememberedTotalsFollowChangesFromAnyConnection) {
    auto v = virud::loadView(*db, 33);
    ASSERT_TRUE(v);
    // Only the employee part is given; the own part after the newline is empty.
    const std::string cond = "Dep_Id in (2,3,4,5,6,7,8,9)\n";
    std::string error;
    // A first request, so a total exists to be remembered before the delete.
    const int64_t before = served(*v, cond, 1, &error).total;
    ASSERT_EQ(before, plain(*v, cond, 1).total);
    // At least three rows, so two deletes still leave rows to compare.
    ASSERT_GT(before, 2);
    // Another connection (another session, another process) deletes one of the matching rows.
    auto other = scratch->open();
    // Picks the smallest overtime id among employees of departments 2 to 9, all of which match
    // cond. Each run therefore removes a different matching row.
    const std::string oneOfThem = "DELETE FROM overtime WHERE Ove_Id=(SELECT MIN(r.Ove_Id) FROM overtime r JOIN "
                                  "employees e ON e.EmpId=r.EmpId WHERE e.Dep_Id BETWEEN 2 AND 9)";
    other->run(oneOfThem);
    EXPECT_EQ(served(*v, cond, 1, &error).total, before - 1);
    // This connection's own change.
    db->run(oneOfThem);
    // Page 2 this time; the total must still fall by one more.
    EXPECT_EQ(served(*v, cond, 2, &error).total, before - 2);
    EXPECT_EQ(served(*v, cond, 1, &error), plain(*v, cond, 1));
}

// Totals are kept between requests (remembered per condition, or kept up to date as rows are
// written); each kind of write, from this connection or another, must leave them equal to a
// fresh count, for everyone and for a user fenced to some departments.
TEST_F(Demo, TotalsFollowEveryKindOfWrite) {
    auto overtime = virud::loadView(*db, 33);
    auto staff = virud::loadView(*db, 8);
    ASSERT_TRUE(overtime && staff);
    auto other = scratch->open();
    // User 900 is granted departments 2 and 4, so the fenced results cover a part of each view.
    db->run("INSERT INTO users(id, name, pwd_hash, level) VALUES(900, 'fenced', 'x', 0)");
    db->run("INSERT INTO user_departments(user_id, Dep_Id) VALUES(900, 2), (900, 4)");
    const auto fenced = virud::DepartmentScope::forUser(900, 0);
    // These subqueries are evaluated when each write runs, so they refer to the rows as they are
    // at that moment.
    const std::string firstInDep2 = "(SELECT MIN(r.Ove_Id) FROM overtime r JOIN employees e ON e.EmpId=r.EmpId "
                                    "WHERE e.Dep_Id=2)";
    const std::string someoneInDep3 = "(SELECT MIN(EmpId) FROM employees WHERE Dep_Id=3)";
    // ownConnection picks db or the second connection. The statements run in order. sqliteOnly
    // writes are skipped on Postgres.
    struct Write {
        const char* what;
        bool ownConnection;
        std::vector<std::string> sql;
        bool sqliteOnly = false;
    };
    // The writes run in this order and build on each other. "the employee left" removes the
    // employee added just before it, and "rows back" refills the table emptied by the write before
    // it.
    const std::vector<Write> writes = {
        {"rows added", false,
         {"INSERT INTO overtime(EmpId, Ove_Begin, Ove_End) SELECT EmpId, '2024-01-01', '2024-01-02' FROM employees "
          "WHERE Dep_Id IN (2, 3) ORDER BY EmpId LIMIT 5"}},
        {"the last row deleted", true, {"DELETE FROM overtime WHERE Ove_Id=(SELECT MAX(Ove_Id) FROM overtime)"}},
        {"an early row deleted", false,
         {"DELETE FROM overtime WHERE Ove_Id=(SELECT Ove_Id FROM overtime ORDER BY Ove_Id LIMIT 1 OFFSET 6)"}},
        {"a row added before the others", true,
         {"INSERT INTO overtime(Ove_Id, EmpId, Ove_Begin, Ove_End) SELECT MIN(Ove_Id)-1, " + someoneInDep3 +
          ", '2024-01-03', '2024-01-03' FROM overtime"}},
        {"a record moved to another department's employee", false,
         {"UPDATE overtime SET EmpId=" + someoneInDep3 + " WHERE Ove_Id=" + firstInDep2}},
        {"an employee moved to another department", true,
         {"UPDATE employees SET Dep_Id=3 WHERE EmpId=(SELECT r.EmpId FROM overtime r WHERE r.Ove_Id=" + firstInDep2 + ")"}},
        {"a department granted", false, {"INSERT INTO user_departments(user_id, Dep_Id) VALUES(900, 3)"}},
        {"a row replaced by one of another employee", false,
         {"INSERT OR REPLACE INTO overtime(Ove_Id, EmpId, Ove_Begin, Ove_End) SELECT " + firstInDep2 + ", " +
          someoneInDep3 + ", '2024-02-01', '2024-02-01'"},
         true},
        {"a statement that fails part way inside a transaction", true,
         {"BEGIN", "INSERT INTO overtime(EmpId, Ove_Begin, Ove_End) VALUES(" + someoneInDep3 + ", '2024-03-01', '2024-03-01')",
          "!INSERT INTO overtime(EmpId, Ove_Begin, Ove_End) SELECT EmpId, '2024-03-02', '2024-03-02' FROM "
          "(SELECT EmpId FROM employees WHERE Dep_Id=2 UNION ALL SELECT 999999999)",
          "COMMIT"},
         true},
        {"a transaction rolled back", false, {"BEGIN", "DELETE FROM overtime WHERE EmpId IN (SELECT EmpId FROM employees WHERE Dep_Id=2)", "ROLLBACK"}},
        {"an employee joined with records", true,
         {"INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id) VALUES(990001, 'T990001', '新人', 4)",
          "INSERT INTO overtime(EmpId, Ove_Begin, Ove_End) VALUES(990001, '2024-05-01', '2024-05-01')",
          "INSERT INTO overtime(EmpId, Ove_Begin, Ove_End) VALUES(990001, '2024-05-02', '2024-05-02')"}},
        {"the employee left", false, {"DELETE FROM overtime WHERE EmpId=990001", "DELETE FROM employees WHERE EmpId=990001"}},
        {"every row deleted at once", false, {"DELETE FROM overtime"}},
        {"rows back", true,
         {"INSERT INTO overtime(EmpId, Ove_Begin, Ove_End) SELECT EmpId, '2024-04-01', '2024-04-01' FROM employees "
          "ORDER BY EmpId LIMIT 7"}},
    };
    // Small pages, so page edges remembered before a write are there to be misused after it.
    db->run("UPDATE view_types SET PageSize=10 WHERE ViewType IN (8, 33)");
    overtime = virud::loadView(*db, 33);
    staff = virud::loadView(*db, 8);
    // Compares both views under no condition and a department condition for everyone, then pages 1
    // and 2 for the fenced user.
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        std::string error;
        for (const ViewDef* v : {&*overtime, &*staff})
            for (const std::string cond : {"\n", "Dep_Id in (2,3)\n"}) {
                SCOPED_TRACE("view " + std::to_string(v->type) + " \"" + cond + "\"");
                // With no rows, last is 0, so last and last / 2 are skipped. A total of 37 gives
                // last 4 and last / 2 = 2.
                const int last = static_cast<int>((plain(*v, cond, 1).total + v->pageSize - 1) / v->pageSize);
                // Next to pages shown before, and far from them (from the nearest edge known).
                for (int page : {1, 2, last, 5, 4, last / 2, 3}) {
                    if (page < 1) continue;
                    EXPECT_EQ(served(*v, cond, page, &error), plain(*v, cond, page)) << "page " << page;
                }
                EXPECT_EQ(served(*v, cond, 1, &error, fenced), plain(*v, cond, 1, 900));
                EXPECT_EQ(served(*v, cond, 2, &error, fenced), plain(*v, cond, 2, 900));
            }
    };
    check("before any write");
    for (const auto& w : writes) {
        if (w.sqliteOnly && scratch->postgres()) continue;
        store::Database& on = w.ownConnection ? *db : *other;
        for (const auto& sql : w.sql) {
            // A '!' line must throw. The statements after it still run, so the COMMIT that follows
            // ends the transaction.
            if (sql[0] == '!') EXPECT_ANY_THROW(on.exec(sql.substr(1))) << sql;
            else on.exec(sql);
        }
        check(w.what);
    }
}

// A write to one table leaves what was remembered about the others in place.
TEST_F(Demo, ChangeStampsMoveOnlyForTablesWritten) {
    // The count reads overtime and employees only.
    const std::string countOvertime = "SELECT COUNT(*) FROM overtime r WHERE r.EmpId IN (SELECT EmpId FROM employees)";
    auto stamp = db->changeStamp(countOvertime);
    // A backend without stamps is skipped only on Postgres; elsewhere a stamp must exist.
    if (scratch->postgres() && !stamp) GTEST_SKIP() << "the backend keeps no stamps";
    ASSERT_TRUE(stamp);
    auto other = scratch->open();
    other->run("UPDATE vacation SET Vac_Remark='x' WHERE Vac_Id=(SELECT MIN(Vac_Id) FROM vacation)");
    other->run("UPDATE departments SET Dep_Name=Dep_Name WHERE Dep_Id=2");
    // Writes to vacation and departments leave the stamp as it was.
    EXPECT_EQ(db->changeStamp(countOvertime), stamp);
    // Each write changes the stamp even when it sets a column to its own value.
    for (const char* touched : {"UPDATE employees SET EmpName=EmpName WHERE EmpId=(SELECT MIN(EmpId) FROM employees)",
                                "UPDATE overtime SET Ove_Remark='x' WHERE Ove_Id=(SELECT MIN(Ove_Id) FROM overtime)"}) {
        other->run(touched);
        auto now = db->changeStamp(countOvertime);
        EXPECT_NE(now, stamp) << touched;
        // The next write is then checked against the stamp left by this one.
        stamp = now;
    }
}

// Within one request the counters are read once; the connection's own writes, and the next
// request, must still see stamps move, and a transaction's reads are never stamped.
TEST_F(Demo, StampsHeldForARequestFollowOwnWritesAndTheNextRequest) {
    const std::string countOvertime = "SELECT COUNT(*) FROM overtime r WHERE r.EmpId IN (SELECT EmpId FROM employees)";
    const std::string touch = "UPDATE overtime SET Ove_Remark='y' WHERE Ove_Id=(SELECT MIN(Ove_Id) FROM overtime)";
    auto other = scratch->open();
    // From here the counters are read once for the request.
    db->holdCountersForRequest(true);
    const auto first = db->changeStamp(countOvertime);
    if (scratch->postgres() && !first) GTEST_SKIP() << "the backend keeps no stamps";
    ASSERT_TRUE(first);
    // The connection's own write must move the stamp even while the counters are held.
    db->run(touch);
    const auto afterOwn = db->changeStamp(countOvertime);
    EXPECT_NE(afterOwn, first) << "own write inside the request";
    // Another connection's write, made while the counters are held, must only show once they are
    // released and held again.
    other->run(touch);
    db->holdCountersForRequest(false);
    db->holdCountersForRequest(true);
    const auto nextRequest = db->changeStamp(countOvertime);
    EXPECT_NE(nextRequest, afterOwn) << "another connection's write before the next request";
    {
        // The transaction ends at the end of the block without a commit.
        store::Transaction t(*db);
        db->run(touch);
        EXPECT_FALSE(db->changeStamp(countOvertime)) << "inside a transaction";
    }
    db->holdCountersForRequest(false);
    // The rolled-back write counted for nothing: what was stamped before still holds.
    EXPECT_EQ(db->changeStamp(countOvertime), nextRequest);
}

} // namespace
