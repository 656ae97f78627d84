// Filter conditions are checked by running them: a compiled condition must select exactly the
// rows the client meant, and a hostile text must never reach SQLite as SQL.
#include <gtest/gtest.h>

#include <functional>

#include "server/query/condition.h"

namespace {

struct ConditionDb : ::testing::Test {
    std::unique_ptr<store::Database> db = store::openSqlite(":memory:");
    query::Whitelist fields{
        {"EmpId", {"t.EmpId", query::Field::Int}},
        {"EmpName", {"t.EmpName", query::Field::Text}},
        {"Jobnum", {"t.Jobnum", query::Field::Text}},
        {"sex", {"t.sex", query::Field::Text}},
        {"Age", {"t.Age", query::Field::Int}},
        {"Pay", {"t.Pay", query::Field::Real}},
        {"EntryDate", {"t.EntryDate", query::Field::Date}},
        {"Lea_Type", {"t.Lea_Type", query::Field::Int}},
    };

    void SetUp() override {
        db->exec("CREATE TABLE t(EmpId INTEGER PRIMARY KEY, EmpName TEXT, Jobnum TEXT, sex TEXT, Age INTEGER, "
                 "Pay REAL, EntryDate TEXT, Lea_Type INTEGER);"
                 "INSERT INTO t VALUES(1,'张三','A001','男',25,3500.5,'2012-01-15',1);"
                 "INSERT INTO t VALUES(2,'李四','A002','女',31,4200,'2012-03-31',2);"
                 "INSERT INTO t VALUES(3,'张小李','B003','男',NULL,NULL,'2012-04-01',NULL);"
                 "INSERT INTO t VALUES(4,NULL,'B004',NULL,45,2800,NULL,1);"
                 "INSERT INTO t VALUES(5,'O''Brien','C005','女',3,5000,'2011-12-31',0);");
    }

