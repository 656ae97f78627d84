// The change history against the real server: each kind of write leaves its entry (who, from
// where, when, which fields from what to what) in the transaction of the write, a write that
// fails leaves none, computations leave one entry per run, entries outlive their records and
// cannot be changed, and reading them keeps to the reader's rights and departments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared_server_db.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/records/payroll.h"
#include "net/rowstream.h"
#include "server/store/clock.h"
#include "server/store/database.h"
#include "server/store/history.h"
#include "server/store/migrate.h"
#include "support/server_db.h"

using testing_support::ClientSession;

namespace {

struct Entry {
    int64_t id = 0;
    std::string table, recordId, userName, address, time, kind, fields;
};

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string nowText() { return store::localTimeText(); }

struct History : testing_support::SharedServerWithDb<History> {

    static int64_t lastEntry() { return db->scalarInt("SELECT COALESCE(MAX(Chg_Id), 0) FROM change_history").value_or(0); }
    static std::vector<Entry> entriesAfter(int64_t after, const std::string& table = {}) {
        auto st = db->prepare("SELECT Chg_Id, Chg_Table, Chg_RecordId, Chg_UserName, Chg_Address, Chg_Time, Chg_Kind, "
                              "Chg_Fields FROM change_history WHERE Chg_Id>? ORDER BY Chg_Id");
        st->args(after);
        std::vector<Entry> out;
        while (st->step()) {
            Entry e{st->i64(0), st->text(1), st->text(2), st->text(3), st->text(4), st->text(5), st->text(6), st->text(7)};
            if (table.empty() || e.table == table) out.push_back(e);
        }
        return out;
    }
    static int userId(const std::string& name) {
        return static_cast<int>(db->scalarInt("SELECT id FROM users WHERE name=?", name).value_or(-1));
    }

    static net::NetPacket raw(ClientSession& s, uint16_t cls, uint16_t op, int32_t status, const std::string& payload,
                              uint32_t length = 0) {
        net::NetPacket p(cls, op);
        p.status = status;
        p.length = length;
        if (!payload.empty()) {
            std::string g = net::toGbk(payload);
            p.setPayloadBytes(g.data(), g.size() + 1);
            p.length = static_cast<uint32_t>(g.size() + 1);
        }
        EXPECT_TRUE(net::RoundTrip(s.conn, p));
        return p;
    }
    template <class R> static int32_t write(ClientSession& s, uint16_t op, uint16_t type, const std::string& ids, const R& r) {
        net::NetPacket p(0x30, op);
        p.selector = type;
        if (!net::SendWithText(p, s.conn, ids) || !net::SendAll(s.conn, &r, sizeof r)) return -100;
        net::NetPacket q;
        if (!net::RecvPacket(s.conn, q)) return -100;
        return q.status;
    }
    // The record history request: rows of time, user, address, kind, field, old, new; *status
    // gets -1 when refused.
    static std::vector<std::vector<std::string>> recordHistory(ClientSession& s, int type, int32_t id, int* status = nullptr) {
        net::NetPacket p(0x3A, 0x01);
        p.selector = static_cast<uint16_t>(type);
        p.status = id;
        net::RowVector rows(7);
        int r = net::ExchangeRequest("", s.conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, true); });
        if (status) *status = r;
        std::vector<std::vector<std::string>> out;
        for (auto& [entry, t] : rows.rows) out.push_back(t);
        return out;
    }
    static std::vector<std::vector<std::string>> list(ClientSession& s, const std::string& user, const std::string& table,
                                                      const std::string& span, int* status = nullptr) {
        net::NetPacket p(0x3A, 0x02);
        p.setText1(user);
        p.setText2(table);
        net::RowVector rows(7);
        int r = -1;
        if (span.empty()) r = net::ExchangeRequest("", s.conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, true); });
        else if (net::SendWithText(p, s.conn, span))
            r = net::ReceiveChain("", s.conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, true); });
        if (status) *status = r;
        std::vector<std::vector<std::string>> out;
        for (auto& [entry, t] : rows.rows) out.push_back(t);
        return out;
    }

    static int64_t activeEmployee() { return *db->scalarInt("SELECT MIN(EmpId) FROM employees WHERE LeaveDate IS NULL"); }
};

