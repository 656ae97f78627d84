// Payroll through the real server: computed columns shown in the view, formulas with their length
// limits and refusals, the adjustment, piece-rate and welfare records written and read back, the
// reserved items, and a month's salaries computed from what was entered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/server_db.h"
#include "shared_server_db.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/records/payroll.h"
#include "net/rowstream.h"
#include "server/store/database.h"

using testing_support::ClientSession;

namespace {

// A failed send or receive returns this default: status -100 and empty text.
struct Reply {
    int32_t status = -100;
    std::string text;
};

// Tests log in through login() and read the database directly through db.
struct Payroll : testing_support::SharedServerWithDb<Payroll> {

    // Sends the packet, with the text if one is given, and reads one reply. The result is its
    // status and its payload as text.
    static Reply command(ClientSession& s, net::NetPacket p, const std::string* text = nullptr) {
        if (text ? !net::SendWithText(p, s.conn, *text) : !net::SendPacket(s.conn, p)) return {};
        net::NetPacket r;
        if (!net::RecvPacket(s.conn, r)) return {};
        return {r.status, r.payloadStr()};
    }
    // Collects a chained reply into rows of cols columns. With ids set, each row's pair.first
    // carries its id.
    static std::vector<std::pair<int32_t, std::vector<std::string>>> chain(ClientSession& s, net::NetPacket p, int cols,
                                                                          bool ids = true) {
        net::RowVector rows(cols);
        net::ExchangeRequest("t", s.conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, ids); });
        return rows.rows;
    }
    // Status 72 names the view; the name and caption go in the two text fields and the formula
    // follows as text.
    static Reply addComputed(ClientSession& s, const std::string& name, const std::string& caption, const std::string& wire) {
        net::NetPacket p(0x22, 0x01);
        p.status = 72;
        p.setText1(name);
        p.setText2(caption);
        return command(s, p, &wire);
    }
    // Status is either the view (for a new formula) or an existing formula's id (mode 3 below
    // changes that formula). The mode travels in length, and the record follows the packet. The
    // SQL is cut to one byte short of the field; the record starts zeroed, so the text stays
    // NUL-terminated.
    static Reply saveFormula(ClientSession& s, int32_t statusField, uint32_t mode, const std::string& wireSql,
                             int order = 1) {
        net::NetPacket p(0x05, 0x17);
        p.selector = 72;
        p.status = statusField;
        p.length = mode;
        net::FormulaRecord r{};
        r.order = order;
        net::setField(r.description, "测试公式");
        std::memcpy(r.sql, wireSql.data(), std::min(wireSql.size(), sizeof r.sql - 1));
        if (!net::SendPacket(s.conn, p) || !net::SendAll(s.conn, &r, sizeof r)) return {};
        net::NetPacket q;
        if (!net::RecvPacket(s.conn, q)) return {};
        return {q.status, q.payloadStr()};
    }
    // The record type goes in selector, the employee ids as text, then the record's raw bytes.
    template <class R> static Reply write(ClientSession& s, uint16_t op, uint16_t type, const std::string& ids, const R& r) {
        net::NetPacket p(0x30, op);
        p.selector = type;
        if (!net::SendWithText(p, s.conn, ids) || !net::SendAll(s.conn, &r, sizeof r)) return {};
        net::NetPacket q;
        if (!net::RecvPacket(s.conn, q)) return {};
        return {q.status, q.payloadStr()};
    }
    // A reply status of -1 means no such record; otherwise the raw record follows.
    template <class R> static bool fetch(ClientSession& s, uint16_t type, int32_t id, R& r) {
        net::NetPacket p(0x31, 0x00);
        p.selector = type;
        p.status = id;
        if (!net::RoundTrip(s.conn, p) || p.status == -1) return false;
        return net::RecvAll(s.conn, &r, sizeof r);
    }
};