    // The ids the condition selects, ascending, joined by ",".
    std::string select(const std::string& cond) {
        auto r = query::compileCondition(cond, fields);
        if (auto* e = std::get_if<query::ParseError>(&r)) return "error: " + e->message;
        auto& c = std::get<query::Compiled>(r);
        auto st = db->prepare("SELECT EmpId FROM t" + (c.sql.empty() ? "" : " WHERE " + c.sql) + " ORDER BY EmpId");
        for (size_t i = 0; i < c.params.size(); ++i) st->bind(static_cast<int>(i + 1), c.params[i]);
        std::string out;
        while (st->step()) out += (out.empty() ? "" : ",") + st->text(0);
        return out;
    }
};

TEST_F(ConditionDb, SelectsWhatTheFilterPaneMeans) {
    struct Case {
        const char* cond;
        const char* ids;
    };
    const Case cases[] = {
        // string cells: plain values become like patterns, alternatives are or-ed
        {"(isnull(EmpName,'') like '%张%' or isnull(EmpName,'') like '%李%')", "1,2,3"},
        {"(isnull(EmpName,'') like '%张%')", "1,3"},
        {"isnull(EmpName,'')=''", "4"},
        {"isnull(EmpName,'')<>''", "1,2,3,5"},
        {"isnull(Jobnum,'') between 'A002' and 'B003'", "2,3"},
        {"isnull(Jobnum,'')>'B'", "3,4,5"},
        // a quote doubled by the client is one quote in the value
        {"isnull(EmpName,'') like '%O''Br%'", "5"},
        // int cells
        {"(isnull(Age,0)>30)", "2,4"},
        {"isnull(Age,0)<20", "3,5"},
        {"isnull(Age,0)=25", "1"},
        {"isnull(Age,0) between 20 and 40", "1,2"},
        {"isnull(Age,0)=0", "3"},
        {"isnull(Age,0)<>0", "1,2,4,5"},
        {"isnull(Pay,0)>=3500.5", "1,2,5"},
        // ymd cells compare the bare column
        {"(EntryDate between '2012-01-01' and '2012-03-31')", "1,2"},
        {"EntryDate='2012-04-01'", "3"},
        {"EntryDate>'2012-03-31'", "3"},
        {"EntryDate is null", "4"},
        {"EntryDate is not null", "1,2,3,5"},
        // combo and bit cells
        {"(isnull(Lea_Type,0)=1)", "1,4"},
        {"(isnull(Lea_Type,0)=0)", "3,5"},
        {"(isnull(Lea_Type,0)=1) and (isnull(Age,0)>30)", "4"},
        // the employee chooser
        {"EmpId in(1,3,5)", "1,3,5"},
        {"EmpId in (2)", "2"},
        {"(Jobnum like '%A%' or Jobnum like '%C%')", "1,2,5"},
        {"EmpId in(1,2,3) and (EmpName like '%张%') and sex='男'", "1,3"},
        // a quoted number still finds the int column, a bare number the text column
        {"isnull(Age,0)='25'", "1"},
        {"Jobnum='A001' or Age=3", "1,5"},
        {"not (sex='男') and sex is not null", "2,5"},
        {"EmpId not in(1,2) and EmpName not like '%张%'", "5"},
        {"Age+1*2=27", "1"},
        {"Age*-1<-40", "4"},
        // keywords and field names in any case
        {"EMPID IN(4) OR empname LIKE '李%'", "2,4"},
        // an empty condition is no condition
        {"", "1,2,3,4,5"},
        {"   \t ", "1,2,3,4,5"},
    };
    for (const auto& c : cases) EXPECT_EQ(select(c.cond), c.ids) << c.cond;
}

TEST_F(ConditionDb, RefusesWithThePlaceOfTheFault) {
    struct Case {
        const char* cond;
        size_t pos; // byte offset of the fault
        const char* says;
    };
    const Case cases[] = {
        {"isnull(EmpName,'') like '%x", 24, "单引号"},
        {"Salary>3", 0, "未知字段 \"Salary\""},
        {"Age>", 4, "字段或值"},
        {"Age between 1", 13, "and"},
        {"EmpId in()", 9, "in 列表为空"},
        {"EmpId in(1,Age)", 11, "常量"},
        {"(Age>3", 6, ")"},
        {"Age>3)", 5, "多余"},
        {"EmpName", 7, "条件不完整"},
        {"Age>3 and", 9, "字段或值"},
        {"Age>3 and 5", 10, "此处应为条件"},
        {"Age is 5", 7, "null"},
        {"(Age>3)+1=2", 0, "不能是条件"},
        {"isnull(Age>3,0)=0", 7, "不能是条件"},
        {"Age=99999999999999999999", 4, "数字太大"},
        {"Age=12abc", 4, "数字"},
        {"姓名='张'", 0, "英文"},
    };
    for (const auto& c : cases) {
        auto r = query::compileCondition(c.cond, fields);
        auto* e = std::get_if<query::ParseError>(&r);
        ASSERT_NE(e, nullptr) << c.cond;
        EXPECT_EQ(e->position, c.pos) << c.cond << " -> " << e->message;
        EXPECT_NE(e->message.find(c.says), std::string::npos) << c.cond << " -> " << e->message;
    }
}

TEST_F(ConditionDb, MessageCountsCharactersAndQuotesTheSpot) {
    auto r = query::compileCondition("EmpName='张三' and Foo=1", fields);
    auto* e = std::get_if<query::ParseError>(&r);
    ASSERT_NE(e, nullptr);
    // "EmpName='张三' and " is 17 characters but 21 bytes.
    EXPECT_EQ(e->position, 21u);
    EXPECT_NE(e->message.find("第18个字符"), std::string::npos) << e->message;
    EXPECT_NE(e->message.find("Foo=1"), std::string::npos) << e->message;
}

TEST_F(ConditionDb, HostileTextsNeverBecomeSql) {
    const char* hostile[] = {
        "isnull(EmpName,'') like '%'; drop table t; --%'",
        "EmpName='x'; drop table t",
        "EmpName='x' -- and Age>3",
        "EmpName='x' /* */",
        "EmpId in (select EmpId from t)",
        "EmpId=(select max(EmpId) from t)",
        "EmpName=char(65)",
        "sqlite_version()='3'",
        "EmpId=1 union select name from sqlite_master",
        "\"EmpName\"='x'",
        "[EmpName]='x'",
        "EmpName='x' or 1=1 --",
        "EmpId=0x10",
    };
    for (const char* h : hostile) {
        auto r = query::compileCondition(h, fields);
        EXPECT_TRUE(std::holds_alternative<query::ParseError>(r)) << h;
    }
    // The same words inside a quoted value are just text to look for.
    const char* inert = "isnull(EmpName,'') like '%''; drop table t; --%'";
    auto r = query::compileCondition(inert, fields);
    auto* c = std::get_if<query::Compiled>(&r);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sql.find("drop"), std::string::npos);
    EXPECT_EQ(select(inert), "");
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM t"), 5);
}

TEST_F(ConditionDb, DeepNestingIsRefusedNotCrashed) {
    std::string deep(5000, '(');
    deep += "Age>1";
    deep += std::string(5000, ')');
    auto r = query::compileCondition(deep, fields);
    auto* e = std::get_if<query::ParseError>(&r);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->message.find("嵌套"), std::string::npos);
    std::string nots;
    for (int i = 0; i < 5000; ++i) nots += "not ";
    EXPECT_TRUE(std::holds_alternative<query::ParseError>(query::compileCondition(nots + "Age>1", fields)));
    // Ordinary depth still works.
    EXPECT_EQ(select("((((Age>40))))"), "4");
}