// Adding, renaming and deleting a department: one entry each, naming the user, the address, the
// time of the write and only the fields that changed; the deleted department keeps its history.
TEST_F(History, PlainWritesLeaveOneEntryEachWithTheChangedFields) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    const int64_t parent = *db->scalarInt("SELECT MIN(Dep_Id) FROM departments");
    const int64_t before = lastEntry();
    const std::string from = nowText();

    const auto added = raw(*s, 0x33, 0x01, static_cast<int32_t>(parent), "历史测试部");
    ASSERT_GT(added.status, 0) << added.payloadStr();
    const std::string id = std::to_string(added.status);
    ASSERT_EQ(raw(*s, 0x33, 0x03, added.status, "历史测试二部").status, added.status);
    // Renaming to the same name changes nothing and leaves no entry.
    ASSERT_EQ(raw(*s, 0x33, 0x03, added.status, "历史测试二部").status, added.status);
    ASSERT_EQ(raw(*s, 0x33, 0x02, added.status, "").status, added.status);
    const std::string to = nowText();

    const auto entries = entriesAfter(before, "departments");
    ASSERT_EQ(entries.size(), 3u);
    struct Expect {
        const char* kind;
        std::vector<std::string> has, lacks;
    };
    const Expect expect[] = {
        {"add", {"\"Dep_Name\":[null,\"历史测试部\"]", "\"Dep_ParentId\":[null," + std::to_string(parent) + "]"}, {}},
        {"change", {"\"Dep_Name\":[\"历史测试部\",\"历史测试二部\"]"}, {"Dep_ParentId", "Dep_Order"}},
        {"delete", {"\"Dep_Name\":[\"历史测试二部\",null]"}, {}},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE(expect[i].kind);
        EXPECT_EQ(e.kind, expect[i].kind);
        EXPECT_EQ(e.recordId, id);
        EXPECT_EQ(e.userName, "manager");
        EXPECT_EQ(e.address, "127.0.0.1");
        EXPECT_GE(e.time, from);
        EXPECT_LE(e.time, to);
        // Both backends store the same text once spaces are left out.
        std::string compact;
        for (char ch : e.fields)
            if (ch != ' ') compact += ch;
        for (const auto& h : expect[i].has) EXPECT_NE(compact.find(h), std::string::npos) << compact;
        for (const auto& l : expect[i].lacks) EXPECT_EQ(compact.find(l), std::string::npos) << compact;
    }
    // The department is gone; its history is not.
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM departments WHERE Dep_Id=?", added.status));
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM change_history WHERE Chg_Table='departments' AND Chg_RecordId=?", id), 3);
}