TEST_F(Payroll, ComputedColumnShowsInTheViewAndItsLimitsHold) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    net::NetPacket base(0x22, 0x06);
    base.status = 72;
    // Columns 0 to 2 of each field row are its name, caption and type.
    auto fields = chain(*s, base, 6);
    auto it = std::find_if(fields.begin(), fields.end(), [](const auto& r) { return r.second[0] == "Sam_Base"; });
    ASSERT_NE(it, fields.end());
    EXPECT_EQ(it->second[1], "底薪");
    EXPECT_EQ(it->second[2], "decimal(18,2)");

    // The formula as the client sends it: quotes doubled.
    auto added = addComputed(*s, "Ex_Net", "净额",
                             "case when isnull(Sam_Month,'''') <> '''' then Sam_Total - Sam_Deduct else 0 end");
    ASSERT_GT(added.status, 0) << added.text;
    // A second column with a name already taken is refused with -2.
    EXPECT_EQ(addComputed(*s, "Ex_Net", "又一个", "1").status, -2);

    struct Case {
        const char* what;
        std::string name, caption, formula;
        int32_t status; // 1: accepted (a new id)
        const char* says;
    };
    // "Sam_Base" is 8 characters, so 2040 spaces make 2048 (accepted) and 2041 make 2049
    // (refused). Parse errors give their position. In "Sam_Base + Nope", N is character 12.
    const Case cases[] = {
        {"2048 characters", "Ex_Len2048", "长", "Sam_Base" + std::string(2040, ' '), 1, ""},
        {"2049 characters", "Ex_Len2049", "长", "Sam_Base" + std::string(2041, ' '), -2, "公式超长"},
        {"16 typed characters", "Ex_ABCDEFGHIJKLMNOP", "长", "1", 1, ""},
        {"no prefix", "Net2", "长", "1", -2, "须以Ex_开头"},
        {"unknown field", "Ex_Bad", "坏", "Sam_Base + Nope", -1, "第12个字符"},
        {"type error", "Ex_Bad", "坏", "Sam_Base + Sam_Month", -1, "类型不一致"},
        {"zero divisor", "Ex_Bad", "坏", "Sam_Base / 0", -1, "除数为零"},
        {"a lone quote", "Ex_Bad", "坏", "Sam_Month + 'x", -1, "单引号没有成对"},
        {"SQL", "Ex_Bad", "坏", "1); DELETE FROM salary_month; --", -1, "第2个字符处: 多余的内容"},
    };
    for (const auto& c : cases) {
        auto r = addComputed(*s, c.name, c.caption, c.formula);
        // Status 1 in a case stands for any positive id.
        if (c.status == 1) {
            EXPECT_GT(r.status, 0) << c.what << ": " << r.text;
        } else {
            EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
            EXPECT_NE(r.text.find(c.says), std::string::npos) << c.what << ": " << r.text;
        }
    }
    // The salary_month table still has rows after the SQL case.
    EXPECT_GT(db->scalarInt("SELECT COUNT(*) FROM salary_month").value_or(0), 0);

    // The formula reads back as typed.
    net::NetPacket get(0x22, 0x08);
    get.selector = 72;
    get.status = added.status;
    std::string formula;
    net::ExchangeRequest("t", s->conn, get, [&](std::span<const char> b) { formula = net::fieldText(b.data(), b.size()); });
    // Stored and read back with the doubled quotes made single.
    EXPECT_EQ(formula, "case when isnull(Sam_Month,'') <> '' then Sam_Total - Sam_Deduct else 0 end");

    // A page of the view: the column is there and holds each row's value.
    net::NetPacket page(0x10, 0x02);
    page.selector = 72;
    page.setText1("1");
    std::string cond = "\nSam_Id=1";
    ASSERT_TRUE(net::SendWithText(page, s->conn, cond));
    net::RowVector rows(1);
    std::vector<std::string> cells;
    net::ReceiveChain("t", s->conn, page, [&](std::span<const char> b) { cells = net::SplitStrings(b); });
    net::QuerySummary sum;
    ASSERT_TRUE(net::ReadQuerySummary(s->conn, sum, "t"));
    auto st = db->prepare("SELECT Sam_Total - Sam_Deduct FROM salary_month WHERE Sam_Id=1");
    ASSERT_TRUE(st->step());
    char expect[32];
    // The expected cell is the same expression computed in SQL, printed with two decimals.
    std::snprintf(expect, sizeof expect, "%.2f", st->f64(0));
    std::string want = expect;
    EXPECT_NE(std::find(cells.begin(), cells.end(), want), cells.end()) << "no cell " << want;

    // A spreadsheet template holding the computed column exports its values too.
    auto vf = db->scalarInt("SELECT Vf_Id FROM view_fields WHERE ViewType=72 AND CalcId=?", added.status);
    auto jf = db->scalarInt("SELECT Vf_Id FROM view_fields WHERE ViewType=72 AND Field='Jobnum'");
    ASSERT_TRUE(vf && jf);
    net::NetPacket tpl(0x20, 0x01);
    tpl.selector = 72;
    tpl.setPayloadText("净额表");
    // The field ids are sent NUL-terminated, and length counts the NUL.
    std::string fieldIds = std::to_string(*jf) + "," + std::to_string(*vf);
    fieldIds.push_back('\0');
    tpl.length = static_cast<uint32_t>(fieldIds.size());
    ASSERT_TRUE(net::SendPacket(s->conn, tpl) && net::SendAll(s->conn, fieldIds.data(), long(fieldIds.size())));
    ASSERT_TRUE(net::RecvPacket(s->conn, tpl));
    ASSERT_GT(tpl.status, 0) << tpl.payloadStr();
    net::NetPacket rowsReq(0x20, 0x0B);
    rowsReq.selector = 72;
    rowsReq.status = tpl.status;
    ASSERT_TRUE(net::SendWithText(rowsReq, s->conn, cond));
    std::vector<std::string> sheetRow;
    net::ReceiveChain("t", s->conn, rowsReq, [&](std::span<const char> b) {
        // Only the first chunk's cells are kept: the row for Sam_Id=1.
        if (sheetRow.empty()) sheetRow = net::SplitStrings(b);
    });
    ASSERT_EQ(sheetRow.size(), 2u);
    EXPECT_EQ(sheetRow[1], want);

    // Renaming onto a taken name is a conflict; a plain user may not define columns at all.
    net::NetPacket rename(0x22, 0x09);
    rename.selector = 72;
    rename.status = added.status;
    rename.setText1("Ex_Len2048");
    auto conflict = command(*s, rename);
    EXPECT_EQ(conflict.status, -2);
    EXPECT_EQ(conflict.text, "(名字冲突)");
    auto clerk = login("clerk");
    ASSERT_TRUE(clerk);
    // The clerk is refused, and no column row is written.
    EXPECT_LT(addComputed(*clerk, "Ex_Clerk", "x", "1").status, 0);
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM calc_fields WHERE Cf_Name='Ex_Clerk'"));
}

