// The personnel forms without windows: record blocks, date arithmetic, save checks, and the
// batch write on the wire.
#include <gtest/gtest.h>

#include <functional>

#include "client/core/context.h"
#include "client/core/dates.h"
#include "client/core/field_check.h"
#include "client/core/personnel_form.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "support/peer.h"

using core::Ymd;

namespace {

// Parsing through an expectation makes a mistyped date literal fail the test instead of leaving a
// default Ymd.
Ymd ymd(const char* t) {
    Ymd d;
    EXPECT_TRUE(core::ParseYmd(t, d)) << t;
    return d;
}

// ---- record blocks ----

// One text field of one form: sets the field's text in the form's input, fills the block,
// reads it back and returns the text as read (or the issue's text when the fill was refused).
struct TextCase {
    const char* label;
    // The room for text is width - 1; a text of exactly that many GBK bytes must fit, and one byte
    // more must be refused.
    size_t width; // bytes of the field, its NUL included
    // Fills the form's input from the given text, writes the block, reads it back and returns the
    // field as read, with the fill's issue placed in the out argument.
    std::function<std::string(const std::string& text, core::FormIssue& issue)> roundTrip;
};

std::vector<TextCase> textCases() {
    // The contract remark goes into FillContractRecord as its own argument and comes back through
    // ReadContractRecord's separate remark output. The dates are valid, so only the remark can
    // cause a refusal.
    auto compact = [](const std::string& t, core::FormIssue& issue) {
        core::ContractForm f;
        f.begin = ymd("2024-01-01");
        f.end = ymd("2025-01-01");
        net::ContractRecord r;
        issue = core::FillContractRecord(f, t, r);
        core::ContractForm back;
        std::string remark;
        core::ReadContractRecord(r, back, remark);
        return remark;
    };
    // Takes a pointer to a member so that one lambda serves each text member of ChangeInput.
    // Employees, department, date and position are set because the save checks require them, and
    // the text under test then overwrites its own member.
    auto change = [](auto member) {
        return [member](const std::string& t, core::FormIssue& issue) {
            core::ChangeInput in;
            in.haveEmployees = true;
            in.depId = 3;
            in.date = ymd("2024-05-06");
            in.position = "主管";
            in.*member = t;
            net::PersonChangeRecord r;
            issue = core::FillChangeRecord(in, r);
            core::ChangeInput back;
            core::ReadChangeRecord(r, back);
            return back.*member;
        };
    };
    // Employees and a leave type are the fields the resignation fill requires; the other text
    // members start empty.
    auto leave = [](auto member) {
        return [member](const std::string& t, core::FormIssue& issue) {
            core::ResignationInput in;
            in.employees = "张三";
            in.date = ymd("2024-05-06");
            in.type = "辞职";
            in.*member = t;
            net::ResignationRecord r;
            issue = core::FillResignationRecord(in, r);
            core::ResignationInput back;
            core::ReadResignationRecord(r, back);
            return back.*member;
        };
    };
    // Department id, job number, department name and date satisfy the reinstatement checks. When
    // jobNum or depName is the member under test, the test text replaces the preset value.
    auto release = [](auto member) {
        return [member](const std::string& t, core::FormIssue& issue) {
            core::ReinstatementInput in;
            in.depId = 4;
            in.jobNum = "A001";
            in.depName = "财务部";
            in.date = ymd("2024-05-06");
            in.*member = t;
            net::ReinstatementRecord r;
            issue = core::FillReinstatementRecord(in, r);
            core::ReinstatementInput back;
            core::ReadReinstatementRecord(r, back);
            return back.*member;
        };
    };
    // Widths are the byte sizes of the block fields, NUL included. For example, 工号 at 13 leaves 12
    // bytes, which is six two-byte characters.
    return {
        {"备注", 256, compact},
        {"调动类型", 30, change(&core::ChangeInput::type)},
        {"新职位", 32, change(&core::ChangeInput::position)},
        {"备注", 256, change(&core::ChangeInput::remark)},
        {"离职类型", 33, leave(&core::ResignationInput::type)},
        {"离职原因", 33, leave(&core::ResignationInput::reason)},
        {"职位交接", 33, leave(&core::ResignationInput::positionJZ)},
        {"备注", 259, leave(&core::ResignationInput::remark)},
        {"企业评价", 259, leave(&core::ResignationInput::evaluation)},
        {"工号", 13, release(&core::ReinstatementInput::jobNum)},
        {"部门", 100, release(&core::ReinstatementInput::depName)},
        {"职位", 40, release(&core::ReinstatementInput::position)},
        {"备注", 259, release(&core::ReinstatementInput::remark)},
    };
}

TEST(PersonnelRecords, EveryTextFieldKeepsWhatFitsAndRefusesOneByteMore) {
    for (const auto& c : textCases()) {
        SCOPED_TRACE(std::string(c.label) + " width " + std::to_string(c.width));
        const size_t room = c.width - 1;
        // Chinese characters count two bytes: fill the room with them, ending on an ASCII
        // character when the room is odd.
        std::string fits;
        // For a width of 30 the room is 29: fourteen "档" make 28 bytes and the odd byte is an "x".
        for (size_t i = 0; i + 2 <= room; i += 2) fits += "档";
        if (room % 2) fits += "x";
        ASSERT_EQ(net::gbkLength(fits), room);
        core::FormIssue issue;
        EXPECT_EQ(c.roundTrip(fits, issue), fits);
        EXPECT_FALSE(issue) << issue.text;
        // The returned text is ignored here; only the refusal and its message, which names the
        // field by its label, are checked.
        c.roundTrip(fits + "y", issue);
        EXPECT_EQ(issue.level, net::MsgTip);
        EXPECT_EQ(issue.text, std::string("字符超长: ") + c.label);
    }
}

TEST(PersonnelRecords, NumbersFlagsAndDatesRoundTrip) {
    core::ContractForm f;
    f.begin = ymd("2020-01-31");
    f.end = ymd("2023-01-30");
    f.probation = true;
    f.probEnd = ymd("2020-04-30");
    net::ContractRecord r;
    ASSERT_FALSE(core::FillContractRecord(f, "", r));
    EXPECT_STREQ(r.begin, "2020-01-31");
    EXPECT_STREQ(r.probEnd, "2020-04-30");
    core::ContractForm back;
    std::string remark;
    core::ReadContractRecord(r, back, remark);
    EXPECT_EQ(back.begin, f.begin);
    EXPECT_EQ(back.end, f.end);
    EXPECT_TRUE(back.probation);
    // Years and months are not carried in the block: reading back recomputes them from the two
    // dates with the contract-length rule.
    EXPECT_EQ(back.years, 3); // 2020-01-31 to 2023-01-30 ends the day before an anniversary
    EXPECT_EQ(back.months, 0);
    EXPECT_EQ(back.probMonths, 3); // 31 January + 3 months is 30 April
    EXPECT_EQ(back.probDays, 0);
    // Without a probation its end date stays empty on the wire.
    f.probation = false;
    ASSERT_FALSE(core::FillContractRecord(f, "", r));
    // probEnd still holds a date in the form, but with probation off the fill writes neither that
    // date nor a month count.
    EXPECT_STREQ(r.probEnd, "");
    EXPECT_EQ(r.probMonths, 0);

    core::ResignationInput in;
    in.employees = "张三";
    in.date = ymd("2024-02-29");
    in.type = "辞职";
    // The flags become 1 or 0 in the block; credit was never set, so it is written as 0.
    in.handover = in.advance = true;
    net::ResignationRecord lr;
    ASSERT_FALSE(core::FillResignationRecord(in, lr));
    EXPECT_EQ(lr.handover, 1);
    EXPECT_EQ(lr.credit, 0);
    EXPECT_EQ(lr.advance, 1);
    EXPECT_STREQ(lr.date, "2024-02-29");
    // The unused bytes of a block stay zero.
    const auto* raw = reinterpret_cast<const unsigned char*>(&lr);
    // Byte 645 onward is never written by the fill, so the whole tail must still be zero and no
    // leftover data goes on the wire.
    for (size_t i = 645; i < sizeof lr; ++i) EXPECT_EQ(raw[i], 0u);

    core::ReinstatementInput rin;
    rin.depId = 77;
    rin.jobNum = "A001";
    rin.depName = "财务部";
    rin.date = ymd("2024-05-06");
    net::ReinstatementRecord rr;
    ASSERT_FALSE(core::FillReinstatementRecord(rin, rr));
    core::ReinstatementInput rback;
    core::ReadReinstatementRecord(rr, rback);
    EXPECT_EQ(rback.depId, 77);
    EXPECT_EQ(rback.date, rin.date);
}

// ---- date arithmetic ----

TEST(PersonnelDates, YearsMonthsAndDays) {
    struct Case {
        const char *start, *end;
        int years, months, days;
    };
    // The cases show that years compare only year and month: 2020-05-01 to 2021-03-01 is 0 years,
    // because March comes before May. Months are lowered by one when the end day is earlier than
    // the start day: 2024-02-29 to 2025-02-28 is 12 - 1 = 11.
    const Case cases[] = {
        {"2019-03-31", "2020-03-01", 1, 11, 336}, // the year rule ignores the day of month
        {"2020-01-15", "2020-01-15", 0, 0, 0},
        {"2020-01-15", "2021-01-14", 1, 11, 365},
        {"2020-01-15", "2021-01-15", 1, 12, 366},
        {"2020-05-01", "2021-03-01", 0, 10, 304},
        {"2023-12-31", "2024-01-01", 0, 0, 1},
        {"2024-02-29", "2025-02-28", 1, 11, 365},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        EXPECT_EQ(core::WholeYears(ymd(c.start), ymd(c.end)), c.years);
        EXPECT_EQ(core::WholeMonths(ymd(c.start), ymd(c.end)), c.months);
        EXPECT_EQ(core::DaysBetween(ymd(c.start), ymd(c.end)), c.days);
    }
}

TEST(PersonnelDates, ContractLengthYearsAgreeWithMonths) {
    struct Case {
        const char *start, *end;
        int years, months;
    };
    // In the cases, the length is counted up to the day after the end date, with month arithmetic
    // clamped to the month's end. 2020-06-15 to 2021-06-13 reaches only 2021-06-14, one day short
    // of a year, so it is 0 years 11 months. The first case differs from WholeYears, which says 1
    // for the same dates.
    const Case cases[] = {
        {"2019-03-31", "2020-03-01", 0, 11}, // not 1 year 11 months
        // The end day is the contract's last: ending the day before an anniversary is whole.
        {"2020-01-01", "2022-12-31", 3, 0},
        {"2019-05-09", "2022-05-08", 3, 0},
        {"2020-06-15", "2021-06-14", 1, 0},
        {"2020-06-15", "2021-06-13", 0, 11},
        {"2020-01-01", "2023-01-01", 3, 0},
        {"2023-12-31", "2024-01-01", 0, 0},
        // A month from 31 January 2020 is 29 February, so its last day is the 28th.
        {"2020-01-31", "2020-02-28", 0, 1},
        {"2020-01-31", "2020-02-27", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        auto d = core::ContractLength(ymd(c.start), ymd(c.end));
        EXPECT_EQ(d.years, c.years);
        EXPECT_EQ(d.months, c.months);
    }
}

// Whole months from the start, then the days left after the last of them.
TEST(PersonnelDates, ProbationIsWholeMonthsThenDays) {
    struct Case {
        const char *start, *end;
        int months, days;
    };
    // 2023-12-20 to 2024-01-05 is less than a month: the 11 days left in December plus 5 make 16.
    const Case cases[] = {
        {"2024-01-15", "2024-03-10", 1, 24}, // to 2024-02-15 is a month, then 14 + 10 days
        {"2024-01-15", "2024-04-15", 3, 0},
        {"2024-01-15", "2024-01-15", 0, 0},
        {"2024-01-15", "2024-02-14", 0, 30},
        {"2023-01-15", "2023-03-10", 1, 23}, // February of a common year has 28 days
        {"2019-03-31", "2019-05-15", 1, 15}, // a month from 31 March is 30 April
        {"2020-01-31", "2020-04-30", 3, 0},  // 31 January + 3 months is 30 April
        {"2023-12-20", "2024-01-05", 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        auto d = core::MonthsThenDays(ymd(c.start), ymd(c.end));
        EXPECT_EQ(d.months, c.months);
        EXPECT_EQ(d.days, c.days);
    }
    // Adding months clamps the day to the target month's length: 31 January 2024 gives 29
    // February, and 30 November plus three months gives 28 February 2025.
    EXPECT_EQ(core::AddMonths(ymd("2024-01-31"), 1), ymd("2024-02-29"));
    EXPECT_EQ(core::AddMonths(ymd("2024-11-30"), 3), ymd("2025-02-28"));
}

// A new contract's probation of the company's default length.
TEST(PersonnelForms, DefaultProbationOfANewContract) {
    core::ContractForm f;
    f.begin = ymd("2026-01-31");
    f.end = ymd("2029-01-30");
    // endChanged must run first, so that the years and months reflect the new end before the
    // probation is applied.
    f.endChanged();
    EXPECT_EQ(f.years, 3);
    EXPECT_EQ(f.months, 0);
    // A default of 3 months turns probation on and sets its end with AddMonths from the start:
    // 2026-01-31 + 3 months is 2026-04-30.
    f.applyDefaultProbation(3);
    EXPECT_TRUE(f.probation);
    EXPECT_EQ(f.probEnd, ymd("2026-04-30"));
    EXPECT_EQ(f.probMonths, 3);
    EXPECT_EQ(f.probDays, 0);
    core::ContractForm none;
    // A default length of 0 leaves probation off.
    none.applyDefaultProbation(0);
    EXPECT_FALSE(none.probation);
}

TEST(PersonnelDates, OnlyRealDatesParse) {
    Ymd d;
    // Only zero-padded YYYY-MM-DD forms of real calendar days are accepted: 2023 has no 29
    // February, April has no 31st, and months run from 01 to 12.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-4-1", "20240401", "2024-04-31", ""})
        EXPECT_FALSE(core::ParseYmd(bad, d)) << bad;
    EXPECT_TRUE(core::ParseYmd("2024-02-29", d));
    EXPECT_EQ(core::FormatYmd(d), "2024-02-29");
}

// ---- the contract form's date rules and the save checks ----

TEST(PersonnelForms, ContractDateChanges) {
    core::ContractForm f;
    f.begin = ymd("2019-03-31");
    f.end = ymd("2020-03-01");
    // Each change handler returns an issue that tests false when the new date is accepted, and it
    // recomputes the lengths either way.
    EXPECT_FALSE(f.endChanged());
    EXPECT_EQ(f.years, 0);
    EXPECT_EQ(f.months, 11);

    f.probation = true;
    f.probEnd = ymd("2019-05-15");
    EXPECT_FALSE(f.probEndChanged());
    EXPECT_EQ(f.probMonths, 1); // to 30 April, a month from 31 March
    EXPECT_EQ(f.probDays, 15);
    // Equal dates are accepted at both bounds.
    f.probEnd = f.begin;
    EXPECT_FALSE(f.probEndChanged());
    f.probEnd = f.end;
    EXPECT_FALSE(f.probEndChanged());

    // A start after the probation end: the probation end is reset, its lengths become 0.
    f.probEnd = ymd("2019-05-15");
    f.probEndChanged();
    f.begin = ymd("2019-06-01");
    // The start moved past the probation end, so the error is reported and the probation end is
    // pulled to the new start, which zeroes both probation lengths.
    auto issue = f.beginChanged();
    EXPECT_EQ(issue.level, net::MsgError);
    EXPECT_EQ(issue.text, "设置合同开始时间  开始时间不能小于试用期结束时间");
    EXPECT_EQ(f.probEnd, f.begin);
    EXPECT_EQ(f.probMonths, 0);
    EXPECT_EQ(f.probDays, 0);

    // An end equal to the start is refused, and the contract length is cleared to 0 years and 0
    // months.
    f.end = ymd("2019-06-01");
    issue = f.endChanged();
    EXPECT_EQ(issue.text, "设置合同结束时间  开始时间不能大于或者等于结束时间");
    EXPECT_EQ(f.years + f.months, 0);

    // The probation end now lies past the contract end. The change is refused, and the probation
    // months are zeroed.
    f.end = ymd("2020-06-01");
    f.probEnd = ymd("2020-07-01");
    issue = f.probEndChanged();
    EXPECT_EQ(issue.text, "设置试用期结束时间 试用期结束时间不能小于\"合同开始时间\"");
    EXPECT_EQ(f.probMonths, 0);
}

// Several cases break more than one rule on purpose. The contract without employees also ends
// before it starts, and the change without employees also lacks a position and a department. Only
// the first failing check in each form's order is reported, with its own level: 2 for missing
// choices, 1 for date order, 0 for none.
TEST(PersonnelForms, SaveChecksInOrderWithTheirLevels) {
    struct Case {
        const char* name;
        std::function<core::FormIssue()> check;
        int level;
        const char* text;
    };
    auto contract = [](bool employees, const char* b, const char* e, const char* prob) {
        return [=] {
            core::ContractForm f;
            f.begin = ymd(b);
            f.end = ymd(e);
            // A null probation argument means the contract has no probation.
            f.probation = prob != nullptr;
            if (prob) f.probEnd = ymd(prob);
            return core::CheckContract(f, employees);
        };
    };
    auto change = [](bool employees, int dep, const char* position) {
        return [=] {
            core::ChangeInput in;
            in.haveEmployees = employees;
            in.depId = dep;
            in.date = ymd("2024-01-01");
            in.position = position;
            net::PersonChangeRecord r;
            return core::FillChangeRecord(in, r);
        };
    };
    auto leave = [](const char* employees, const char* type) {
        return [=] {
            core::ResignationInput in;
            in.employees = employees;
            in.type = type;
            in.date = ymd("2024-01-01");
            net::ResignationRecord r;
            return core::FillResignationRecord(in, r);
        };
    };
    auto release = [](const char* job, const char* dep) {
        return [=] {
            core::ReinstatementInput in;
            in.jobNum = job;
            in.depName = dep;
            in.date = ymd("2024-01-01");
            net::ReinstatementRecord r;
            return core::FillReinstatementRecord(in, r);
        };
    };
    const Case cases[] = {
        {"contract without employees", contract(false, "2024-01-01", "2023-01-01", nullptr), 2, "请选择员工"},
        {"contract start = end", contract(true, "2024-01-01", "2024-01-01", nullptr), 1,
         "合同开始时间不能大于或等于\"结束时间\""},
        {"probation before start", contract(true, "2024-01-02", "2025-01-01", "2024-01-01"), 1,
         "试用期结束时间不能小于\"合同开始时间\""},
        {"probation after end", contract(true, "2024-01-01", "2025-01-01", "2025-01-02"), 1,
         "试用期结束时间不能大于\"合同结束时间\""},
        {"probation on both bounds", contract(true, "2024-01-01", "2025-01-01", "2025-01-01"), 0, ""},
        {"change without employees", change(false, 0, ""), 2, "请选择调动员工"},
        {"change without position", change(true, 0, " "), 2, "调动后职位必选"},
        {"change without department", change(true, 0, "主管"), 2, "部门必选"},
        {"change complete", change(true, 1, "主管"), 0, ""},
        {"resignation without type", leave("", ""), 2, "必选项 离职类型"},
        {"resignation without employee", leave("", "辞职"), 2, "离职员工:必填项"},
        {"reinstatement without job number", release(" ", ""), 2, "复职后工号:必填项"},
        {"reinstatement without department", release("A1", ""), 2, "复职后部门:必填项"},
        {"reinstatement complete", release("A1", "财务部"), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto issue = c.check();
        EXPECT_EQ(issue.level, c.level);
        EXPECT_EQ(issue.text, c.text);
    }
}

// ---- the batch write on the wire ----

struct BatchWire : ::testing::Test {
    // The context's output sink collects every reported line. The scripted peer sits on the other
    // end of ctx.conn, so replies queued with send are read by the client, and read returns what
    // the client wrote.
    core::ClientContext ctx;
    testing_support::ScriptedPeer peer;
    std::vector<std::pair<int, std::string>> lines;
    void SetUp() override {
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        peer.attach(ctx.conn);
    }
    // Appends six-digit ids, seven bytes each with a comma, until the size reaches minBytes. For
    // 201 that takes 29 ids, 7 × 29 - 1 = 202 bytes.
    static std::string idList(size_t minBytes) {
        std::string s;
        for (int id = 100000; s.size() < minBytes; ++id) s += (s.empty() ? "" : ",") + std::to_string(id);
        return s;
    }
};

TEST_F(BatchWire, AnIdListAbove200BytesFollowsAsABlockBeforeTheRecord) {
    const std::string ids = idList(201);
    const int n = core::CountItems(ids);
    std::string replies;
    // One reply per id is queued before the call; the second carries status -2 and is counted as
    // the single failure.
    for (int i = 0; i < n; ++i) replies += testing_support::reply(i == 1 ? -2 : 500 + i, std::string("ok\0", 3));
    peer.send(replies);
    net::ContractRecord r{};
    net::setField(r.begin, "2024-01-01");
    // The record is passed as a raw pointer and size, and is sent byte for byte after the id
    // block.
    auto res = core::SendBatchRecord(ctx, 83, 1, core::BatchOpName(83, 1), ids, &r, sizeof r, nullptr);

    net::NetPacket p;
    auto head = peer.read(sizeof p);
    std::memcpy(&p, head.data(), sizeof p);
    EXPECT_EQ(p.requestClass, 0x30);
    EXPECT_EQ(p.operation, 1);
    EXPECT_EQ(p.selector, 83);
    // The header's length counts the id list and its terminating NUL; the list then follows as its
    // own block, ahead of the record.
    EXPECT_EQ(p.length, ids.size() + 1);
    EXPECT_EQ(peer.read(ids.size() + 1), ids + std::string(1, '\0'));
    EXPECT_EQ(peer.read(sizeof r), std::string(reinterpret_cast<const char*>(&r), sizeof r));
    EXPECT_EQ(res.expected, n);
    EXPECT_EQ(res.succeeded, n - 1);
    EXPECT_FALSE(res.stopped);
    ASSERT_FALSE(lines.empty());
    // The last line sums up the batch: expected, succeeded and failed counts.
    EXPECT_EQ(lines.back().second, "==========预期添加:" + std::to_string(n) + " 成功:" + std::to_string(n - 1) +
                                       " 失败:1==========");
}

TEST_F(BatchWire, AnIdListAbove102400BytesIsRefusedAndNothingIsSent) {
    const std::string ids = idList(102400);
    net::ResignationRecord r{};
    // The list here is 102402 bytes, so the call stops before writing anything and reports an
    // expected count of 0.
    auto res = core::SendBatchRecord(ctx, 11, 1, core::BatchOpName(11, 1), ids, &r, sizeof r, nullptr);
    EXPECT_TRUE(res.stopped);
    EXPECT_EQ(res.expected, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(int(net::MsgError), std::string("批量添加人数超过最大上限")));
    // Our side wrote nothing: after closing it, the peer reads end of stream at once.
    ctx.conn.close();
    EXPECT_EQ(peer.read(1), "");
}

// Reply statuses map to levels: -1 is an error, -2 a tip, and a positive status a success. The
// reply text is shown after the operation name, and SaveRelease returns the status itself.
TEST_F(BatchWire, ReinstatementRepliesAreReportedByLevel) {
    struct Case {
        int32_t status;
        int level;
    };
    const Case cases[] = {{-1, net::MsgError}, {-2, net::MsgTip}, {7, net::MsgSuccess}};
    for (const auto& c : cases) {
        lines.clear();
        // The reply's text is GBK with a terminating NUL; the reported line shows it decoded.
        peer.send(testing_support::reply(c.status, net::toGbk("说明") + std::string(1, '\0')));
        net::ReinstatementRecord r{};
        EXPECT_EQ(core::SaveRelease(ctx, 1, 42, r), c.status);
        net::NetPacket p;
        auto head = peer.read(sizeof p);
        std::memcpy(&p, head.data(), sizeof p);
        EXPECT_EQ(p.requestClass, 0x07);
        // The 42 passed to SaveRelease travels in the header's status field.
        EXPECT_EQ(p.status, 42);
        // The record is consumed so that the next case's header read starts at its own packet.
        peer.read(sizeof r);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, c.level);
        EXPECT_EQ(lines[0].second, "添加复职记录 说明");
    }
}

} // namespace