// A write that fails part-way leaves no entry: the entry is part of the write's transaction.
TEST_F(History, AFailedWriteLeavesNoEntry) {
    const int64_t before = lastEntry();
    const int64_t dep = *db->scalarInt("SELECT MIN(Dep_Id) FROM departments");
    const auto name = *db->scalarText("SELECT Dep_Name FROM departments WHERE Dep_Id=?", dep);
    {
        store::Transaction t(*db);
        db->run("UPDATE departments SET Dep_Name=? WHERE Dep_Id=?", name + "x", dep);
        EXPECT_EQ(entriesAfter(before, "departments").size(), 1u) << "the entry is written with the change";
        // A row the schema refuses ends the write; the transaction rolls back as a handler's would.
        EXPECT_THROW(db->run("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(?, NULL)", dep + 100000), store::DbError);
    }
    EXPECT_EQ(db->scalarText("SELECT Dep_Name FROM departments WHERE Dep_Id=?", dep), name);
    EXPECT_TRUE(entriesAfter(before).empty());

    // Through the server: a rename the server refuses (a sibling has the name) writes nothing.
    auto s = login("admin");
    ASSERT_TRUE(s);
    const auto sibling = db->scalarInt("SELECT b.Dep_Id FROM departments a JOIN departments b ON a.Dep_ParentId=b.Dep_ParentId "
                                       "AND a.Dep_Id<>b.Dep_Id WHERE a.Dep_Id=(SELECT MIN(Dep_Id) FROM departments "
                                       "WHERE Dep_ParentId<>0) LIMIT 1");
    ASSERT_TRUE(sibling);
    const auto taken = *db->scalarText("SELECT Dep_Name FROM departments WHERE Dep_Id=(SELECT MIN(Dep_Id) FROM "
                                       "departments WHERE Dep_ParentId<>0)");
    EXPECT_LT(raw(*s, 0x33, 0x03, static_cast<int32_t>(*sibling), taken).status, 0);
    EXPECT_TRUE(entriesAfter(before).empty());
}

// Entries are never changed or deleted, not even by a connection that writes SQL of its own.
TEST_F(History, EntriesCannotBeChangedOrDeleted) {
    {
        store::Transaction t(*db);
        db->run("UPDATE departments SET Dep_Order=Dep_Order+1 WHERE Dep_Id=(SELECT MIN(Dep_Id) FROM departments)");
        t.commit();
    }
    const int64_t last = lastEntry();
    ASSERT_GT(last, 0);
    EXPECT_THROW(db->run("UPDATE change_history SET Chg_UserName='nobody' WHERE Chg_Id=?", last), store::DbError);
    EXPECT_THROW(db->run("DELETE FROM change_history WHERE Chg_Id=?", last), store::DbError);
    EXPECT_TRUE(db->scalarInt("SELECT 1 FROM change_history WHERE Chg_Id=? AND Chg_UserName<>'nobody'", last));
}