TEST_F(Payroll, FormulasKeepTheirLimitsAndSwitchOnAndOff) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    // "Sam_R9 = 1" is 10 characters, so 1999 in all is accepted; 2000 is refused with a message
    // naming 2000.
    auto ok = saveFormula(*s, 72, 1, "Sam_R9 = 1" + std::string(1989, ' '));
    EXPECT_GT(ok.status, 0) << ok.text;
    auto tooLong = saveFormula(*s, 72, 1, "Sam_R9 = 1" + std::string(1990, ' '));
    EXPECT_EQ(tooLong.status, -2);
    EXPECT_NE(tooLong.text.find("2000"), std::string::npos) << tooLong.text;
    auto bad = saveFormula(*s, 72, 1, "Sam_R9 = Sam_R9 / (2 - 2)");
    EXPECT_EQ(bad.status, -1);
    // The '/' is character 17 of "Sam_R9 = Sam_R9 / (2 - 2)", where the zero divisor is reported.
    EXPECT_NE(bad.text.find("第17个字符"), std::string::npos) << bad.text;
    auto notAssignable = saveFormula(*s, 72, 1, "Sam_Id = 1");
    EXPECT_EQ(notAssignable.status, -1);

    // Mode 3 changes formula ok.status and sets its order to 5. ''2'' arrives as '2', text that
    // cannot go into the number.
    auto modified = saveFormula(*s, ok.status, 3, "Sam_R9 = ''2'' + ''''", 5);
    EXPECT_EQ(modified.status, -1) << "text into a number";
    modified = saveFormula(*s, ok.status, 3, "Sam_R9 = len(''a''''b'')", 5);
    // The accepted change keeps the formula's id.
    EXPECT_EQ(modified.status, ok.status) << modified.text;

    net::NetPacket on(0x05, 0x15);
    on.selector = 72;
    on.status = ok.status;
    // length 1 switches the formula on.
    on.length = 1;
    EXPECT_GE(command(*s, on).status, 0);
    net::NetPacket list(0x05, 0x14);
    list.status = 72;
    auto rows = chain(*s, list, 5);
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == ok.status; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->second[0], "是");
    EXPECT_EQ(row->second[2], "5");
    // The list shows it on, with order 5 and the doubled quotes made single once.
    EXPECT_EQ(row->second[4], "Sam_R9 = len('a''b')");

    // The formula page's delete: the id in the payload field, no length.
    net::NetPacket del(0x30, 0x02);
    del.selector = 72;
    std::snprintf(del.payload, sizeof del.payload, "%d", ok.status);
    // The reply echoes the deleted id, and the row is gone.
    EXPECT_EQ(command(*s, del).status, ok.status);
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM calc_formulas WHERE Fm_Id=?", ok.status));
}