// Whatever the grammar accepts must also pass SQLite's parser, whose stack is small: chains of
// "not" or of signs near the depth limit were accepted and then failed when the query ran.
TEST_F(ConditionDb, DeepChainsEitherRunOrAreRefused) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Each shape, and the length up to which it must still run (a "not (" level counts twice).
    const std::vector<std::pair<std::function<std::string(int)>, int>> shapes = {
        {[&](int n) { return repeat("not ", n) + "Age>1"; }, 20},
        {[&](int n) { return repeat("- ", n) + "Age<0"; }, 20},
        {[&](int n) { return repeat("not (", n) + "Age>1" + repeat(")", n); }, 10},
        {[&](int n) { return repeat("not ", n) + "Age - 1 - 1 - 1 + 1 >= 8"; }, 20},
        {[&](int n) { return "Age" + repeat(" - 1", n) + " < 0"; }, 40},
        {[&](int n) { return repeat("not ", n / 2) + "Age" + repeat(" - 1", n) + " < 0"; }, 20},
        {[&](int n) { return repeat("not ", n / 2) + repeat("- ", n / 2) + "Age < 0"; }, 10},
    };
    for (size_t k = 0; k < shapes.size(); ++k)
        for (int n : {2, 10, 20, 31, 32, 33, 40, 46, 56, 64, 70}) {
            const std::string cond = shapes[k].first(n);
            std::string got;
            EXPECT_NO_THROW(got = select(cond)) << "shape " << k << ", " << n;
            if (n <= shapes[k].second) {
                EXPECT_EQ(got.rfind("error", 0), std::string::npos) << cond << ": " << got;
            }
        }
}

TEST_F(ConditionDb, LongIdListsBindEveryId) {
    std::string cond = "EmpId in(";
    for (int i = 1; i <= 5000; ++i) cond += std::to_string(i * 7 % 5000 + 1) + ",";
    cond.back() = ')';
    EXPECT_EQ(select(cond), "1,2,3,4,5");
}

// The chooser and the filter pane or together one comparison per typed item; a pasted column of
// job numbers gives thousands. SQLite must still be able to parse what they compile to.
TEST_F(ConditionDb, LongOrAndAndChainsStillRun) {
    std::string anyOf = "(";
    for (int i = 0; i < 3000; ++i) anyOf += std::string(i ? " or " : "") + "isnull(Jobnum,'') like '%X" + std::to_string(i) + "%'";
    anyOf += " or Jobnum='B004')";
    EXPECT_EQ(select(anyOf), "4");
    std::string allOf;
    for (int i = 0; i < 3000; ++i) allOf += std::string(i ? " and " : "") + "Age>" + std::to_string(i % 20);
    EXPECT_EQ(select(allOf), "1,2,4");
}

} // namespace

// Punch times are date-times; the user filters them with bare dates and means whole days. Each
// condition must select what a comparison of the calendar day (SQLite's own date arithmetic)
// selects, not what comparing the texts would.
TEST(DayConditions, ABareDateOnADateTimeColumnMeansTheWholeDay) {
    auto db = store::openSqlite(":memory:");
    db->exec("CREATE TABLE p(Id INTEGER PRIMARY KEY, At TEXT);"
             "INSERT INTO p(At) VALUES('2026-10-06 23:59:59'), ('2026-10-07 00:00:00'), ('2026-10-07 08:12:30'),"
             "('2026-10-07 23:59:59'), ('2026-10-07'), ('2026-10-08 00:00:00'), ('2026-10-08 17:45:00'),"
             "('2026-12-31 22:00:00'), ('2027-01-01 06:00:00'), (NULL);");
    const query::Whitelist fields{{"Card_Time", {"p.At", query::Field::Date}}};
    auto ids = [&](const std::string& where, const std::vector<store::Value>& params) {
        auto st = db->prepare("SELECT Id FROM p WHERE " + where + " ORDER BY Id");
        for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
        std::string out;
        while (st->step()) out += (out.empty() ? "" : ",") + st->text(0);
        return out;
    };
    struct Case {
        const char* condition;
        const char* byDay; // the same question asked of date(At)
    } cases[] = {
        {"Card_Time='2026-10-07'", "date(At) = '2026-10-07'"},
        {"Card_Time<>'2026-10-07'", "date(At) <> '2026-10-07'"},
        {"Card_Time between '2026-10-06' and '2026-10-07'", "date(At) BETWEEN '2026-10-06' AND '2026-10-07'"},
        {"Card_Time not between '2026-10-07' and '2026-10-07'", "date(At) NOT BETWEEN '2026-10-07' AND '2026-10-07'"},
        {"Card_Time<='2026-10-07'", "date(At) <= '2026-10-07'"},
        {"Card_Time>'2026-10-07'", "date(At) > '2026-10-07'"},
        {"Card_Time<'2026-10-07'", "date(At) < '2026-10-07'"},
        {"Card_Time>='2026-10-08'", "date(At) >= '2026-10-08'"},
        // A range ending on the last day of a year.
        {"Card_Time between '2026-12-01' and '2026-12-31'", "date(At) BETWEEN '2026-12-01' AND '2026-12-31'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        auto r = query::compileCondition(c.condition, fields);
        auto* compiled = std::get_if<query::Compiled>(&r);
        ASSERT_TRUE(compiled);
        EXPECT_EQ(ids(compiled->sql, compiled->params), ids(c.byDay, {}));
        EXPECT_NE(ids(compiled->sql, compiled->params), "");
    }
    // And a date-time literal is compared as typed.
    auto r = query::compileCondition("Card_Time='2026-10-07 08:12:30'", fields);
    auto& exact = std::get<query::Compiled>(r);
    EXPECT_EQ(ids(exact.sql, exact.params), "3");
}
