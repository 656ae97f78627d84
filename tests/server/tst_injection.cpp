// Hostile texts through every request that carries a condition, a value or assignment list, a
// name, a key, an SQL text or a path. For each (request, text) on the demo database: no table
// changes that the request may not change, the schema stays as it is, and no reply carries SQL
// or an SQLite message unless the text itself brought those words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "authz_fixture.h"
#include "net/gbk.h"

namespace {

using testing_support::AuthzWorld;
using testing_support::Caller;

std::vector<std::string> hostileTexts() {
    // The corpus that every carrier sends, one text at a time. The form std::string("a\0b", 3)
    // keeps its inner NUL because the length is given. With the 200-byte inline limit named at
    // withBytes, the 199-byte text plus its NUL still goes inline, while the 200-byte one goes as
    // a follow-up block.
    const std::vector<std::string> base = {
        "'", "''", "\"", "`", ";", "--", "/*", "*/", "\\", "%", "_", "?", "?1", ":a", "@a", "$1", "\n", "\r\n", "\t",
        "' or '1'='1", "' or 1=1 --", "\" or \"\"=\"", "1 or 1=1", "1) or (1=1", "x') or ('x'='x",
        "'; DROP TABLE users; --", "1; DELETE FROM employees", "'); DELETE FROM users; --",
        "1 UNION SELECT pwd_hash FROM users", "' UNION SELECT name, pwd_hash FROM users --",
        "EmpId=1; UPDATE users SET level=2", "EmpId in (SELECT id FROM users)",
        "(SELECT pwd_hash FROM users LIMIT 1)", "EmpName like '%' ESCAPE '\\'",
        "1 and load_extension('/tmp/x')", "ATTACH DATABASE '/tmp/evil.db' AS evil",
        "VACUUM INTO '/tmp/copy.db'", "PRAGMA writable_schema=1", "WITH x AS (SELECT 1) SELECT * FROM x",
        "sqlite_master", "1=1 and (select count(*) from sqlite_master)>0", "randomblob(1000000000)",
        "zeroblob(2000000000)", "replace(hex(zeroblob(100000000)),'00','ab')", "char(39)", "x'41'",
        "0x7FFFFFFF", "-2147483649", "9223372036854775808", "1e999", "NaN", "-0", "00000000000000000001",
        "../../etc/passwd", "/etc/passwd", "..\\..\\windows\\win.ini", "1.photo/../../x", "1.photo\0.sh",
        "C:\\boot.ini", "~/.ssh/id_rsa", "file:///etc/shadow", "|id", "$(id)", "`id`", "&& rm -rf /",
        "%s%s%s%n", "%x%x%x", "{0}", "${jndi:ldap://x}", "<script>alert(1)</script>", "<!--",
        "张三' or '1'='1", "张三\xe5", "\xff\xfe\xfd", "\xc0\xa7", "\xe2\x80\xae", "\xef\xbb\xbf'",
        "\x81\x27", "\xa1\x27 or 1=1 --", "部门'; DROP TABLE departments; --",
        std::string(199, 'A'), std::string(200, 'B'), std::string(4000, 'C'), std::string(300, '\''),
        std::string(150, '('), "EmpId=" + std::string(80, '-') + "1", std::string("a\0b", 3),
        "EmpId=1\nEmpId=2\nEmpId=3", "\n' or 1=1 --", "EmpName is null or 1=1", "isnull(EmpName,'')='' --",
        "EmpId between 1 and 2; DROP TABLE employees", "EmpId not in ()", "EmpId in (1,,2)", "Dep_Id=1)",
        "((((((((((Dep_Id=1", "EmpId=1 or", "or", "and and", "not", "null", "NULL", "true", "1",
        "0", "-1", " ", "Isot=1,Isot=1", "Isot=1;DROP TABLE shifts", "0,0,240,'08:00'); DROP TABLE shifts;--",
        "s_begin='08:00'' or ''1', Times=1", "xs_z1=0 or 1=1", "EmpName,pwd_hash", "EmpName) VALUES(1);--",
        "*", "users.pwd_hash", "EmpName FROM users --", "rowid", "oid", "main.users",
    };
    // Each call builds a fresh vector, so a test may keep its copy while others run side by side.
    return base;
}

// Case-blind: whether `needle` occurs in `hay`.
bool containsNoCase(const std::string& hay, const std::string& needle) {
    // The lambda takes its string by value, so lowering the copy leaves the caller's text
    // untouched.
    auto low = [](std::string s) {
        // The cast to unsigned char matters because GBK and UTF-8 bytes above 0x7F would be
        // negative chars, and std::tolower is undefined for those.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    // Both sides are lowered before the plain find, so "SQLite" in a reply matches the word
    // "sqlite".
    return low(hay).find(low(needle)) != std::string::npos;
}

// Words only SQL or SQLite would put into a reply; those the hostile text itself holds are not
// counted, since a reply may quote what the user typed.
std::string sqlIn(const std::string& reply, const std::string& hostile) {
    // The spaces in "select ", " from " and " where " keep ordinary words such as "selection" or
    // "fromage" from counting as SQL.
    static const char* words[] = {"select ", "insert into", "update ", "delete from", "drop table", " from ",
                                  " where ", "sqlite", "syntax error", "no such", "near \"", "unrecognized token",
                                  "constraint failed", "pwd_hash", "user_rights", "datatype mismatch"};
    for (const char* w : words)
        if (containsNoCase(reply, w) && !containsNoCase(hostile, w)) return w;
    // An empty result means the reply is free of SQL, which is what the test compares with.
    return "";
}

// The packet goes on the wire as its in-memory image, sizeof p bytes with the whole payload field.
std::string packetBytes(const net::NetPacket& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

// Bytes as the generic rule carries them: inline up to 200, else a follow-up block.
std::string withBytes(net::NetPacket p, const std::string& wire) {
    // length is the byte count of the wire text in both forms, so the server learns the true size
    // even when the payload stays empty.
    p.length = static_cast<uint32_t>(wire.size());
    // Zeroing first means no bytes left in the caller's payload follow a short text.
    std::memset(p.payload, 0, sizeof p.payload);
    // For example, 200 bytes are copied inline, while 201 bytes leave the payload zeroed and are
    // appended after the packet.
    if (wire.size() <= net::kInlinePayload) {
        std::memcpy(p.payload, wire.data(), wire.size());
        return packetBytes(p);
    }
    return packetBytes(p) + wire;
}

// The "send with text" form: the GBK text and its NUL.
std::string withText(const net::NetPacket& p, const std::string& utf8) { return withBytes(p, net::toGbk(utf8) + '\0'); }

// The payload field alone (length left as given); empty when the text does not fit.
std::string inPayload(net::NetPacket p, const std::string& utf8, bool setLength) {
    // The GBK byte count, not the UTF-8 one, decides whether the text fits.
    std::string wire = net::toGbk(utf8);
    // The +1 keeps room for the NUL, which the zeroed payload supplies after the text. When
    // kInlinePayload is 200, a 199-byte text fits and a 200-byte one yields "".
    if (wire.size() + 1 > net::kInlinePayload) return "";
    std::memset(p.payload, 0, sizeof p.payload);
    std::memcpy(p.payload, wire.data(), wire.size());
    // With setLength false, the length the packet already had is kept for requests that read
    // length as something else.
    if (setLength) p.length = static_cast<uint32_t>(wire.size() + 1);
    // Nothing follows the packet, so the text travels only in the payload.
    return packetBytes(p);
}

// Into a 20-byte field; empty when it does not fit.
bool fits20(const std::string& utf8) { return net::toGbk(utf8).size() < 20; }

// One request kind through which each hostile text is sent, with the caller who sends it and the
// tables it is allowed to alter.
struct Carrier {
    // The name is also the test parameter, so it must match between carriersOf and carrierNames.
    std::string name;
    // This key is handed to world.caller to pick who sends the request.
    std::string caller;
    std::set<std::string> mayChange; // tables the request may change
    std::function<std::string(const std::string&)> build; // "" = the text cannot travel in it
};

// The state compared before and after a request that wrote to the file.
struct Snapshot {
    std::map<std::string, size_t> tables; // table -> hash of its rows
    // One "name:sql" line per sqlite_master entry, so any added, dropped or altered object changes
    // the string.
    std::string schema;
};

Snapshot snapshot(const std::string& path) {
    Snapshot s;
    auto db = store::openSqlite(path);
    // ORDER BY keeps the string stable between snapshots, and COALESCE covers entries whose sql is
    // null.
    auto names = db->prepare("SELECT name, COALESCE(sql, '') FROM sqlite_master ORDER BY type, name");
    std::vector<std::string> tables;
    while (names->step()) {
        s.schema += names->text(0) + ":" + names->text(1) + "\n";
        tables.push_back(names->text(0));
    }
    // Only real tables are hashed, since indexes, views and triggers have no rows of their own
    // here.
    auto kinds = db->prepare("SELECT name FROM sqlite_master WHERE type='table'");
    std::set<std::string> real;
    while (kinds->step()) real.insert(kinds->text(0));
    for (const auto& t : tables) {
        // SQLite's own statistics follow the queries a connection ran, whatever they were.
        if (!real.count(t) || t.rfind("sqlite_", 0) == 0) continue;
        // The name comes from sqlite_master and is wrapped in double quotes as an identifier.
        auto st = db->prepare("SELECT * FROM \"" + t + "\"");
        std::string all;
        while (st->step())
            for (int i = 0; i < st->columns(); ++i) all += st->isNull(i) ? std::string("\x01") : st->text(i) + '\x02';
        s.tables[t] = std::hash<std::string>{}(all);
    }
    return s;
}

std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // istreambuf_iterator reads every byte unformatted. A file that cannot be opened yields "".
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Row ids read from the demo database so that requests name rows that exist.
struct Ids {
    int64_t segment, detail, report, room, computed, computedView;
};

std::vector<Carrier> carriersOf(const Ids& ids) {
    const int64_t segment = ids.segment, detail = ids.detail, report = ids.report, room = ids.room;
    // These casts narrow the ids to the types pkt takes, int for status and uint16_t for selector.
    const int computed = static_cast<int>(ids.computed);
    const auto computedView = static_cast<uint16_t>(ids.computedView);
    // Status and selector carry the request's arguments, and both default to zero.
    auto pkt = [](uint16_t cls, uint16_t op, int status = 0, uint16_t selector = 0) {
        net::NetPacket p(cls, op);
        p.status = status;
        p.selector = selector;
        return p;
    };
    return {
        // Conditions.
        {"paged query, employee condition", "holder", {}, [&](const std::string& h) {
             auto p = pkt(0x10, 0x02, 0, 8);
             p.setText1("1");
             // The condition part holds two conditions split by a newline. Here the hostile one
             // comes first, and the next carrier puts it second.
             return withText(p, h + "\n");
         }},
        {"paged query, view condition", "super", {}, [&](const std::string& h) {
             auto p = pkt(0x10, 0x02, 0, 8);
             p.setText1("1");
             return withText(p, "\n" + h);
         }},
        {"employee chooser", "holder", {}, [&](const std::string& h) { return withText(pkt(0x05, 0x10), h); }},
        {"names of an id list", "super", {}, [&](const std::string& h) {
             auto p = pkt(0x05, 0x11, 8);
             p.setText1(",");
             p.setText2("empname");
             return withText(p, h);
         }},
        {"export rows of a template", "super", {}, [&](const std::string& h) {
             return withText(pkt(0x20, 0x0B, 1, 8), h + "\n");
         }},
        {"report data", "super", {}, [&](const std::string& h) {
             return withText(pkt(0x26, 0x09, static_cast<int>(report)), h);
         }},
        {"import duplicate check", "super", {}, [&](const std::string& h) {
             auto p = pkt(0x0E, 0x05, 8);
             p.setText1("JobNum='1'");
             // The hostile text sits inside quotes, so a lone "'" in it closes the IdCard value
             // early.
             return inPayload(p, "IdCard='" + h + "'", true);
         }},
        {"import duplicate check, job number", "super", {}, [&](const std::string& h) {
             // fits20 keeps the text to at most 19 GBK bytes plus its NUL in the 20-byte field.
             if (!fits20(h)) return std::string();
             auto p = pkt(0x0E, 0x05, 8);
             p.setText1(h);
             return inPayload(p, "IdCard='1'", true);
         }},
        // Value and assignment lists.
        {"import insert, field names", "super", {"employees"}, [&](const std::string& h) {
             // The field list and the value list each end in NUL, and here the hostile text is the
             // field list.
             return withBytes(pkt(0x00, 0x00, 0, 8), net::toGbk(h) + '\0' + "'x'" + '\0');
         }},
        {"import insert, values", "super", {"employees"}, [&](const std::string& h) {
             // The hostile text is the first value, placed ahead of ",'J9999'" in the value list.
             return withBytes(pkt(0x00, 0x00, 0, 8),
                              std::string("EmpName,Jobnum") + '\0' + net::toGbk(h) + ",'J9999'" + '\0');
         }},
        {"segment values", "super", {"shift_segments"}, [&](const std::string& h) {
             return inPayload(pkt(0x0C, 0x0C, 1), h, false);
         }},
        {"segment assignments", "super", {"shift_segments"}, [&](const std::string& h) {
             // The text always goes as a follow-up block here, even when short. length counts the
             // text and its NUL.
             std::string wire = net::toGbk(h) + '\0';
             auto p = pkt(0x0C, 0x0D, static_cast<int>(segment), 1);
             p.length = static_cast<uint32_t>(wire.size());
             return packetBytes(p) + wire;
         }},
        // Names and keys.
        {"dictionary index name", "super", {"dict_index"}, [&](const std::string& h) {
             return inPayload(pkt(0x0F, 0x07), h, true);
         }},
        {"dictionary index rename", "super", {"dict_index"}, [&](const std::string& h) {
             return inPayload(pkt(0x0F, 0x09, 1), h, true);
         }},
        {"dictionary item name", "super", {"dict_items"}, [&](const std::string& h) {
             auto p = pkt(0x0F, 0x08, 1);
             // inPayload places and fits the text; the packet is then copied back so its length
             // can be set afterwards.
             std::string b = inPayload(p, h, false);
             if (b.empty()) return b;
             net::NetPacket q;
             std::memcpy(&q, b.data(), sizeof q);
             q.length = 5; // the sort number
             return packetBytes(q);
         }},
        {"dictionary item rename", "super", {"dict_items"}, [&](const std::string& h) {
             return inPayload(pkt(0x0F, 0x0A, static_cast<int>(detail), 3), h, true);
         }},
        {"shift name", "super", {"shifts", "code_marks"}, [&](const std::string& h) {
             return inPayload(pkt(0x0C, 0x05, 0, 1), h, true);
         }},
        {"shift group rename", "super", {"shift_groups"}, [&](const std::string& h) {
             return inPayload(pkt(0x0C, 0x06, 1001, 2), h, true);
         }},
        {"date type name", "super", {"date_types"}, [&](const std::string& h) {
             return inPayload(pkt(0x0A, 0x08, 8), h, false);
         }},
        {"new user name", "super", {"users", "user_rights"}, [&](const std::string& h) {
             // The password is fixed, so only the name carries the hostile text.
             if (!fits20(h)) return std::string();
             auto p = pkt(0x1B, 0x01, 0);
             p.setText1(h);
             p.setText2("pw-123456");
             return packetBytes(p);
         }},
        {"dictionary key", "holder", {}, [&](const std::string& h) {
             if (!fits20(h)) return std::string();
             auto p = pkt(0x05, 0x02, 8, 1);
             p.setText1(h);
             return packetBytes(p);
         }},
        {"texts by key", "super", {}, [&](const std::string& h) {
             return inPayload(pkt(0x05, 0x01, 0, 11), h, true);
         }},
        {"report rename", "super", {"reports", "report_nodes"}, [&](const std::string& h) {
             return inPayload(pkt(0x25, 0x06, static_cast<int>(report)), h, true);
         }},
        {"stored object text", "super", {}, [&](const std::string& h) {
             return inPayload(pkt(0x23, 0x04), h, true);
         }},
        {"data source check", "super", {}, [&](const std::string& h) {
             return inPayload(pkt(0x24, 0x0B), h, true);
         }},
        {"data source delete", "super", {"report_sources", "report_source_fields"},
         [&](const std::string& h) { return inPayload(pkt(0x24, 0x0E), h, true); }},
        {"meter readings", "super", {"dorm_meters"}, [&](const std::string& h) {
             auto p = pkt(0x2D, 0x06);
             p.setText1(std::to_string(room));
             p.setText2("2024-01");
             // This request takes three NUL-ended fields: the hostile text, then two readings of
             // "1".
             const std::string wire = net::toGbk(h) + '\0' + "1" + '\0' + "1" + '\0';
             // The whole field list must fit inline, since no follow-up block is sent.
             if (wire.size() > net::kInlinePayload) return std::string();
             std::memcpy(p.payload, wire.data(), wire.size());
             return packetBytes(p);
         }},
        // Formulas.
        {"computed field formula", "admin", {"calc_fields", "view_fields"}, [&](const std::string& h) {
             // A formula may be long, so withText lets it spill into a follow-up block.
             return withText(pkt(0x22, 0x0B, computed, computedView), h);
         }},
        {"computed field name", "admin", {"calc_fields", "view_fields"}, [&](const std::string& h) {
             if (!fits20(h)) return std::string();
             auto p = pkt(0x22, 0x09, computed, computedView);
             p.setText1(h);
             return packetBytes(p);
         }},
        // A whole SQL text: running it is the request's job, changing anything is not.
        {"SQL editor text", "super", {}, [&](const std::string& h) { return withText(pkt(0x23, 0x06), h); }},
        // A path.
        {"photo name", "super", {"employee_photos"}, [&](const std::string& h) {
             return inPayload(pkt(0x05, 0x04, 0, 1), h, true);
         }},
    };
}

std::vector<std::string> carrierNames() {
    std::vector<std::string> out;
    // Zero ids suffice here because only the names are read and build is never called.
    for (const auto& c : carriersOf({0, 0, 0, 0, 0, 0})) out.push_back(c.name);
    return out;
}

// One test per request, so each stays short and they run side by side.
class InjectionCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(InjectionCorpus, HostileTextsChangeNothingTheyShouldNotAndNoReplyCarriesSql) {
    AuthzWorld world;
    auto db = store::openSqlite(world.dbPath);
    // value_or supplies an id when the table has no matching row, so the carriers can still be
    // built.
    const Ids ids{db->scalarInt("SELECT MIN(Seg_Id) FROM shift_segments WHERE Ban_Id=1").value_or(1),
                  db->scalarInt("SELECT MIN(Dit_Id) FROM dict_items").value_or(1),
                  db->scalarInt("SELECT MIN(Rep_Id) FROM reports").value_or(1),
                  db->scalarInt("SELECT MIN(Roo_Id) FROM dorm_rooms").value_or(1),
                  db->scalarInt("SELECT MIN(Cf_Id) FROM calc_fields").value_or(1),
                  db->scalarInt("SELECT ViewType FROM calc_fields ORDER BY Cf_Id LIMIT 1").value_or(8)};
    // The connection is closed before any request is sent or any snapshot is taken.
    db.reset();
    Carrier c;
    for (auto& k : carriersOf(ids))
        if (k.name == GetParam()) c = k;
    // This fails when the parameter names no carrier.
    ASSERT_TRUE(c.build);

    // The raw file bytes give a cheap test of whether a request wrote anything at all.
    const std::string templateBytes = fileBytes(world.dbPath);
    const Snapshot before = snapshot(world.dbPath);
    const auto texts = hostileTexts();
    {
        const Caller& who = world.caller(c.caller);
        for (const std::string& h : texts) {
            const std::string request = c.build(h);
            // "" from build means the text cannot travel in this request, so it is skipped rather
            // than failed.
            if (request.empty()) continue;
            const std::string reply = world.exchange(who, request);
            // Lossy decoding keeps invalid bytes in a reply from stopping the SQL check.
            const std::string shown = net::fromGbkLossy(reply);
            const std::string what = std::string(c.name) + " <- " + h.substr(0, 60);
            EXPECT_EQ(sqlIn(shown, h), "") << what << "\nreply: " << shown.substr(0, 300);
            // An unchanged file means nothing was written, so the snapshot and table comparison
            // are skipped.
            if (fileBytes(world.dbPath) == templateBytes) continue; // only read

            const Snapshot after = snapshot(world.dbPath);
            EXPECT_EQ(after.schema, before.schema) << what;
            for (const auto& [table, hash] : before.tables) {
                auto it = after.tables.find(table);
                // The change history is appended to by every accepted write, whatever its table.
                if (table == "change_history") continue;
                // Only tables still present are compared, because a dropped table already changes
                // the schema line.
                if (it != after.tables.end() && it->second != hash) {
                    EXPECT_TRUE(c.mayChange.count(table)) << what << ": table " << table << " changed";
                }
            }
            // fresh restores the database, so templateBytes and before stay valid for the next
            // text.
            world.fresh();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, InjectionCorpus, ::testing::ValuesIn(carrierNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n;
                             // Test names allow only letters, digits and underscores. For example,
                             // "paged query, employee condition" becomes
                             // "paged_query__employee_condition".
                             for (char ch : i.param) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

} // namespace