// A salary adjustment changed by the manager and then by the administrator: both changes with
// their old and new values, newest first, under the view's captions; then audited and the audit
// undone, each an entry of its own on the same record.
TEST_F(History, ARecordsHistoryShowsEachChangeNewestFirstAndItsAudits) {
    auto manager = login("manager");
    auto admin = login("admin");
    ASSERT_TRUE(manager && admin);
    const std::string emp = std::to_string(activeEmployee());
    net::SalaryAdjustRecord adj{};
    adj.amounts[0] = 5000;
    net::setField(adj.date, "2030-06-01");
    net::setField(adj.remark, "定薪");
    const int32_t id = write(*admin, 1, 73, emp, adj);
    ASSERT_GT(id, 0);
    adj.amounts[0] = 5500;
    ASSERT_GT(write(*manager, 3, 73, std::to_string(id), adj), 0);
    adj.amounts[0] = 6000;
    net::setField(adj.remark, "晋升");
    ASSERT_GT(write(*admin, 3, 73, std::to_string(id), adj), 0);
    const std::string baseCaption = *db->scalarText("SELECT Caption FROM view_fields WHERE ViewType=73 AND Field='Sba_Base'");
    const std::string remarkCaption = *db->scalarText("SELECT Caption FROM view_fields WHERE ViewType=73 AND Field='Sba_Remark'");

    auto rows = recordHistory(*admin, 73, id);
    // time, user, address, kind, field, old, new
    std::vector<std::vector<std::string>> changes;
    for (const auto& r : rows)
        if (r[3] == "修改") changes.push_back({r[1], r[4], r[5], r[6]});
    const std::vector<std::vector<std::string>> expect = {
        // The administrator's change comes first: newest first.
        {"admin", baseCaption, "5500", "6000"},
        {"admin", remarkCaption, "定薪", "晋升"},
        {"manager", baseCaption, "5000", "5500"},
    };
    // Fields of one entry come in the order the backend keeps them; compare as a set per user.
    ASSERT_EQ(changes.size(), expect.size());
    EXPECT_EQ(changes[2], expect[2]);
    EXPECT_TRUE((changes[0] == expect[0] && changes[1] == expect[1]) || (changes[0] == expect[1] && changes[1] == expect[0]));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[3], "添加");
    EXPECT_EQ(rows.back()[1], "admin");
    // The added record's fields include ones the view does not show (its key, its employee):
    // they too go by the users' names, never by a column's.
    std::set<std::string> columns;
    {
        auto st = db->prepare("SELECT * FROM salary_adjust WHERE 1=0");
        st->step();
        for (int i = 0; i < st->columns(); ++i) columns.insert(lower(st->columnName(i)));
    }
    std::set<std::string> addedFields;
    for (const auto& r : rows)
        if (r[3] == "添加") addedFields.insert(r[4]);
    EXPECT_TRUE(addedFields.count("员工")) << ::testing::PrintToString(addedFields);
    for (const auto& f : addedFields) EXPECT_FALSE(columns.count(lower(f))) << f;

    // Audit steps are entries of the audited record: the first step, then its undoing.
    for (uint16_t op : {0x08, 0x0A}) {
        net::NetPacket a(0x05, op);
        a.status = id;
        a.selector = 73;
        a.length = 1;
        ASSERT_TRUE(net::RoundTrip(admin->conn, a));
        ASSERT_EQ(a.status, 0) << op << ": " << a.payloadStr();
    }
    rows = recordHistory(*admin, 73, id);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0][3], "撤消审核");
    EXPECT_EQ(rows[0][1], "admin");
    EXPECT_EQ(rows[1][3], "审核");
    EXPECT_EQ(rows[1][6], "1");

    // Deleted, the record keeps its history for those who see every department.
    net::NetPacket del(0x30, 0x02);
    del.selector = 73;
    ASSERT_TRUE(net::SendWithText(del, admin->conn, std::to_string(id)));
    ASSERT_TRUE(net::RecvPacket(admin->conn, del));
    ASSERT_FALSE(db->scalarInt("SELECT 1 FROM salary_adjust WHERE Sba_Id=?", id));
    rows = recordHistory(*admin, 73, id);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][3], "删除");
}

