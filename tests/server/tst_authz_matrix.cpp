// Who each request answers. Every (class, op) the server registers is asked once by each kind of
// caller, on a fresh copy of one small database, with the same plain arguments; the reply is
// judged as refused for want of a login, refused for want of a right or level, or answered (which
// includes an answer that the arguments are wrong: the caller got past every gate).
//
// A request registered without a row here fails, so a new handler cannot slip in unjudged.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "authz_fixture.h"
#include "server/dispatch.h"

namespace {

using testing_support::AuthzWorld;

// Two characters per caller (the request with 1, then with 8 in every argument), callers in this
// order: not logged in, plain user without any right, plain user holding every right and
// department, administrator (level 1, every right), super administrator.
// L: "请先登录"; R: refused (right or level); A: answered; -: no reply at all.
struct Row {
    uint16_t cls, op;
    const char* expect;
};

const Row kMatrix[] = {
    {0x00, 0x00, "LL AR AA AA AA"},

    {0x01, 0x01, "AA AA AA AA AA"}, // the login itself
    {0x01, 0x02, "-- -- -- -- --"}, // the logout notice has no reply
    {0x01, 0x03, "LL AA AA AA AA"},

    {0x02, 0x05, "LL AA AA AA AA"},
    {0x02, 0x06, "LL RR AR AR AR"}, // 8 names no home module: refused alike

    {0x05, 0x01, "LL AA AA AA AA"},
    {0x05, 0x02, "LL AA AA AA AA"},
    {0x05, 0x03, "LL AA AA AA AA"},
    {0x05, 0x04, "LL RR AA AA AA"},
    {0x05, 0x08, "LL AA AA AA AA"},
    {0x05, 0x09, "LL AR AA AA AA"},
    {0x05, 0x0A, "LL AA AA AA AA"},
    {0x05, 0x0D, "LL AR AA AA AA"},
    {0x05, 0x0E, "LL AA AA AA AA"},
    {0x05, 0x0F, "LL AA AA AA AA"},
    {0x05, 0x10, "LL RR AA AA AA"},
    {0x05, 0x11, "LL RR AA AA AA"},
    {0x05, 0x12, "LL RR AA AA AA"},
    {0x05, 0x13, "LL RR AA AA AA"},
    {0x05, 0x14, "LL AR AA AA AA"},
    {0x05, 0x15, "LL RR RR AA AA"},
    {0x05, 0x17, "LL RR RR AA AA"},
    {0x05, 0x18, "LL AA AA AA AA"}, // a fixed text until dormitories are kept
    {0x05, 0x19, "LL AA AA AA AA"},
    {0x05, 0x1A, "LL AA AA AA AA"},
    {0x05, 0x1B, "LL AA AA AA AA"},

    {0x07, 0x01, "LL RR AA AA AA"},
    {0x07, 0x03, "LL RR AA AA AA"},
    {0x07, 0x04, "LL RR AA AA AA"},

    {0x09, 0x03, "LL RR RR AA AA"},
    {0x09, 0x04, "LL AR AA AA AA"},
    {0x09, 0x05, "LL AR AA AA AA"},
    {0x09, 0x06, "LL AR AA AA AA"},
    {0x09, 0x07, "LL RR RR AA AA"},

    {0x0A, 0x05, "LL RR AA AA AA"},
    {0x0A, 0x06, "LL RR AA AA AA"},
    {0x0A, 0x07, "LL RR AA AA AA"},
    {0x0A, 0x08, "LL RR AA AA AA"},
    {0x0A, 0x09, "LL RR AA AA AA"},
    {0x0A, 0x0A, "LL RR AA AA AA"},
    {0x0A, 0x0B, "LL RR AA AA AA"},
    {0x0A, 0x0C, "LL RR AA AA AA"},
    {0x0A, 0x0D, "LL RR AA AA AA"},
    {0x0A, 0x0E, "LL RR AA AA AA"},

    {0x0B, 0x04, "LL AA AA AA AA"},

    {0x0C, 0x05, "LL RA AA AA AA"},
    {0x0C, 0x06, "LL RA AA AA AA"},
    {0x0C, 0x07, "LL RR AA AA AA"},
    {0x0C, 0x08, "LL AA AA AA AA"},
    {0x0C, 0x09, "LL AA AA AA AA"},
    {0x0C, 0x0A, "LL AA AA AA AA"},
    {0x0C, 0x0B, "LL AA AA AA AA"},
    {0x0C, 0x0C, "LL RR AA AA AA"},
    {0x0C, 0x0D, "LL AA AA AA AA"},
    {0x0C, 0x0E, "LL RA AA AA AA"},
    {0x0C, 0x0F, "LL RR AA AA AA"},

    {0x0D, 0x06, "LL AA AA AA AA"},
    {0x0D, 0x07, "LL AA AA AA AA"},
    {0x0D, 0x09, "LL RR AA AA AA"},
    {0x0D, 0x0A, "LL RR AA AA AA"},
    {0x0D, 0x0B, "LL RR AA AA AA"},
    {0x0D, 0x0C, "LL RR AA AA AA"},
    {0x0D, 0x0D, "LL RR AA AA AA"},

    {0x0E, 0x01, "LL RR AA AA AA"},
    {0x0E, 0x03, "LL RR AA AA AA"},
    {0x0E, 0x04, "LL RR AA AA AA"},
    {0x0E, 0x05, "LL AR AA AA AA"},

    {0x0F, 0x05, "LL AA AA AA AA"},
    {0x0F, 0x06, "LL AA AA AA AA"},
    {0x0F, 0x07, "LL RR RR AA AA"},
    {0x0F, 0x08, "LL RR RR AA AA"},
    {0x0F, 0x09, "LL RR RR AA AA"},
    {0x0F, 0x0A, "LL RR RR AA AA"},
    {0x0F, 0x0B, "LL RR RR AA AA"},
    {0x0F, 0x0C, "LL RR RR AA AA"},

    {0x10, 0x01, "LL AR AA AA AA"},
    {0x10, 0x02, "LL AR AA AA AA"},

    {0x14, 0x01, "LL RR AA AA AA"},
    {0x14, 0x03, "LL RR AA AA AA"},
    {0x14, 0x04, "LL RR AA AA AA"},

    {0x17, 0x03, "LL AA AA AA AA"},
    {0x17, 0x04, "LL RR RR RR AA"}, // HR parameters: super administrator only
    {0x17, 0x05, "LL RR RR RR AA"},
    {0x17, 0x06, "LL RR RR RR AA"},
    {0x17, 0x07, "LL RR RR RR AA"},

    {0x18, 0x01, "LL RR RR AA AA"},
    {0x18, 0x02, "LL RR RR AA AA"},
    {0x18, 0x05, "LL AA AA AA AA"},
    {0x18, 0x06, "LL AR AA AA AA"},
    {0x18, 0x07, "LL AA AA AA AA"},

    {0x1B, 0x01, "LL RR RR AA AA"},
    {0x1B, 0x02, "LL RR RR RA AA"},
    {0x1B, 0x03, "LL RA RA RA AA"}, // a plain user renames only himself
    {0x1B, 0x05, "LL AA AA AA AA"}, // the users dialog shows everyone's checks, read-only, to a plain user
    {0x1B, 0x06, "LL AA AA AA AA"},
    {0x1B, 0x07, "LL AA AA AA AA"},
    {0x1B, 0x09, "LL RR RR RA AA"},
    {0x1B, 0x0A, "LL RR RR RA AA"},
    {0x1B, 0x0B, "LL RR RR RR AA"},
    {0x1B, 0x0C, "LL RR RR RR AA"},
    {0x1B, 0x0D, "LL AA AA AA AA"},
    {0x1B, 0x0E, "LL AA AA AA AA"},
    {0x1B, 0x0F, "LL AA AA AA AA"},
    {0x1B, 0x10, "LL RR RR RA AA"},
    {0x1B, 0x11, "LL AA AA AA AA"},
    {0x1B, 0x12, "LL RR RR RA AA"},
    {0x1B, 0x13, "LL AA AA AA AA"},

    {0x1E, 0x04, "LL RR AA AA AA"},
    {0x1E, 0x05, "LL RR AA AA AA"},
    {0x1E, 0x06, "LL RR AA AA AA"},
    {0x1E, 0x07, "LL AA AA AA AA"},
    {0x1E, 0x08, "LL RR AA AA AA"},

    {0x1F, 0x05, "LL RR AA AA AA"},
    {0x1F, 0x06, "LL RR AA AA AA"},
    {0x1F, 0x07, "LL RR AA AA AA"},
    {0x1F, 0x08, "LL RR AA AA AA"},
    {0x1F, 0x09, "LL RR AA AA AA"},
    {0x1F, 0x0A, "LL RR AA AA AA"},
    {0x1F, 0x0B, "LL RR AA AA AA"}, // progress of the daily computation: as the daily view

    {0x20, 0x01, "LL AR AA AA AA"},
    {0x20, 0x05, "LL AR AA AA AA"},
    {0x20, 0x06, "LL AR AA AA AA"},
    {0x20, 0x07, "LL AA AA AA AA"},
    {0x20, 0x08, "LL AA AA AA AA"},
    {0x20, 0x09, "LL AA AA AA AA"},
    {0x20, 0x0A, "LL AR AA AA AA"},
    {0x20, 0x0B, "LL AR AA AA AA"},

    {0x21, 0x05, "LL AR AA AA AA"},
    {0x21, 0x06, "LL AR AA AA AA"},

    {0x22, 0x01, "LL RR RR AA AA"},
    {0x22, 0x02, "LL RR RR AA AA"},
    {0x22, 0x06, "LL AR AA AA AA"},
    {0x22, 0x07, "LL AR AA AA AA"},
    {0x22, 0x08, "LL AR AA AA AA"},
    {0x22, 0x09, "LL RR RR AA AA"},
    {0x22, 0x0A, "LL RR RR AA AA"},
    {0x22, 0x0B, "LL RR RR AA AA"},

    {0x23, 0x04, "LL RR RR RR AA"},
    {0x23, 0x06, "LL RR RR RR AA"},
    {0x23, 0x07, "LL RR RR RR AA"},
    {0x23, 0x08, "LL RR RR RR AA"},

    // The data-source catalogue is for report designers.
    {0x24, 0x07, "LL RR AA AA AA"},
    {0x24, 0x08, "LL RR AA AA AA"},
    {0x24, 0x0A, "LL RR AA AA AA"},
    {0x24, 0x0B, "LL RR RR RR AA"},
    {0x24, 0x0C, "LL RR RR RR AA"},
    {0x24, 0x0D, "LL RR RR AA AA"},
    {0x24, 0x0E, "LL RR RR RR AA"},
    {0x24, 0x0F, "LL RR RR AA AA"},
    {0x24, 0x12, "LL RR RR AA AA"},
    {0x24, 0x13, "LL AA AA AA AA"},

    {0x25, 0x02, "LL RA RA AA AA"},
    {0x25, 0x05, "LL AA AA AA AA"},
    {0x25, 0x06, "LL RA AA AA AA"},
    {0x25, 0x07, "LL RA AA AA AA"},
    {0x25, 0x08, "LL RA AA AA AA"},
    {0x25, 0x09, "LL RA AA AA AA"},

    {0x26, 0x05, "LL RA AA AA AA"},
    {0x26, 0x06, "LL RA AA AA AA"},
    {0x26, 0x07, "LL RA AA AA AA"},
    {0x26, 0x08, "LL RA AA AA AA"},
    {0x26, 0x09, "LL RA AA AA AA"},
    {0x26, 0x0A, "LL RA AA AA AA"},

    {0x27, 0x04, "LL RR AA AA AA"},

    {0x28, 0x05, "LL AR AA AA AA"},
    {0x28, 0x06, "LL AR AA AA AA"},
    {0x28, 0x07, "LL AR AA AA AA"}, // pay or deduction of a reserved item: as naming it

    {0x2B, 0x05, "LL RR AA AA AA"},
    {0x2B, 0x06, "LL RR AA AA AA"},
    {0x2B, 0x07, "LL RR AA AA AA"},
    {0x2B, 0x08, "LL RR AA AA AA"},
    {0x2B, 0x09, "LL RR AA AA AA"},
    {0x2B, 0x0A, "LL RR AA AA AA"},
    {0x2B, 0x0B, "LL RR AA AA AA"},
    {0x2B, 0x0C, "LL RR AA AA AA"},
    {0x2B, 0x0D, "LL RR AA AA AA"},
    {0x2B, 0x0E, "LL RR AA AA AA"},
    {0x2B, 0x0F, "LL RR AA AA AA"},

    {0x2C, 0x05, "LL RR AA AA AA"},
    {0x2C, 0x06, "LL RR AA AA AA"},
    {0x2C, 0x07, "LL RR AA AA AA"},
    {0x2C, 0x0B, "LL RR AA AA AA"},
    {0x2C, 0x0C, "LL RA AA AA AA"}, // 8 names no operation: refused before the right
    {0x2C, 0x0D, "LL RR AA AA AA"},

    {0x2D, 0x05, "LL RR AA AA AA"},
    {0x2D, 0x06, "LL AA AA AA AA"}, // a room that does not exist is refused before the right is looked at
    {0x2D, 0x07, "LL RR AA AA AA"}, // the room and month of a meter reading

    {0x30, 0x01, "LL AA AA AA AA"},
    {0x30, 0x02, "LL AR AA AA AA"},
    {0x30, 0x03, "LL AA AA AA AA"},

    {0x31, 0x00, "LL AA AA AA AA"},

    {0x32, 0x01, "LL AA AA AA AA"}, // only the salary view computes: refused before the right
    {0x32, 0x03, "LL AA AA AA AA"}, // as 0x32/0x01
    {0x32, 0x04, "LL RR AA AA AA"}, // the month's missing inputs: as computing it

    {0x33, 0x01, "LL RR RR AA AA"},
    {0x33, 0x02, "LL RR RR AA AA"},
    {0x33, 0x03, "LL RR RR AA AA"},
    {0x33, 0x05, "LL RR RR AA AA"},

    {0x3A, 0x01, "LL AR AA AA AA"}, // view type 1 names no view: refused before the right
    {0x3A, 0x02, "LL RR RR RR AA"},
    {0x3A, 0x03, "LL RR RR RR AA"},
};

std::string rowText(uint16_t cls, uint16_t op, const std::string& got) {
    char b[80];
    std::snprintf(b, sizeof b, "{0x%02X, 0x%02X, \"%s\"},", cls, op, got.c_str());
    return b;
}

TEST(AuthorizationMatrix, EveryRequestAnswersExactlyWhomItShould) {
    AuthzWorld world;
    std::map<uint32_t, std::string> expected;
    for (const Row& r : kMatrix) {
        const uint32_t key = (uint32_t(r.cls) << 16) | r.op;
        EXPECT_FALSE(expected.count(key)) << "two rows for " << rowText(r.cls, r.op, r.expect);
        expected[key] = r.expect;
    }
    std::string wrong, unjudged;
    for (auto [cls, op] : virud::Dispatch::global().keys()) {
        std::string got, replies;
        for (const auto& caller : world.callers()) {
            // Arguments that name nothing in the database may be refused before any right is
            // looked at, so each caller asks twice: with 1 and with 8 (the staff view, and an
            // employee and records that exist) in every argument.
            if (!got.empty()) got += ' ';
            for (int n : {1, 8}) {
                const testing_support::Reply r = world.ask(caller, cls, op, n);
                got += AuthzWorld::judge(r);
                replies += std::string(" ") + caller.name + "/" + std::to_string(n) + ": " + std::to_string(r.status) +
                           " " + r.text + ";";
            }
        }
        auto it = expected.find((uint32_t(cls) << 16) | op);
        if (it == expected.end()) {
            unjudged += "  " + rowText(cls, op, got) + "  //" + replies + "\n";
            continue;
        }
        if (it->second != got)
            wrong += "  " + rowText(cls, op, got) + "   expected " + it->second + " //" + replies + "\n";
        expected.erase(it);
    }
    EXPECT_TRUE(unjudged.empty()) << "requests without a row (judge each before adding it):\n" << unjudged;
    EXPECT_TRUE(wrong.empty()) << "requests answering other callers than their row says:\n" << wrong;
    std::string stale;
    for (const auto& [key, e] : expected) stale += "  " + rowText(uint16_t(key >> 16), uint16_t(key & 0xFFFF), e) + "\n";
    EXPECT_TRUE(stale.empty()) << "rows for requests the server no longer registers:\n" << stale;
}

// The judge itself: the gates' own texts, and the texts handlers use when a right is missing.
TEST(AuthorizationMatrix, RefusalsAreToldApartFromAnswers) {
    struct Case {
        bool any;
        int32_t status;
        const char* text;
        char judged;
    };
    const Case cases[] = {
        {false, 0, "", '-'},
        {true, -1, "请先登录", 'L'},
        {true, -1, "需要管理员 或 超级管理员权限", 'R'},
        {true, -1, "没有权限 员工查询 请联系管理员", 'R'},
        {true, -3, "只有超级管理员可以管理管理员", 'R'},
        {true, -1, "员工不在您有权限的部门", 'R'},
        {true, -2, "普通用户只能修改自己的用户名和密码", 'R'},
        {true, -1, "记录不存在", 'A'},
        {true, 1, "", 'A'},
        {true, 0, "权限", 'A'}, // a successful reply may name rights (the rights table does)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AuthzWorld::judge({c.any, c.status, c.text}), c.judged);
    }
}

} // namespace