TEST_F(Payroll, FormsWriteReadBackAndFeedTheMonthsSalary) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    // The lowest EmpId of an employee who has not left.
    const int64_t emp = *db->scalarInt("SELECT MIN(EmpId) FROM employees WHERE LeaveDate IS NULL");
    const std::string ids = std::to_string(emp);

    net::SalaryAdjustRecord adj{};
    // amounts[i] is 100 × (i + 1), except amounts[0], which is 6000.
    for (int i = 0; i < 16; ++i) adj.amounts[i] = 100 * (i + 1);
    adj.amounts[0] = 6000;
    net::setField(adj.date, "2030-05-02");
    net::setField(adj.remark, "晋升");
    auto a = write(*s, 1, 73, ids, adj);
    ASSERT_GT(a.status, 0) << a.text;
    net::SalaryAdjustRecord back{};
    ASSERT_TRUE(fetch(*s, 73, a.status, back));
    // The record starts zeroed, so a byte comparison of the whole record holds.
    EXPECT_EQ(std::memcmp(&adj, &back, sizeof adj), 0);
    // "预留10" travels before "预留2".
    EXPECT_EQ(db->scalarInt("SELECT Sba_R10 FROM salary_adjust WHERE Sba_Id=?", a.status), 800);

    net::PieceRateRecord piece{};
    net::setField(piece.quantity, "12");
    net::setField(piece.price, "2.5");
    net::setField(piece.item, "装配");
    net::setField(piece.date, "2030-05-10");
    net::setField(piece.unit, "件");
    auto p = write(*s, 1, 71, ids, piece);
    ASSERT_GT(p.status, 0) << p.text;
    net::PieceRateRecord pback{};
    ASSERT_TRUE(fetch(*s, 71, p.status, pback));
    EXPECT_EQ(std::memcmp(&piece, &pback, sizeof piece), 0);

    net::WelfareRecord wel{};
    wel.amount = -50; // a negative amount is a valid correction
    net::setField(wel.month, "2030-05");
    net::setField(wel.type, "节日福利");
    auto w = write(*s, 1, 70, ids, wel);
    ASSERT_GT(w.status, 0) << w.text;
    wel.amount = 0;
    // A zero amount is refused with -2.
    EXPECT_EQ(write(*s, 1, 70, ids, wel).status, -2);

    // Asked first: the month has neither attendance figures nor (with people in the
    // dormitories) dormitory fees.
    net::NetPacket inputs(0x32, 0x04);
    // Status 2 with both missing inputs named in the text.
    inputs.setText1("2030-5");
    auto missing = command(*s, inputs);
    EXPECT_EQ(missing.status, 2) << missing.text;
    EXPECT_NE(missing.text.find("宿舍费用尚未计算"), std::string::npos) << missing.text;
    EXPECT_NE(missing.text.find("尚无月考勤统计"), std::string::npos) << missing.text;

    // The month, with the demo's formulas: no attendance, so the base stays 6000, overtime 0 and
    // the full-attendance bonus (item 2) 0. Allowances 200 + 300 + 400 + 500 + 600 = 2000; piece
    // 12 * 2.5 = 30; welfare -50. Reserved items paid: 1 = 700, 3 = 1000, 4..7 = 1100 + 1200 +
    // 1300 + 1400, 8 = 1600, 9 = 1500 (9800 in all). Tax (item 10, a deduction) on 6000 + 2000 +
    // 30 - 50 + 700 + 0 + 1000 = 9680, less 5000 = 4680, at 3% = 140.40.
    // Net: 6000 + 2000 + 30 - 50 + 9800 - 140.40 = 17639.60.
    net::NetPacket calc(0x32, 0x01);
    calc.selector = 72;
    calc.setText1("2030-05");
    // The month is computed for the employees given as text.
    auto r = command(*s, calc, &ids);
    EXPECT_GE(r.status, 0) << r.text;
    auto total = db->scalarText("SELECT Sam_Total FROM salary_month WHERE EmpId=? AND Sam_Month='2030-05'", emp);
    ASSERT_TRUE(total);
    EXPECT_DOUBLE_EQ(std::stod(*total), 17639.60);
    EXPECT_DOUBLE_EQ(std::stod(*db->scalarText("SELECT Sam_R10 FROM salary_month WHERE EmpId=? AND Sam_Month='2030-05'", emp)),
                     140.40);

    // The view's records: computed again for their own month.
    auto samId = *db->scalarInt("SELECT Sam_Id FROM salary_month WHERE EmpId=? AND Sam_Month='2030-05'", emp);
    net::NetPacket again(0x32, 0x03);
    again.selector = 72;
    again.setText1("1999-01");
    std::string rec = std::to_string(samId);
    EXPECT_GE(command(*s, again, &rec).status, 0);
    EXPECT_FALSE(db->scalarInt("SELECT 1 FROM salary_month WHERE Sam_Month='1999-01'"));
}