// Fields that hold another record's id show what users know that record by, read when the
// history is shown: an employee's job number and name, a department's name as it is now or, once
// deleted, the name its deletion kept; a default schedule's shift or shift group by its name,
// and none where there is none. A record's own key stays its number.
TEST_F(History, FieldsNamingOtherRecordsShowWhatTheyName) {
    auto admin = login("admin");
    ASSERT_TRUE(admin);
    const int employeeView = static_cast<int>(*db->scalarInt("SELECT MIN(ViewType) FROM view_types WHERE TableName='employees'"));
    const int64_t emp = activeEmployee();
    const std::string person = *db->scalarText("SELECT Jobnum || ' ' || EmpName FROM employees WHERE EmpId=?", emp);
    const int64_t home = *db->scalarInt("SELECT Dep_Id FROM employees WHERE EmpId=?", emp);
    const std::string homeName = *db->scalarText("SELECT Dep_Name FROM departments WHERE Dep_Id=?", home);
    const int64_t schedule = *db->scalarInt("SELECT DefaultScheduleId FROM employees WHERE EmpId=?", emp);
    const int64_t shift = *db->scalarInt("SELECT MIN(Ban_Id) FROM shifts");
    const int64_t group = *db->scalarInt("SELECT MIN(Bg_Id) FROM shift_groups");
    const std::string shiftName = *db->scalarText("SELECT Ban_Name FROM shifts WHERE Ban_Id=?", shift);
    const std::string groupName = *db->scalarText("SELECT Bg_Name FROM shift_groups WHERE Bg_Id=?", group);
    const std::string scheduleName =
        schedule == 0 ? "(无)" : *db->scalarText("SELECT Pal_Name FROM shift_palette WHERE Pal_Id=?", schedule);

    store::HistoryContext who;
    who.userName = "namer";
    store::setHistoryContext(*db, who);
    // A department the employee is lent to, renamed while there, and gone afterwards.
    db->run("INSERT INTO departments(Dep_Name, Dep_ParentId) VALUES('临时部', ?)", home);
    const int64_t lent = db->lastInsertId();
    db->run("UPDATE employees SET Dep_Id=? WHERE EmpId=?", lent, emp);
    db->run("UPDATE departments SET Dep_Name='借调部' WHERE Dep_Id=?", lent);
    db->run("UPDATE employees SET Dep_Id=? WHERE EmpId=?", home, emp);
    db->run("DELETE FROM departments WHERE Dep_Id=?", lent);
    for (int64_t s : {shift, group, int64_t{0}, schedule})
        db->run("UPDATE employees SET DefaultScheduleId=? WHERE EmpId=?", s, emp);
    db->run("INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_Remark) VALUES(?, '2031-01-01', 5000, '对照')", emp);
    const std::string adjust = std::to_string(db->lastInsertId());

    auto changes = [&](int type, int64_t id) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : recordHistory(*admin, type, static_cast<int32_t>(id)))
            if (r[1] == "namer") out.emplace_back(r[5], r[6]);
        return out;
    };
    const auto employee = changes(employeeView, emp);
    using Change = std::pair<std::string, std::string>;
    // Newest first: the default schedule's four steps, then the two moves.
    std::vector<Change> expect = {
        {"(无)", scheduleName}, {groupName, "(无)"}, {shiftName, groupName}, {scheduleName, shiftName},
        {"借调部 (已删除)", homeName}, {homeName, "借调部 (已删除)"},
    };
    if (schedule == 0) expect.erase(expect.begin()); // the last step back changed nothing
    ASSERT_GE(employee.size(), expect.size());
    EXPECT_EQ(std::vector<Change>(employee.begin(), employee.begin() + static_cast<long>(expect.size())), expect);

    const auto added = changes(73, std::stoll(adjust));
    EXPECT_NE(std::find(added.begin(), added.end(), Change{"", person}), added.end()) << ::testing::PrintToString(added);
    EXPECT_NE(std::find(added.begin(), added.end(), Change{"", adjust}), added.end()) << ::testing::PrintToString(added);

    // The full list says the same in its changes column.
    int status = 0;
    bool listed = false;
    for (const auto& r : list(*admin, "namer", "employees", "", &status))
        if (r[6].find(homeName + " → 借调部 (已删除)") != std::string::npos) listed = true;
    EXPECT_TRUE(listed);
}

// A computation run leaves one entry with its counts instead of one per row it wrote.
TEST_F(History, AComputationLeavesOneEntryPerRun) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    const int64_t before = lastEntry();
    net::NetPacket p(0x1F, 0x0A);
    p.setText1("2026-03");
    ASSERT_TRUE(net::RoundTrip(s->conn, p));
    ASSERT_EQ(p.status, 1) << p.payloadStr();
    const auto entries = entriesAfter(before);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].table, "attendance_month");
    EXPECT_EQ(entries[0].recordId, "2026-03");
    EXPECT_EQ(entries[0].kind, "computed");
    EXPECT_EQ(entries[0].userName, "admin");
    // The count in the entry is the count the reply gave.
    const std::string reply = p.payloadStr();
    const std::string n = reply.substr(reply.find(", ") + 2, reply.find(" 人") - reply.find(", ") - 2);
    EXPECT_NE(entries[0].fields.find("\"" + n + "\""), std::string::npos) << entries[0].fields << " / " << reply;
}

