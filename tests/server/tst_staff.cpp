/*
 * Exercises the server's personnel requests over a live client session: adding, rewriting and
 * fetching employee records, uploading and downloading photos in chunks, editing departments,
 * searching staff by condition, reading dictionaries and proposing job numbers. The Staff helpers
 * build raw packets, send each record as raw struct bytes, and read back whatever the server
 * sends, so that every reply is consumed in full. After each exchange the next request on the same
 * session must still parse. Tests log in as admin, manager or clerk, run against the shared server
 * with its demo data, and check both accepted results and refusal messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "client_session.h"
#include "support/server_db.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/rowstream.h"
#include "server/handlers/personnel/employeechecks.h"

using testing_support::ClientSession;
using testing_support::ServerProcess;

namespace {

// Every helper is static and takes the session to talk over, so a single test can drive several
// logged-in users against the one shared server.
struct Staff : testing_support::SharedServer<Staff> {

    // A reply chain of RowStream rows; the exchange's result goes to *result.
    static net::RowVector chain(ClientSession& s, net::NetPacket p, int columns, bool ids, int* result = nullptr,
                                const std::string* text = nullptr) {
        // rows is sized by the column count so AppendRows can cut each payload into rows of that
        // width. With ids set, each row also carries an id, which the search tests compare with
        // the row's first column.
        net::RowVector rows(columns);
        auto sink = [&](std::span<const char> pl) { net::AppendRows(pl, rows, ids); };
        int r;
        // With a condition text, the send happens first, and a failed send leaves result 0 without
        // reading anything. Otherwise request and reply chain go through one exchange. Tests read
        // 1 as answered and -1 as refused.
        if (text)
            r = net::SendWithText(p, s.conn, *text) ? net::ReceiveChain("", s.conn, p, sink) : 0;
        else
            r = net::ExchangeRequest("", s.conn, p, sink);
        if (result) *result = r;
        return rows;
    }

    // Each row holds the display text (name, then the staff count in parentheses, then possibly
    // the head's name), the id, the parent id and the top-level id, as the department test reads
    // them.
    static net::RowVector departments(ClientSession& s) { return chain(s, net::NetPacket(0x05, 0x19), 4, false); }
    static int32_t departmentId(ClientSession& s, const std::string& name) {
        // The display text is cut at '(' so that "name(3) head" matches name. The first matching
        // row wins, and 0 means no such department.
        for (auto& [id, t] : departments(s).rows)
            if (t[0].substr(0, t[0].find('(')) == name) return std::stoi(t[1]);
        return 0;
    }

    static net::RowVector search(ClientSession& s, const std::string& cond, int32_t dep = 0, int* result = nullptr) {
        net::NetPacket p(0x05, 0x10);
        // The department filter rides in text1 only when it is positive; 0 searches every
        // department the session may see. Rows are id, job number, name, department path,
        // position, sex and state.
        if (dep > 0) p.setText1(std::to_string(dep));
        return chain(s, p, 7, true, result, &cond);
    }

    static net::NetPacket sendRecord(ClientSession& s, uint16_t op, int32_t status, const net::EmployeeRecord& r) {
        // The record follows the header as raw struct bytes, so both sides must agree on
        // EmployeeRecord's layout. For a rewrite, status carries the employee id. -100 marks a
        // local send or receive failure rather than a server answer.
        net::NetPacket p(0x0E, op);
        p.status = status;
        net::NetPacket reply;
        if (!net::SendPacket(s.conn, p) || !net::SendAll(s.conn, &r, sizeof r) || !net::RecvPacket(s.conn, reply))
            reply.status = -100;
        return reply;
    }

    // The client's photo upload: one request, then chunks led by the reply's own header.
    static int upload(ClientSession& s, int32_t emp, const std::string& bytes, const std::string& name = {}) {
        // The reply comes back in p and then serves as the template for every chunk header.
        net::NetPacket p(0x05, 0x04);
        p.selector = 1;
        // An empty name falls back to "<emp>.photo", so a blank name can only be sent as a
        // non-empty one such as " ".
        p.setPayloadText(name.empty() ? std::to_string(emp) + ".photo" : name);
        if (!net::RoundTrip(s.conn, p)) return -100;
        // A -1 reply refuses the name or the employee, and no chunk follows it.
        if (p.status == -1) return -1;
        // Chunks carry at most 20480 bytes: 20481 bytes go as 20480 then 1. An empty photo sends
        // no chunk at all, yet the function still returns 1.
        for (size_t at = 0; at < bytes.size(); at += 20480) {
            const size_t n = std::min<size_t>(20480, bytes.size() - at);
            net::NetPacket h = p;
            // Status 1 marks the last chunk and 0 marks every earlier one.
            h.status = at + n == bytes.size() ? 1 : 0;
            h.length = static_cast<uint32_t>(n);
            if (!net::SendPacket(s.conn, h) || !net::SendAll(s.conn, bytes.data() + at, static_cast<long>(n)))
                return -100;
        }
        return 1;
    }

    struct Photo {
        std::string bytes;
        std::vector<uint32_t> chunks;
        bool ok = false;
    };
    // The chunks that follow a packet announcing `size` bytes; never reads past the announced size.
    static Photo receivePhoto(ClientSession& s, uint32_t size) {
        Photo ph;
        // An announced size of 0 skips the loop, so an absent photo counts as fully received with
        // no bytes.
        while (ph.bytes.size() < size) {
            net::NetPacket p;
            // A failed read or a -1 chunk leaves ok false.
            if (!net::RecvPacket(s.conn, p) || p.status == -1) return ph;
            // A zero-length chunk ends the stream early, and ok then depends on whether the
            // announced size was reached.
            if (p.length == 0) break;
            // A chunk that would overrun the announced size is refused before its bytes are read,
            // so ok stays false and the test fails there.
            if (ph.bytes.size() + p.length > size) return ph;
            std::string chunk(p.length, '\0');
            if (!net::RecvAll(s.conn, chunk.data(), p.length)) return ph;
            ph.bytes += chunk;
            // Each chunk length is recorded so tests can check how the server split the photo.
            ph.chunks.push_back(p.length);
            if (p.status == 1) break;
        }
        ph.ok = ph.bytes.size() == size;
        return ph;
    }
    static Photo download(ClientSession& s, int32_t emp) {
        // The reply's length field announces the photo size. An employee without a photo, or an
        // unknown one, announces 0, which yields ok with no bytes.
        net::NetPacket p(0x27, 0x04);
        p.setPayloadText(std::to_string(emp) + ".photo");
        if (!net::RoundTrip(s.conn, p)) return {};
        return receivePhoto(s, p.length);
    }

    struct Fetched {
        net::NetPacket head;
        net::EmployeeRecord rec{};
        Photo photo;
    };
    static Fetched fetch(ClientSession& s, int32_t emp) {
        Fetched f;
        f.head = net::NetPacket(0x0E, 0x04);
        // The employee id travels in status, and -1 back means unknown with nothing following.
        f.head.status = emp;
        if (!net::RoundTrip(s.conn, f.head) || f.head.status == -1) return f;
        net::NetPacket size;
        // A successful reply is followed by the raw record, then a packet whose length announces
        // the photo, then the photo's chunks. All three must be read to keep the session in step.
        if (!net::RecvAll(s.conn, &f.rec, sizeof f.rec) || !net::RecvPacket(s.conn, size)) return f;
        f.photo = receivePhoto(s, size.length);
        return f;
    }

    // Fills a text field to its last byte (width - 1 GBK bytes), led by a tag so no two fields
    // hold the same text and a field landing in the wrong column shows.
    template <size_t N> static void fill(char (&field)[N], const std::string& tag) {
        // Two-byte characters are appended while they still fit. For N=8 and tag "a", the length
        // goes 1, 3, 5, 7, and the field is full.
        std::string s = tag;
        while (net::gbkLength(s) + 2 <= N - 1) s += "档";
        // A single leftover byte takes an ASCII x. For N=9 and tag "a", the length goes 1, 3, 5,
        // 7, then x makes 8.
        if (net::gbkLength(s) < N - 1) s += "x";
        // A failed ASSERT inside this void helper returns only from fill, and the caller carries
        // on with whatever was written.
        ASSERT_EQ(net::gbkLength(s), N - 1);
        ASSERT_TRUE(net::setField(field, s));
    }

    static net::EmployeeRecord fullRecord(const std::string& jobNum, int32_t dep) {
        // The record starts zeroed so padding and unused bytes compare equal when the fetched copy
        // is checked byte for byte.
        net::EmployeeRecord r{};
        r.age = 33;
        r.annualLeaveDays = 7;
        r.noPunch = 1;
        r.takesMeals = 0;
        r.ecAge = 61;
        r.height = 171;
        r.weight = 62;
        r.defaultScheduleId = 5;
        r.departmentId = dep;
        fill(r.sex, "a");
        fill(r.matrimony, "b");
        fill(r.politicalStatus, "c");
        fill(r.workGrade, "d");
        fill(r.rank, "e");
        fill(r.bloodType, "f");
        fill(r.graduate, "g");
        // Job number and dates get fixed values instead of fills. 2024-02-29 is a real leap day,
        // which the refusal test turns into the impossible 2023-02-29.
        net::setField(r.jobNum, jobNum);
        net::setField(r.entryDate, "2024-02-29");
        net::setField(r.birthday, "1991-12-31");
        fill(r.eduType, "h");
        fill(r.phone, "i");
        fill(r.ecPhone, "j");
        fill(r.icCard, "k");
        // The name has no tag, so it fills with two-byte characters only; the first test asserts
        // the result is 22 bytes.
        fill(r.name, "");
        fill(r.englishName, "l");
        fill(r.nativePlace, "m");
        fill(r.nation, "n");
        fill(r.idCard, "o" + jobNum); // no two employees share an ID card number
        fill(r.ecName, "p");
        fill(r.salaryCard, "q");
        fill(r.email, "r");
        fill(r.ecRelation, "s");
        fill(r.jobType, "t");
        fill(r.salaryType, "u");
        fill(r.salaryLevel, "v");
        fill(r.education, "w");
        fill(r.degree, "y");
        fill(r.titles, "z");
        fill(r.bank, "A");
        fill(r.ecAddress, "B");
        fill(r.bankBranch, "C");
        fill(r.position, "D");
        fill(r.school, "E");
        fill(r.major, "F");
        fill(r.jobSearch, "G");
        fill(r.hukouAddress, "H");
        fill(r.address, "I");
        fill(r.skills, "J");
        fill(r.remark1, "K");
        fill(r.remark2, "L");
        fill(r.duties, "M");
        return r;
    }

    // Each call with another seed yields other bytes of the same length.
    static std::string pattern(size_t n, int seed) {
        std::string s(n, '\0');
        // i*31 alone would repeat every 256 bytes. The i/251 term shifts the pattern every 251
        // bytes, so a chunk sent at the wrong offset still shows as a mismatch.
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
        return s;
    }
};

} // namespace

TEST_F(Staff, AddedEmployeeComesBackFieldForFieldWithItsPhoto) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    // A department missing from the session's list gives 0 and stops the test at the next
    // assertion.
    const int32_t dep = departmentId(*s, "会计组");
    ASSERT_GT(dep, 0);
    // Every text field at its longest: a 12-character job number, a 22-byte name.
    net::EmployeeRecord sent = fullRecord("TJ0000000001", dep);
    ASSERT_EQ(net::gbkLength(net::getField(sent.name)), 22u);
    // Op 0x01 with status 0 adds the employee. The reply's status is the new id, and its payload
    // text explains a refusal.
    net::NetPacket added = sendRecord(*s, 0x01, 0, sent);
    ASSERT_GT(added.status, 0) << added.payloadStr();
    const int32_t id = added.status;

    // 20481 bytes force one full chunk plus a one-byte chunk.
    const std::string photo = pattern(20481, 1);
    ASSERT_EQ(upload(*s, id, photo), 1);

    Fetched f = fetch(*s, id);
    ASSERT_EQ(f.head.status, id) << f.head.payloadStr();
    // The server fills the state and the department path itself. Every other byte, padding
    // included, must come back as sent.
    net::EmployeeRecord expected = sent;
    net::setField(expected.state, "在职");
    net::setField(expected.departmentPath, "总部-财务部-会计组");
    // The byte-by-byte loop makes a failure report the first differing offset instead of only
    // saying the records differ.
    for (size_t i = 0; i < sizeof expected; ++i)
        ASSERT_EQ(reinterpret_cast<const char*>(&f.rec)[i], reinterpret_cast<const char*>(&expected)[i])
            << "first difference at offset " << i;
    ASSERT_TRUE(f.photo.ok);
    EXPECT_EQ(f.photo.bytes, photo);
    EXPECT_EQ(f.photo.chunks, (std::vector<uint32_t>{20480, 1}));

    // The session is still in step, and the employee view's row refresh finds the new employee.
    net::NetPacket refresh(0x10, 0x02);
    // The condition goes as text after the header and ends in a newline.
    refresh.selector = 8;
    refresh.setText1("1");
    std::vector<std::string> strings;
    ASSERT_TRUE(net::SendWithText(refresh, s->conn, "EmpId=" + std::to_string(id) + "\n"));
    // Each payload in the chain is a list of strings. They are gathered in order, so the first
    // string is the row's id.
    ASSERT_EQ(net::ReceiveChain("", s->conn, refresh, [&](std::span<const char> pl) {
                  auto part = net::SplitStrings(pl);
                  strings.insert(strings.end(), part.begin(), part.end());
              }),
              1);
    // A query summary follows the chain and must be read as well; its total counts the matching
    // rows, here exactly one.
    net::QuerySummary summary;
    ASSERT_TRUE(net::ReadQuerySummary(s->conn, summary, ""));
    EXPECT_EQ(summary.total, "1");
    ASSERT_FALSE(strings.empty());
    EXPECT_EQ(strings[0], std::to_string(id));
    EXPECT_NE(std::find(strings.begin(), strings.end(), "TJ0000000001"), strings.end());
}

TEST_F(Staff, ModifyRewritesTheRecordAndNullMarksAnAbsentValue) {
    auto s = login("clerk");
    ASSERT_TRUE(s);
    const int32_t dep = departmentId(*s, "出纳组");
    net::EmployeeRecord r = fullRecord("TJ-MOD-1", dep);
    // An add with status -1 is accepted just like status 0, and the new id comes back the same
    // way.
    const int32_t id = sendRecord(*s, 0x01, -1, r).status;
    ASSERT_GT(id, 0);

    net::setField(r.name, "改名后");
    net::setField(r.position, "出纳");
    // The text "null" stands for no value and is stored as empty, as the fetch below shows.
    net::setField(r.ecName, "null");
    net::setField(r.ecPhone, "null");
    // A rewrite carries the employee id in status and answers with that same id.
    EXPECT_EQ(sendRecord(*s, 0x03, id, r).status, id);
    Fetched f = fetch(*s, id);
    EXPECT_EQ(net::getField(f.rec.name), "改名后");
    EXPECT_EQ(net::getField(f.rec.position), "出纳");
    EXPECT_EQ(net::getField(f.rec.ecName), "");
    EXPECT_EQ(net::getField(f.rec.ecPhone), "");
    // The path follows the record's department id.
    EXPECT_EQ(net::getField(f.rec.departmentPath), "总部-财务部-出纳组");
    EXPECT_EQ(f.photo.bytes, ""); // no photo yet
    EXPECT_TRUE(f.photo.ok);

    net::setField(r.jobNum, "DZ0002"); // a demo employee's number
    // Rewriting to a job number another employee holds is refused, with the clash text in the
    // payload.
    net::NetPacket dup = sendRecord(*s, 0x03, id, r);
    EXPECT_LT(dup.status, 0);
    EXPECT_NE(dup.payloadStr().find("已经存在"), std::string::npos);
    // Rewriting an unknown employee id gives -1.
    EXPECT_EQ(sendRecord(*s, 0x03, 999999, r).status, -1);
    // A fetch of an unknown employee is -1, so the client reads no record after it.
    EXPECT_EQ(fetch(*s, 999999).head.status, -1);
}

TEST_F(Staff, RecordsThatDoNotFitOrLackRequiredFieldsAreRefusedNotCut) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    const int32_t dep = departmentId(*s, "行政部");
    struct Case {
        const char* what;
        std::function<void(net::EmployeeRecord&)> change;
        const char* message;
    };
    // Each case starts from a full valid record and changes one thing, so each message is tied to
    // that one change.
    const Case cases[] = {
        {"13-character job number", [](auto& r) { std::memcpy(r.jobNum, "TJ-REFUSED-13", 13); }, "字符超长: 工号"},
        {"23-byte name",
         [](auto& r) {
             // Eleven two-byte characters plus x come to 23 bytes, one more than the 22 the name
             // holds.
             std::string g = net::toGbk("一二三四五六七八九十甲") + "x";
             ASSERT_EQ(g.size(), 23u);
             // All 23 bytes are copied with no terminator, so the field runs to its very end.
             std::memcpy(r.name, g.data(), 23);
         },
         "字符超长: 姓名"},
        {"bytes that are not GBK", [](auto& r) { std::memcpy(r.school, "\x81\x20\0", 3); }, "字符无法识别: 毕业学院"},
        {"no job number", [](auto& r) { net::setField(r.jobNum, " "); }, "工号:必填项"},
        {"no name", [](auto& r) { net::setField(r.name, ""); }, "姓名:必填项"},
        {"no ID card", [](auto& r) { net::setField(r.idCard, "null"); }, "身份证号码:必填项"},
        {"no department", [](auto& r) { r.departmentId = 0; }, "部门:必填项"},
        {"unknown department", [](auto& r) { r.departmentId = 987654; }, "部门不存在"},
        {"no salary type", [](auto& r) { net::setField(r.salaryType, ""); }, "薪资类型:必填项"},
        {"impossible entry date", [](auto& r) { net::setField(r.entryDate, "2023-02-29"); }, "入职日期"},
        {"job number taken", [](auto& r) { net::setField(r.jobNum, "DZ0001"); }, "已经存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the TJ-REFUSED job number, and the search after the loop confirms none
        // of them was stored.
        net::EmployeeRecord r = fullRecord("TJ-REFUSED", dep);
        c.change(r);
        net::NetPacket reply = sendRecord(*s, 0x01, 0, r);
        EXPECT_LT(reply.status, 0);
        EXPECT_NE(reply.payloadStr().find(c.message), std::string::npos) << reply.payloadStr();
    }
    // Only cases that keep the TJ-REFUSED prefix could show up here; the 13-character number
    // starts with it too.
    EXPECT_TRUE(search(*s, "Jobnum like 'TJ-REFUSED%'").rows.empty());
}

TEST_F(Staff, PhotoSizesAndTheStreamStaysInStep) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    net::EmployeeRecord r = fullRecord("TJ-PHOTO", departmentId(*s, "一车间"));
    const int32_t id = sendRecord(*s, 0x01, 0, r).status;
    ASSERT_GT(id, 0);
    struct Case {
        size_t size;
        bool stored;
        std::vector<uint32_t> chunks;
    };
    // 71680 bytes are three full chunks and a 10240-byte tail. One byte more is refused, yet the
    // upload still streams all of it, so the next request must still parse.
    const Case cases[] = {
        {20480, true, {20480}},
        {20481, true, {20480, 1}},
        {71680, true, {20480, 20480, 20480, 10240}},
        {71681, false, {}}, // read to its end and dropped; the previous photo stays
        {0, false, {}},     // no chunk at all: the next packet is a request, not a chunk
    };
    // current tracks what the server should hold: the last photo that was stored.
    std::string current;
    int seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A fresh seed for each case gives each upload different bytes, so a kept older photo
        // cannot pass for the new one.
        const std::string bytes = pattern(c.size, ++seed);
        ASSERT_EQ(upload(*s, id, bytes), 1);
        if (c.stored) current = bytes;
        Photo got = download(*s, id);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.bytes, current);
        // Chunk sizes are checked only for a photo just stored. After a refused upload, the
        // download returns the earlier photo.
        if (c.stored) {
            EXPECT_EQ(got.chunks, c.chunks);
        }
    }
    // The employee fetch must send the same photo as the plain download.
    EXPECT_EQ(fetch(*s, id).photo.bytes, current);
}

TEST_F(Staff, PhotosAreNamedByEmployeeOnly) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    for (const char* name : {"../../etc/passwd", "C:\\photos\\1.jpg", "1.photo.exe", "-3.photo", ""}) {
        SCOPED_TRACE(name);
        // Each of these names must come back -1 before any chunk is sent.
        EXPECT_EQ(upload(*s, 0, "abc", *name ? name : " "), -1);
    }
    EXPECT_EQ(upload(*s, 999999, "abc"), -1); // no such employee
    // An unknown employee downloads as an announced size of 0, which receivePhoto counts as ok
    // with no bytes.
    Photo none = download(*s, 999999);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.bytes.empty());
}

TEST_F(Staff, DepartmentEditsFollowTheLevelRules) {
    auto admin = login("admin");
    auto manager = login("manager");
    auto clerk = login("clerk");
    ASSERT_TRUE(admin && manager && clerk);
    // status carries the parent when adding, or the department acted on otherwise. For adds only,
    // length carries the top-level id the request claims. A negative result is a refusal.
    auto command = [](ClientSession& s, uint16_t op, int32_t status, const std::string& text, uint32_t length = 0) {
        net::NetPacket p(0x33, op);
        p.selector = 7;
        p.status = status;
        p.setPayloadText(text);
        if (op == 0x01) p.length = length;
        return net::SendCommand(s.conn, p, "", false);
    };

    EXPECT_LT(command(*manager, 0x01, 0, "测试中心"), 0); // only a super administrator adds top level
    // The returned id is the new top-level department's.
    const int32_t top = command(*admin, 0x01, 0, "测试中心");
    ASSERT_GT(top, 0);
    // The clerk may not add a child and the manager may. Each add names top as both the parent in
    // status and the claimed top-level id.
    EXPECT_LT(command(*clerk, 0x01, top, "测试一部", top), 0);
    const int32_t child = command(*manager, 0x01, top, "测试一部", top);
    ASSERT_GT(child, 0);
    // The top-level id is taken from the stored tree, whatever the request says.
    const int32_t grandchild = command(*manager, 0x01, child, "测试小组", 4242);
    ASSERT_GT(grandchild, 0);
    EXPECT_LT(command(*manager, 0x01, top, "测试一部", top), 0); // same name beside itself
    EXPECT_LT(command(*manager, 0x01, top, "测试 二部", top), 0); // a blank would split the tree text
    // A parent that does not exist is refused.
    EXPECT_LT(command(*manager, 0x01, 999999, "孤儿部", 0), 0);

    // 0x03 renames and 0x05 sets the head, for the manager but not for the clerk. The row check
    // below shows the head's name after the count.
    EXPECT_GE(command(*manager, 0x03, child, "测试二部"), 0);
    EXPECT_LT(command(*clerk, 0x03, child, "测试三部"), 0);
    EXPECT_GE(command(*manager, 0x05, child, "张三"), 0);
    EXPECT_LT(command(*clerk, 0x05, child, "李四"), 0);

    // The lookup reads the list through the clerk's session and matches on the id column; an empty
    // vector means the department is gone.
    auto row = [&](int32_t id) {
        for (auto& [rid, t] : departments(*clerk).rows)
            if (t[1] == std::to_string(id)) return t;
        return std::vector<std::string>{};
    };
    // A top-level row has 0 as both parent and top-level id. The grandchild shows child as its
    // parent and top as its top-level id, not the 4242 it sent.
    EXPECT_EQ(row(top), (std::vector<std::string>{"测试中心(0)", std::to_string(top), "0", "0"}));
    EXPECT_EQ(row(child), (std::vector<std::string>{"测试二部(0) 张三", std::to_string(child), std::to_string(top),
                                                    std::to_string(top)}));
    EXPECT_EQ(row(grandchild), (std::vector<std::string>{"测试小组(0)", std::to_string(grandchild),
                                                         std::to_string(child), std::to_string(top)}));

    // Staff in the subtree keep the department alive until they are moved.
    net::EmployeeRecord r = fullRecord("TJ-DEPT", grandchild);
    const int32_t emp = sendRecord(*admin, 0x01, 0, r).status;
    ASSERT_GT(emp, 0);
    // The parenthesised count covers the whole subtree: one employee in the grandchild makes the
    // top show (1).
    EXPECT_EQ(row(top)[0], "测试中心(1)");
    // Deleting is refused while anyone is still in the subtree.
    EXPECT_LT(command(*admin, 0x02, top, ""), 0);
    // Moving the employee to another department empties the subtree.
    r.departmentId = departmentId(*admin, "行政部");
    ASSERT_EQ(sendRecord(*admin, 0x03, emp, r).status, emp);
    EXPECT_LT(command(*clerk, 0x02, top, ""), 0);
    // The clerk cannot delete and the manager can. Deleting the top removes child and grandchild
    // with it.
    EXPECT_GE(command(*manager, 0x02, top, ""), 0);
    for (int32_t gone : {top, child, grandchild}) EXPECT_TRUE(row(gone).empty()) << gone;
    // The moved employee's path now follows the new department.
    EXPECT_EQ(net::getField(fetch(*admin, emp).rec.departmentPath), "总部-行政部");
}

TEST_F(Staff, ChooserFindsStaffByEachField) {
    // An administrator, who reaches every department: a plain user sees only the staff of theirs.
    auto s = login("manager");
    ASSERT_TRUE(s);
    const int32_t finance = departmentId(*s, "财务部");
    struct Case {
        const char* condition;
        int32_t department;
        std::function<bool(const std::vector<std::string>&)> holds;
    };
    // Predicates read the search columns: 0 id, 1 job number, 2 name, 3 path, 4 position, 5 sex, 6
    // state. A department filter must keep only paths under 总部-财务部.
    const Case cases[] = {
        {"EmpId in(1,2,3)", 0, [](auto& t) { return t[0] == "1" || t[0] == "2" || t[0] == "3"; }},
        {"(Jobnum like '%DZ000%' or Jobnum like '%DZ0010%')", 0,
         [](auto& t) { return t[1].rfind("DZ000", 0) == 0 || t[1] == "DZ0010"; }},
        {"(EmpName like '%王%')", 0, [](auto& t) { return t[2].find("王") != std::string::npos; }},
        {"sex='女'", 0, [](auto& t) { return t[5] == "女"; }},
        {"position='会计'", 0, [](auto& t) { return t[4] == "会计"; }},
        {"state='离职'", 0, [](auto& t) { return t[6] == "离职"; }},
        {"", finance, [](auto& t) { return t[3].rfind("总部-财务部", 0) == 0; }},
        {"sex='男' and state='在职'", finance,
         [](auto& t) { return t[5] == "男" && t[6] == "在职" && t[3].rfind("总部-财务部", 0) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        int result = 0;
        auto rows = search(*s, c.condition, c.department, &result);
        // Result 1 means the condition was accepted. The non-empty check keeps the predicate loop
        // from passing on no rows.
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(rows.rows.empty());
        for (auto& [id, t] : rows.rows) {
            EXPECT_TRUE(c.holds(t)) << t[0] << " " << t[1] << " " << t[2] << " " << t[3];
            // The id AppendRows extracted must equal the text id in the first column.
            EXPECT_EQ(std::to_string(id), t[0]);
        }
    }
    // These counts pin the demo data: three ids, ten job numbers, and at least 320 staff when
    // there is no condition.
    EXPECT_EQ(search(*s, "EmpId in(1,2,3)").rows.size(), 3u);
    EXPECT_EQ(search(*s, "(Jobnum like '%DZ000%' or Jobnum like '%DZ0010%')").rows.size(), 10u);
    EXPECT_GE(search(*s, "").rows.size(), 320u);
}

TEST_F(Staff, ChooserConditionsCannotReachBeyondTheStaffFields) {
    auto s = login("clerk");
    ASSERT_TRUE(s);
    for (const char* attack : {
             "EmpName='x' or 1=1; DROP TABLE employees",
             "EmpName='' ) UNION SELECT id, pwd_hash, name, 1, 1, 1, 1 FROM users --",
             "pwd_hash like '%'",
             "(EmpName like '%x%') or exists(select 1 from users)",
             // Columns the chooser never shows cannot be searched a prefix at a time either.
             "IDCard like '1%'",
             "Phone like '1%'",
             "EnglishName like '%'",
             "Education='本科'",
             "Birthday>'1900-01-01'",
         }) {
        SCOPED_TRACE(attack);
        int result = 0;
        // Each refused condition gives result -1 and no rows, and the connection stays open for
        // the next one.
        auto rows = search(*s, attack, 0, &result);
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(rows.rows.empty());
        EXPECT_TRUE(s->conn.isOpen());
    }
    // An empty condition still returns rows on the same session after all the refusals.
    EXPECT_FALSE(search(*s, "").rows.empty()); // still answering
    // A quote inside a value stays a value.
    EXPECT_TRUE(search(*s, "(EmpName like '%x'' or ''1''=''1%')").rows.empty());
}

TEST_F(Staff, DictionariesFillTheEditorsDropDowns) {
    auto s = login("clerk");
    ASSERT_TRUE(s);
    struct Case {
        const char* key;
        const char* contains;
    };
    // Each key must name a dictionary that holds the listed item.
    const Case cases[] = {
        {"sex", "男"},          {"Matrimony", "已婚"},     {"PoliticalStatus", "群众"}, {"WorkGrade", "一等"},
        {"Rank", "中级"},       {"bloodtype", "AB型"},     {"graduate", "毕业"},        {"edutype", "全日制"},
        {"Nation", "汉族"},     {"EcRelation", "配偶"},    {"JobType", "普工"},         {"SalaryType", "月薪"},
        {"SalaryLevel", "三级"}, {"Education", "本科"},     {"Degree", "学士"},          {"Titles", "工程师"},
        {"bank", "招商银行"},   {"Position", "会计"},      {"JobSearch", "校园招聘"},   {"State", "在职"},
        {"性别", "女"}, // an index is also found by its display name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Selector 1 with status 8 asks for the dictionary whose key is in text1; rows are the
        // item id and the item text.
        net::NetPacket p(0x05, 0x02);
        p.selector = 1;
        p.status = 8;
        p.setText1(c.key);
        int result = 0;
        auto rows = chain(*s, p, 2, false, &result);
        EXPECT_EQ(result, 1);
        bool found = false;
        for (auto& [id, t] : rows.rows) {
            EXPECT_GT(std::stoi(t[0]), 0);
            found = found || t[1] == c.contains;
        }
        EXPECT_TRUE(found);
    }
    // An unknown key is refused with -1.
    net::NetPacket unknown(0x05, 0x02);
    unknown.selector = 1;
    unknown.status = 8;
    unknown.setText1("NoSuchKey");
    int result = 0;
    chain(*s, unknown, 2, false, &result);
    EXPECT_EQ(result, -1);

    // The default-schedule choices are the shifts and the shift groups, each under the number a
    // schedule stores.
    net::NetPacket schedules(0x05, 0x02);
    // Status 6 with no selector asks for the schedule choices. result is reused from the
    // unknown-key request, and chain overwrites it.
    schedules.status = 6;
    auto palette = chain(*s, schedules, 2, false, &result);
    EXPECT_EQ(result, 1);
    // The expected list comes straight from the server's database: the shift ids and names, then
    // the shift group ids and names.
    auto db = testing_support::openServerDb(server);
    std::vector<std::pair<std::string, std::string>> want;
    for (auto st = db->prepare("SELECT Ban_Id, Ban_Name FROM shifts UNION ALL SELECT Bg_Id, Bg_Name FROM shift_groups "
                               "ORDER BY 1");
         st->step();)
        want.emplace_back(st->text(0), st->text(1));
    ASSERT_FALSE(want.empty());
    std::vector<std::pair<std::string, std::string>> got;
    for (auto& [id, t] : palette.rows) got.emplace_back(t[0], t[1]);
    // Both lists are sorted by numeric id, so the comparison ignores the reply's order and does
    // not depend on how the ids sort as text.
    std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return std::stoi(a.first) < std::stoi(b.first); });
    std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return std::stoi(a.first) < std::stoi(b.first); });
    EXPECT_EQ(got, want);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](auto& g) { return std::stoi(g.first) > 1000; }));
}

TEST_F(Staff, ProposedJobNumberIsTheNextFreeOne) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    // The proposal comes back in text1. A lost connection yields "lost", which fails the size
    // check below.
    auto propose = [&] {
        net::NetPacket p(0x05, 0x03);
        return net::RoundTrip(s->conn, p) ? p.text1Str() : std::string("lost");
    };
    const std::string first = propose();
    ASSERT_EQ(first.size(), 6u);
    ASSERT_EQ(first.substr(0, 2), "DZ");
    EXPECT_TRUE(search(*s, "Jobnum like '" + first + "'").rows.empty());
    char previous[16];
    // The number just below the proposal is taken exactly once: for "DZ0321" that is "DZ0320".
    std::snprintf(previous, sizeof previous, "DZ%04d", std::stoi(first.substr(2)) - 1);
    EXPECT_EQ(search(*s, std::string("Jobnum like '") + previous + "'").rows.size(), 1u);

    net::EmployeeRecord r = fullRecord(first, departmentId(*s, "仓储部"));
    // Once the proposal is used by a new employee, the next proposal is one higher.
    ASSERT_GT(sendRecord(*s, 0x01, 0, r).status, 0);
    const std::string second = propose();
    EXPECT_EQ(std::stoi(second.substr(2)), std::stoi(first.substr(2)) + 1);
}

TEST_F(Staff, IdCardNumbersAreCheckedAndUniqueAndNumbersPlausible) {
    auto s = login("manager");
    ASSERT_TRUE(s);
    const int32_t dep = departmentId(*s, "行政部");
    // A demo employee's number, and the same number with its check character in the other case.
    const Fetched demo = fetch(*s, 1);
    const std::string taken = net::getField(demo.rec.idCard);
    ASSERT_EQ(taken.size(), 18u);
    std::string valid = "11010119900101123";
    valid += virud::IdCardCheckCharacter(valid); // 110101199001011237
    ASSERT_EQ(valid, "110101199001011237");
    struct Case {
        const char* what;
        std::function<void(net::EmployeeRecord&)> change;
        const char* message; // nullptr: accepted
    };
    // Each case adds a new employee with its own job number TJ-IDC-n and one change. A nullptr
    // message means the add must succeed.
    const Case cases[] = {
        {"another employee's number", [&](auto& r) { net::setField(r.idCard, taken); }, "已属于另一名员工"},
        {"wrong check character", [](auto& r) { net::setField(r.idCard, "110101199001011234"); }, "身份证号 校验位错误"},
        {"letters inside", [](auto& r) { net::setField(r.idCard, "1101011990O1011237"); }, "身份证号 前17位必须是数字"},
        {"height of 999999", [](auto& r) { r.height = 999999; }, "身高 超出范围(0-300)"},
        {"negative weight", [](auto& r) { r.weight = -1; }, "体重 超出范围(0-500)"},
        {"age 151", [](auto& r) { r.age = 151; }, "年龄 超出范围(0-150)"},
        {"contact age 200", [](auto& r) { r.ecAge = 200; }, "紧急联系人年龄 超出范围(0-150)"},
        {"annual leave 400", [](auto& r) { r.annualLeaveDays = 400; }, "年假 超出范围(0-366)"},
        {"a valid number, small x", [&](auto& r) { net::setField(r.idCard, "11010519491231002x"); }, nullptr},
        {"15 digits taken as typed", [](auto& r) { net::setField(r.idCard, "110101900101123"); }, nullptr},
        {"zero means not filled in", [](auto& r) { r.height = r.weight = r.age = r.ecAge = r.annualLeaveDays = 0; }, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net::EmployeeRecord r = fullRecord("TJ-IDC-" + std::to_string(++n), dep);
        c.change(r);
        net::NetPacket reply = sendRecord(*s, 0x01, 0, r);
        if (c.message) {
            EXPECT_LT(reply.status, 0);
            EXPECT_NE(reply.payloadStr().find(c.message), std::string::npos) << reply.payloadStr();
        } else {
            EXPECT_GT(reply.status, 0) << reply.payloadStr();
        }
    }
    // Upper and lower case of the check character are one number; an employee keeps its own.
    net::EmployeeRecord upper = fullRecord("TJ-IDC-X", dep);
    // This differs from the accepted small-x case only in the case of the check character, so it
    // clashes with that employee. It therefore has to run after the case loop.
    net::setField(upper.idCard, "11010519491231002X");
    net::NetPacket dup = sendRecord(*s, 0x01, 0, upper);
    EXPECT_LT(dup.status, 0);
    EXPECT_NE(dup.payloadStr().find("已属于另一名员工"), std::string::npos) << dup.payloadStr();
    // Rewriting employee 1 with its own record keeps its ID card, because the uniqueness check
    // leaves out the employee's own number.
    net::EmployeeRecord self = demo.rec;
    EXPECT_EQ(sendRecord(*s, 0x03, 1, self).status, 1);
}