TEST_F(Payroll, ReservedItemDescriptionsNameTheColumns) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    // Item 3 of type 73 gets a padded description; the list later shows it trimmed.
    net::NetPacket set(0x28, 0x06);
    set.status = 73;
    set.selector = 3;
    net::setField(set.payload, "  绩效奖金 ");
    EXPECT_GE(command(*s, set).status, 0);
    set.selector = 11;
    // Item 11 is refused; the list holds 10 items.
    EXPECT_EQ(command(*s, set).status, -1);
    net::setField(set.payload, "   ");
    set.selector = 4;
    // A description of spaces alone is refused with -2.
    EXPECT_EQ(command(*s, set).status, -2);

    // Pay (length 0) or deduction (length 1), shown in the list's second column.
    net::NetPacket kind(0x28, 0x07);
    kind.status = 73;
    kind.selector = 3;
    kind.length = 1;
    EXPECT_GE(command(*s, kind).status, 0);
    kind.length = 2;
    // Only lengths 0 and 1 are accepted, and item 0 is refused.
    EXPECT_EQ(command(*s, kind).status, -1);
    kind.length = 1;
    kind.selector = 0;
    EXPECT_EQ(command(*s, kind).status, -1);

    net::NetPacket get(0x28, 0x05);
    get.status = 73;
    auto items = chain(*s, get, 2);
    // Items come in order, so items[2] is item 3.
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[2].first, 3);
    EXPECT_EQ(items[2].second[0], "绩效奖金");
    EXPECT_EQ(items[2].second[1], "扣款");
    EXPECT_EQ(items[0].second[1], "应发");
    EXPECT_EQ(items[9].second, (std::vector<std::string>{"个人所得税", "扣款"}));
    // The view's caption for the column follows the new description.
    EXPECT_EQ(db->scalarText("SELECT Caption FROM view_fields WHERE ViewType=73 AND Field='Sba_R3'"), "绩效奖金");
    kind.selector = 3;
    kind.length = 0;
    // Sets item 3 to pay again.
    EXPECT_GE(command(*s, kind).status, 0);
}

} // namespace