// Reading a record's history needs the view's query right and keeps to the reader's
// departments; the whole list is for super administrators only.
TEST_F(History, ReadsKeepToRightsAndDepartments) {
    auto clerk = login("clerk");
    auto manager = login("manager");
    auto admin = login("admin");
    ASSERT_TRUE(clerk && manager && admin);
    const int clerkId = userId("clerk");
    const std::string mine = "SELECT Dep_Id FROM user_departments WHERE user_id=" + std::to_string(clerkId);
    const auto inside = db->scalarInt("SELECT MIN(EmpId) FROM employees WHERE Dep_Id IN (" + mine + ")");
    const auto outside = db->scalarInt("SELECT MIN(EmpId) FROM employees WHERE Dep_Id NOT IN (" + mine + ")");
    ASSERT_TRUE(inside && outside);
    const int employeeView = static_cast<int>(*db->scalarInt("SELECT MIN(ViewType) FROM view_types WHERE TableName='employees'"));
    for (int64_t e : {*inside, *outside}) {
        store::HistoryContext who;
        who.userName = "fixture";
        store::setHistoryContext(*db, who);
        db->run("UPDATE employees SET Phone=COALESCE(Phone, '') || '9' WHERE EmpId=?", e);
    }

    struct Case {
        const char* what;
        ClientSession* who;
        int type;
        int64_t id;
        bool allowed;
    };
    const Case cases[] = {
        {"clerk, own department", clerk.get(), employeeView, *inside, true},
        {"clerk, another department", clerk.get(), employeeView, *outside, false},
        {"clerk, a view without the query right", clerk.get(), 73, 1, false},
        {"administrator, any department", manager.get(), employeeView, *outside, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 0;
        auto rows = recordHistory(*c.who, c.type, static_cast<int32_t>(c.id), &status);
        EXPECT_EQ(status == 1, c.allowed);
        if (c.allowed) {
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows[0][1], "fixture");
        }
        EXPECT_TRUE(c.who->conn.isOpen());
    }

    int status = 0;
    EXPECT_TRUE(list(*manager, "", "", "", &status).empty());
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(list(*clerk, "", "", "", &status).empty());
    EXPECT_EQ(status, -1);
    // The tables on offer, each under a name users know rather than its own.
    {
        net::NetPacket p(0x3A, 0x03);
        net::RowVector rows(2);
        ASSERT_EQ(net::ExchangeRequest("", admin->conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, true); }), 1);
        ASSERT_FALSE(rows.rows.empty());
        for (auto& [entry, t] : rows.rows) EXPECT_NE(lower(t[1]), lower(t[0])) << t[0];
    }
    auto all = list(*admin, "fixture", "employees", "", &status);
    EXPECT_EQ(status, 1);
    ASSERT_GE(all.size(), 2u);
    for (const auto& r : all) EXPECT_EQ(r[1], "fixture");
    // A time range in the past matches none of them; one reaching today matches all.
    EXPECT_TRUE(list(*admin, "fixture", "", "2000-01-01\n2000-12-31", &status).empty());
    EXPECT_EQ(list(*admin, "fixture", "", "2000-01-01\n" + nowText().substr(0, 10), &status).size(), all.size());
}

// A SQLite file of the test's own, gone before and after it.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string& tag)
        : path(std::filesystem::temp_directory_path() / ("history-" + tag + "-" + std::to_string(::getpid()) + ".db")) {
        clear();
    }
    ~ScratchFile() { clear(); }
    void clear() const {
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
    }
    std::unique_ptr<store::Database> open() const { return store::openSqlite(path); }
};

// Later migrations may drop, rename and rebuild what the triggers name; afterwards the triggers
// follow the tables as they are.
TEST(HistorySchema, TriggersFollowMigrationsThatChangeTables) {
    const ScratchFile file("schema");
    {
        auto db = file.open();
        store::migrate(*db);
        const std::vector<store::Migration> later = {
            {9001, "9001_drop.sql", "ALTER TABLE departments DROP COLUMN Dep_Head;"},
            {9002, "9002_memo.sql", "CREATE TABLE memo(Memo_Id INTEGER PRIMARY KEY, Memo_Text TEXT);"},
            {9003, "9003_rebuild.sql",
             "CREATE TABLE memo_new(Memo_Id INTEGER PRIMARY KEY, Memo_Text TEXT, Memo_Note TEXT);"
             "INSERT INTO memo_new(Memo_Id, Memo_Text) SELECT Memo_Id, Memo_Text FROM memo;"
             "DROP TABLE memo; ALTER TABLE memo_new RENAME TO memo;"},
        };
        EXPECT_EQ(store::migrate(*db, later), 3);
        db->run("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(5, '新部门')");
        db->run("INSERT INTO memo(Memo_Id, Memo_Text, Memo_Note) VALUES(7, '备忘', '新列')");
        auto fields = db->scalarText("SELECT Chg_Fields FROM change_history WHERE Chg_Table='departments' AND Chg_RecordId='5'");
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->find("Dep_Head"), std::string::npos);
        fields = db->scalarText("SELECT Chg_Fields FROM change_history WHERE Chg_Table='memo' AND Chg_RecordId='7'");
        ASSERT_TRUE(fields);
        EXPECT_NE(fields->find("\"Memo_Note\":[null,\"新列\"]"), std::string::npos) << *fields;
        // A connection opened afterwards has the same triggers.
        auto other = file.open();
        other->run("UPDATE departments SET Dep_Name='改名' WHERE Dep_Id=5");
        EXPECT_EQ(other->scalarInt("SELECT COUNT(*) FROM change_history WHERE Chg_Table='departments' AND Chg_RecordId='5'"), 2);
    }
}

// The fields of an entry hold exactly what a write set or changed, in the form readers parse:
// numbers as the store keeps them, texts escaped, secrets and binary data only marked, a change
// of letter case counted even where the column sorts without case, and tables wider than one call
// of the field builder takes kept whole.
TEST(HistoryFields, EachWriteKeepsExactlyTheFieldsItChanged) {
    const ScratchFile file("fields");
    {
        auto db = file.open();
        store::migrate(*db);
        std::string wide = "CREATE TABLE wide(W_Id INTEGER PRIMARY KEY";
        for (int i = 1; i <= 140; ++i) wide += ", W" + std::to_string(i) + " TEXT";
        wide += ");";
        const std::vector<store::Migration> later = {
            {9101, "9101_memo.sql",
             "CREATE TABLE memo(Memo_Id INTEGER PRIMARY KEY, Memo_Name TEXT COLLATE NOCASE, Memo_Amount REAL, "
             "Memo_Count INTEGER, Memo_Pwd TEXT, Memo_Note TEXT);"},
            {9102, "9102_wide.sql", wide.c_str()},
        };
        ASSERT_EQ(store::migrate(*db, later), 2);
        auto lastFields = [&](const std::string& table) {
            return db->scalarText("SELECT Chg_Kind || ' ' || Chg_Fields FROM change_history WHERE Chg_Table=? "
                                  "ORDER BY Chg_Id DESC LIMIT 1",
                                  table)
                .value_or("");
        };
        auto entries = [&] { return db->scalarInt("SELECT COUNT(*) FROM change_history").value_or(0); };

        struct Case {
            const char* write;
            const char* fields; // the newest entry of memo afterwards; nullptr: the write leaves none
        };
        const Case cases[] = {
            {"INSERT INTO memo(Memo_Id, Memo_Name, Memo_Amount, Memo_Count, Memo_Pwd) VALUES(1, 'abc', 5500.5, 3, 'x')",
             R"(add {"Memo_Id":[null,1],"Memo_Name":[null,"abc"],"Memo_Amount":[null,5500.5],"Memo_Count":[null,3],"Memo_Pwd":[null,"******"]})"},
            {"UPDATE memo SET Memo_Name='ABC' WHERE Memo_Id=1", R"(change {"Memo_Name":["abc","ABC"]})"},
            {"UPDATE memo SET Memo_Amount=5500.5, Memo_Count=3.0 WHERE Memo_Id=1", nullptr},
            {"UPDATE memo SET Memo_Amount=5000, Memo_Count=NULL WHERE Memo_Id=1",
             R"(change {"Memo_Amount":[5500.5,5000.0],"Memo_Count":[3,null]})"},
            {"UPDATE memo SET Memo_Amount=0.1 WHERE Memo_Id=1", R"(change {"Memo_Amount":[5000.0,0.1]})"},
            {"UPDATE memo SET Memo_Pwd='y' WHERE Memo_Id=1", R"(change {"Memo_Pwd":["******","******"]})"},
            {R"(UPDATE memo SET Memo_Note='说"明"' || char(10) || 'a\b' WHERE Memo_Id=1)",
             R"(change {"Memo_Note":[null,"说\"明\"\na\\b"]})"},
            // JSON holds no bytes: a blob in a text column is marked, and the write still goes through.
            {"UPDATE memo SET Memo_Note=X'00FF' WHERE Memo_Id=1", R"(change {"Memo_Note":["说\"明\"\na\\b","<二进制数据>"]})"},
            {"DELETE FROM memo WHERE Memo_Id=1",
             R"(delete {"Memo_Id":[1,null],"Memo_Name":["ABC",null],"Memo_Amount":[0.1,null],"Memo_Pwd":["******",null],"Memo_Note":["<二进制数据>",null]})"},
        };
        for (const auto& c : cases) {
            const int64_t before = entries();
            db->run(c.write);
            if (!c.fields) {
                EXPECT_EQ(entries(), before) << c.write;
                continue;
            }
            EXPECT_EQ(entries(), before + 1) << c.write;
            EXPECT_EQ(lastFields("memo"), c.fields) << c.write;
        }

        // 140 columns take more than one call; a change near the end shows, nothing else does.
        db->run("INSERT INTO wide(W_Id, W1, W140) VALUES(1, 'a', 'z')");
        EXPECT_EQ(lastFields("wide"), R"(add {"W_Id":[null,1],"W1":[null,"a"],"W140":[null,"z"]})");
        db->run("UPDATE wide SET W139='y', W140='zz' WHERE W_Id=1");
        EXPECT_EQ(lastFields("wide"), R"(change {"W139":[null,"y"],"W140":["z","zz"]})");
        const int64_t before = entries();
        db->run("UPDATE wide SET W140='zz' WHERE W_Id=1");
        EXPECT_EQ(entries(), before);
    }
}

// Every column the history can name has a name users know: a caption of a record view on its
// table or an entry of the field dictionary. A new column without one fails here; its caption
// belongs in the field dictionary.
TEST(HistorySchema, EveryColumnHasACaption) {
    const ScratchFile file("captions");
    {
        auto db = file.open();
        store::migrate(*db);
        auto st = db->prepare(
            "SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type='table' "
            "AND NOT EXISTS (SELECT 1 FROM view_types vt JOIN view_fields vf ON vf.ViewType=vt.ViewType "
            "  WHERE lower(vt.TableName)=lower(m.name) AND vf.Caption<>'' AND (lower(vf.Field)=lower(p.name) "
            "  OR lower(vf.Expr)=lower(p.name) OR lower(vf.Expr) LIKE '%.' || lower(p.name))) "
            "AND NOT EXISTS (SELECT 1 FROM field_captions fc WHERE fc.Fc_Table IN ('', lower(m.name)) "
            "  AND fc.Fc_Column=lower(p.name)) ORDER BY 1");
        std::vector<std::string> missing;
        while (st->step()) {
            const std::string column = st->text(0);
            if (!store::historyExcluded(column.substr(0, column.find('.')))) missing.push_back(column);
        }
        EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    }
}

} // namespace
