/*
 * Turns payroll dialog input into checked wire values and sends the class 0x22, 0x05, 0x30, 0x32
 * and 0x28 requests for computed fields, formulas, salary runs and reserved items. The Check* and
 * Fill* functions trim and convert input, either in place or into zeroed fixed-size records. They
 * return an empty FormIssue on success, or a tip naming the field to focus. Callers must send the
 * converted values, such as the "Ex_" name and the doubled-quote formula, because the length
 * limits were measured on them. The Load* functions clear their output first and gather chained
 * row replies through chainRows and cell. The send functions return the reply status, or -1 when
 * the connection fails.
 */
#include "client/core/payroll_forms.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/context.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/rowstream.h"

namespace core {
namespace {

// A FormIssue at tip level carrying the field id the dialog should focus.
FormIssue tip(std::string text, int field) { return {net::MsgTip, std::move(text), field}; }

// Byte offset of character index i of UTF-8 text (clamped to the end).
size_t byteAt(const std::string& s, int i) {
    // Steps over one lead byte, then over any UTF-8 continuation bytes (10xxxxxx). For "a中b", i =
    // 2 gives 4: 'a' is 1 byte and "中" is 3.
    size_t b = 0;
    for (int n = 0; b < s.size() && n < i; ++n) {
        ++b;
        while (b < s.size() && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) ++b;
    }
    return b;
}
int charCount(const std::string& s) {
    // Counts characters by counting only the bytes that are not continuation bytes.
    int n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}
bool wordChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Rows are gathered across the whole chain and only then passed to row. Whatever arrived is still
// delivered when the chain ends with a status other than 1.
bool chainRows(ClientContext& ctx, net::NetPacket& p, const std::string& opName, int columns,
               const std::function<void(int32_t, const std::vector<std::string>&)>& row) {
    net::RowVector rows(columns);
    int st = net::ReceiveChain(opName, ctx.conn, p, [&](std::span<const char> d) { net::AppendRows(d, rows, true); });
    for (const auto& [id, cells] : rows.rows) row(id, cells);
    return st == 1;
}
std::string cell(const std::vector<std::string>& c, size_t i) {
    // Servers write a lone blank for an empty cell: the stream would end at an empty one.
    return i < c.size() && c[i] != " " ? c[i] : std::string();
}

// The text travels after the packet. The result is -1 on a send or receive failure; otherwise it
// is the reply status after it has been reported.
int sendText(ClientContext& ctx, net::NetPacket& p, const std::string& text, const std::string& opName, bool success) {
    if (!net::SendWithText(p, ctx.conn, text) || !net::RecvPacket(ctx.conn, p)) return -1;
    net::ReportReplyStatus(ctx.conn, p, opName, success);
    return p.status;
}

// The computed-field commands that name the field by type and id.
net::NetPacket fieldPacket(uint16_t op, uint16_t type, int32_t id) {
    net::NetPacket p(0x22, op);
    p.selector = type;
    p.status = id;
    return p;
}

} // namespace

// For example, "a'b" becomes "a''b". Every length limit below is checked after this doubling, so
// the checked length is the sent length.
std::string DoubleQuotes(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

size_t WireLength(const std::string& utf8) { return net::gbkLength(utf8); }

// The type is lowercased and tested for "char" from the second character on, so "varchar" gives
// "isnull(name,'') " and "int" gives "isnull(name,0) ".
std::string NullSafeField(const std::string& name, const std::string& sqlType) {
    std::string lower;
    for (char c : sqlType) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const bool text = lower.size() > 1 && lower.find("char", 1) != std::string::npos;
    return "isnull(" + name + (text ? ",'') " : ",0) ");
}

std::string TokenText(const std::string& token) {
    if (token == "case") return " case ... when ... then ... end ";
    return token + " ";
}

EditState InsertAtCaret(EditState s, const std::string& insert) {
    // Positions are in characters. An empty selection collapses to the caret, and a reversed
    // selection is put in order first.
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    if (a == b) a = b = s.caret;
    const size_t ba = byteAt(s.text, a), bb = byteAt(s.text, b);
    s.text = s.text.substr(0, ba) + insert + s.text.substr(bb);
    // The caret lands right after the inserted text. For example, "ab" with the caret at 1 and
    // insert "+" gives "a+b" with the caret at 2.
    s.caret = charCount(s.text.substr(0, ba)) + charCount(insert);
    s.selStart = s.selEnd = s.caret;
    return s;
}

EditState WrapSelection(EditState s, const std::string& open, const std::string& close) {
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    if (a == b) a = b = s.caret;
    const size_t ba = byteAt(s.text, a), bb = byteAt(s.text, b);
    s.text = s.text.substr(0, ba) + open + s.text.substr(ba, bb - ba) + close + s.text.substr(bb);
    // The caret lands inside the wrapping, before the old selection. Selecting all of "x+y" and
    // wrapping with "(" and ")" gives "(x+y)" with the caret at 1.
    s.caret = charCount(s.text.substr(0, ba)) + charCount(open);
    s.selStart = s.selEnd = s.caret;
    return s;
}

std::string ChineseRendering(const std::string& formula, const std::vector<BaseFieldRow>& fields) {
    std::string out = formula;
    // Fields are applied in order, so a later field sees the captions earlier ones produced.
    for (const auto& f : fields) {
        if (f.name.empty() || f.caption.empty()) continue;
        std::string next;
        size_t i = 0;
        while (i < out.size()) {
            size_t at = out.find(f.name, i);
            if (at == std::string::npos) break;
            // Only whole-word matches are replaced. With Base→基本, "Base+Base2" becomes "基本+Base2",
            // because the '2' after the second match is a word character.
            const bool whole = (at == 0 || !wordChar(out[at - 1])) &&
                               (at + f.name.size() >= out.size() || !wordChar(out[at + f.name.size()]));
            next += out.substr(i, at - i) + (whole ? f.caption : f.name);
            i = at + f.name.size();
        }
        out = next + out.substr(std::min(i, out.size()));
    }
    return out;
}

FormIssue CheckNewComputed(std::string& name, std::string& caption, std::string& formula) {
    name = Trim(name), caption = Trim(caption), formula = Trim(formula);
    if (name.empty()) return tip("*号为必填项", XF_Name);
    if (caption.empty()) return tip("*号为必填项", XF_Caption);
    if (formula.empty()) return tip("*号为必填项", XF_Formula);
    // The prefix is added before the length check, so a name of up to 16 characters fits the 19
    // limit. The caller receives the prefixed name.
    name = "Ex_" + name;
    if (WireLength(name) > 19) return tip("字段英文名超长", XF_Name);
    if (WireLength(caption) > 19) return tip("字段中文名超长", XF_Caption);
    formula = DoubleQuotes(formula);
    if (WireLength(formula) > 2048) return tip("公式超长(限长2048个英文字符)", XF_Formula);
    return {};
}

FormIssue CheckComputedName(bool selected, std::string& name) {
    if (!selected) return tip("请选择已扩展字段", XF_List);
    name = Trim(name);
    if (name.empty()) return tip("请输入字段名", XF_Name);
    name = "Ex_" + name;
    if (WireLength(name) > 19) return tip("英文名超长(限长16个英文字符)", XF_Name);
    return {};
}

FormIssue CheckComputedCaption(bool selected, std::string& caption) {
    if (!selected) return tip("请选择已扩展字段", XF_List);
    caption = Trim(caption);
    if (caption.empty()) return tip("请输入字段名", XF_Caption);
    if (WireLength(caption) > 19) return tip("中文名超长(限长9个中文字符或19个英文字符)", XF_Caption);
    return {};
}

FormIssue CheckComputedFormula(bool selected, std::string& formula) {
    if (!selected) return tip("请选择已扩展字段", XF_List);
    formula = Trim(formula);
    if (formula.empty()) return tip("请输入公式", XF_Formula);
    formula = DoubleQuotes(formula);
    if (WireLength(formula) > 2048) return tip("公式超长(限长2048个英文字符)", XF_Formula);
    return {};
}

bool LoadBaseFields(ClientContext& ctx, uint16_t type, std::vector<BaseFieldRow>& out) {
    net::NetPacket p(0x22, 0x06);
    p.status = type;
    out.clear();
    if (!net::SendPacket(ctx.conn, p)) return false;
    // Six columns per row; a missing or blank cell becomes an empty string.
    return chainRows(ctx, p, "初始化基础字段 ", 6, [&](int32_t id, const std::vector<std::string>& c) {
        out.push_back({id, cell(c, 0), cell(c, 1), cell(c, 2), cell(c, 3), cell(c, 4), cell(c, 5)});
    });
}

bool LoadComputedFields(ClientContext& ctx, uint16_t type, std::vector<ComputedRow>& out) {
    net::NetPacket p(0x22, 0x07);
    p.status = type;
    out.clear();
    if (!net::SendPacket(ctx.conn, p)) return false;
    return chainRows(ctx, p, "被始化已扩展字段 ", 2,
                     [&](int32_t id, const std::vector<std::string>& c) { out.push_back({id, cell(c, 0), cell(c, 1)}); });
}

bool FetchComputedFormula(ClientContext& ctx, uint16_t type, int32_t id, std::string& formula) {
    auto p = fieldPacket(0x08, type, id);
    formula.clear();
    if (!net::SendPacket(ctx.conn, p)) return false;
    // One packet: inline, or a block for a long formula.
    return net::ReceiveChain("获取基础字段信息", ctx.conn, p, [&](std::span<const char> d) {
               formula += net::fieldText(d.data(), d.size());
           }) == 1;
}

int AddComputedField(ClientContext& ctx, uint16_t type, const std::string& name, const std::string& caption,
                     const std::string& wireFormula) {
    net::NetPacket p(0x22, 0x01);
    p.status = type;
    // Name and caption travel in the packet's text fields, and the formula follows as the attached
    // text.
    p.setText1(name);
    p.setText2(caption);
    return sendText(ctx, p, wireFormula, "扩展计算字段 ", true);
}

int DeleteComputedField(ClientContext& ctx, uint16_t type, int32_t id) {
    auto p = fieldPacket(0x02, type, id);
    return net::SendCommand(ctx.conn, p, "删除已扩展字段", true);
}

int RenameComputedField(ClientContext& ctx, uint16_t type, int32_t id, const std::string& name) {
    auto p = fieldPacket(0x09, type, id);
    p.setText1(name);
    return net::SendCommand(ctx.conn, p, "修改字段英文名", true);
}

int RecaptionComputedField(ClientContext& ctx, uint16_t type, int32_t id, const std::string& caption) {
    auto p = fieldPacket(0x0A, type, id);
    p.setText1(caption);
    return net::SendCommand(ctx.conn, p, "修改字段中文名", true);
}

int ReformulateComputedField(ClientContext& ctx, uint16_t type, int32_t id, const std::string& wireFormula) {
    auto p = fieldPacket(0x0B, type, id);
    return sendText(ctx, p, wireFormula, "修改计算公式", true);
}

FormIssue FillFormulaRecord(const FormulaInput& in, const std::string& opName, net::FormulaRecord& r) {
    std::memset(&r, 0, sizeof r);
    // Order must be the whole trimmed text parsed as a decimal in 1..INT32_MAX, so "12a", "0" and
    // "" are refused.
    const std::string order = Trim(in.order);
    char* end = nullptr;
    long n = std::strtol(order.c_str(), &end, 10);
    if (order.empty() || *end != '\0' || n <= 0 || n > INT32_MAX) return tip("执行顺序请输入大于0的数", FF_Order);
    const std::string desc = Trim(in.description), sql = Trim(in.sql);
    if (desc.empty()) return tip("描述不能为空", FF_Description);
    if (sql.empty()) return tip("公式不能为空", FF_Sql);
    const std::string wire = DoubleQuotes(sql);
    const size_t len = WireLength(wire);
    // The 1999 limit applies to the quote-doubled text measured by WireLength.
    if (len > 1999) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s 公式超长,加上系统自动补尝代码当前长度:%zu (上限2k)", opName.c_str(), len);
        return tip(buf, FF_Sql);
    }
    if (!net::setField(r.description, desc)) return tip("描述超长", FF_Description);
    net::setField(r.sql, wire);
    r.order = static_cast<int32_t>(n);
    // Mode is the leading integer of the trimmed text, and non-numeric text gives 0.
    r.mode = std::atoi(Trim(in.mode).c_str());
    return {};
}

bool LoadFormulas(ClientContext& ctx, uint16_t type, std::vector<FormulaRow>& out) {
    net::NetPacket p(0x05, 0x14);
    p.selector = type;
    p.status = type;
    out.clear();
    if (!net::SendPacket(ctx.conn, p)) return false;
    return chainRows(ctx, p, "初始化公式表 ", 5, [&](int32_t id, const std::vector<std::string>& c) {
        out.push_back({id, cell(c, 0), cell(c, 1), cell(c, 2), cell(c, 3), cell(c, 4)});
    });
}

int SaveFormula(ClientContext& ctx, uint16_t type, int mode, int32_t id, const net::FormulaRecord& r) {
    net::NetPacket p(0x05, 0x17);
    p.selector = type;
    // Mode 1 adds a formula: the packet carries the type, with length 1. Any other mode edits
    // formula id, with length 3.
    p.status = mode == 1 ? type : id;
    p.length = mode == 1 ? 1 : 3;
    // The raw record follows the packet as bytes. Any step failing returns -1 before a reply is
    // read.
    if (!net::SendPacket(ctx.conn, p) || !net::SendAll(ctx.conn, &r, sizeof r) || !net::RecvPacket(ctx.conn, p)) return -1;
    net::ReportReplyStatus(ctx.conn, p, mode == 1 ? "添加计算公式 " : "修改计算公式 ", true);
    return p.status;
}

int SwitchFormula(ClientContext& ctx, uint16_t type, int32_t id, bool on) {
    net::NetPacket p(0x05, 0x15);
    p.selector = type;
    p.status = id;
    // The packet's length field carries the on/off flag.
    p.length = on ? 1 : 0;
    return net::SendCommand(ctx.conn, p, on ? "启用公式 " : "关闭公式 ", true);
}

int DeleteFormula(ClientContext& ctx, uint16_t type, int32_t id) {
    // The id in the payload field and no length: that is what tells it from a view's delete.
    net::NetPacket p(0x30, 0x02);
    p.selector = type;
    // Id as decimal text in the payload.
    std::snprintf(p.payload, sizeof p.payload, "%d", id);
    return net::SendCommand(ctx.conn, p, "删除计算公式 ", true);
}

FormIssue CheckSalaryRequest(const SalaryRequest& r) {
    if (r.idText.empty() && !r.allEmployees) return tip(r.title + " 请选择计算员工", PY_Employees);
    // Year and month are required only when their combo boxes are enabled.
    if (r.combosEnabled && r.year.empty()) return tip(r.title + " 请选择年份", PY_Month);
    if (r.combosEnabled && r.month.empty()) return tip(r.title + " 请选择月份", PY_Month);
    return {};
}

int ComputeSalary(ClientContext& ctx, uint16_t type, const SalaryRequest& r) {
    net::NetPacket p(0x32, r.records ? 0x03 : 0x01);
    p.selector = type;
    p.setText1(r.year + "-" + r.month);
    // Year and month travel as "year-month". An all-employee run without records sends an empty
    // body; otherwise the id text is the body.
    return sendText(ctx, p, r.allEmployees && !r.records ? std::string() : r.idText, r.title, true);
}

int MissingSalaryInputs(ClientContext& ctx, const std::string& yearMonth, std::string& text) {
    net::NetPacket p(0x32, 0x04);
    p.selector = 72;
    p.setText1(yearMonth);
    if (!net::SendPacket(ctx.conn, p) || !net::RecvPacket(ctx.conn, p)) return -1;
    // A negative status is reported and mapped to -1. Otherwise, the payload text and the status
    // go back to the caller.
    if (p.status < 0) {
        net::ReportReplyStatus(ctx.conn, p, "检查计算条件 ", false);
        return -1;
    }
    text = p.payloadStr();
    return p.status;
}

FormIssue FillAdjustRecord(const AdjustInput& in, net::SalaryAdjustRecord& r) {
    std::memset(&r, 0, sizeof r);
    // Amounts are copied as raw bytes in both directions, so AdjustInput and the record must agree
    // on size.
    std::memcpy(r.amounts, in.amounts, sizeof r.amounts);
    net::setField(r.date, FormatYmd(in.date));
    if (!net::setField(r.remark, Trim(in.remark))) return tip("备注超长", PY_Remark);
    return {};
}

void ReadAdjustRecord(const net::SalaryAdjustRecord& r, AdjustInput& in) {
    std::memcpy(in.amounts, r.amounts, sizeof in.amounts);
    ParseYmd(net::getField(r.date), in.date);
    in.remark = net::getField(r.remark);
}

// Keeps only digits and dots: "1,200.50元" becomes "1200.50".
std::string NumberChars(const std::string& text) {
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '.') out += c;
    return out;
}

FormIssue FillPieceRecord(const PieceInput& in, net::PieceRateRecord& r) {
    std::memset(&r, 0, sizeof r);
    const std::string qty = NumberChars(in.quantity), price = NumberChars(in.price);
    const std::string unit = Trim(in.unit), item = Trim(in.item), remark = Trim(in.remark);
    // Only zero is no price: 0.35 a piece is a real rate (reading the integer part refused it).
    auto positive = [](const std::string& t) {
        // Accepts at most one dot and requires a nonzero digit, so "0.35" passes while "0.00",
        // "1.2.3" and "" fail.
        if (std::count(t.begin(), t.end(), '.') > 1 || t.find_first_of("0123456789") == std::string::npos) return false;
        return t.find_first_of("123456789") != std::string::npos;
    };
    if (!positive(price)) return tip("请输入单价", PY_Price);
    if (unit.empty()) return tip("请选择单位", PY_Unit);
    if (item.empty()) return tip("请选择计件项目", PY_Item);
    if (!positive(qty)) return tip("请输入数量", PY_Quantity);
    if (!net::setField(r.quantity, qty)) return tip("数量超长", PY_Quantity);
    if (!net::setField(r.price, price)) return tip("单价超长", PY_Price);
    if (!net::setField(r.item, item)) return tip("计件项目超长", PY_Item);
    if (!net::setField(r.unit, unit)) return tip("单位超长", PY_Unit);
    if (!net::setField(r.remark, remark)) return tip("备注超长", PY_Remark);
    net::setField(r.date, FormatYmd(in.date));
    return {};
}

void ReadPieceRecord(const net::PieceRateRecord& r, PieceInput& in) {
    in.quantity = net::getField(r.quantity);
    in.price = net::getField(r.price);
    in.item = net::getField(r.item);
    in.unit = net::getField(r.unit);
    in.remark = net::getField(r.remark);
    ParseYmd(net::getField(r.date), in.date);
}

FormIssue FillWelfareRecord(const WelfareInput& in, net::WelfareRecord& r) {
    std::memset(&r, 0, sizeof r);
    const std::string type = Trim(in.type);
    if (type.empty()) return tip("请选择福利类型", PY_Type);
    // Only zero is refused; any nonzero amount, negative included, is accepted.
    if (in.amount == 0) return tip("请输入金额", PY_Amount);
    r.amount = in.amount;
    // Month is stored as "year-month"; text too long for the field is reported as no month chosen.
    if (!net::setField(r.month, in.year + "-" + in.month)) return tip("请选择月份", PY_Month);
    if (!net::setField(r.type, type)) return tip("福利类型超长", PY_Type);
    if (!net::setField(r.remark, Trim(in.remark))) return tip("备注超长", PY_Remark);
    return {};
}

void ReadWelfareRecord(const net::WelfareRecord& r, WelfareInput& in) {
    in.amount = r.amount;
    const std::string ym = net::getField(r.month);
    // Splits at the first dash; without one, the whole text is the year and the month is empty.
    auto dash = ym.find('-');
    in.year = ym.substr(0, dash);
    in.month = dash == std::string::npos ? std::string() : ym.substr(dash + 1);
    in.type = net::getField(r.type);
    in.remark = net::getField(r.remark);
}

std::vector<std::string> YearChoices(int currentYear) {
    std::vector<std::string> out;
    char buf[16];
    // Five four-digit entries, from two years before currentYear to two after.
    for (int y = currentYear - 2; y <= currentYear + 2; ++y) {
        std::snprintf(buf, sizeof buf, "%04d", y);
        out.push_back(buf);
    }
    return out;
}

std::vector<std::string> MonthChoices() {
    std::vector<std::string> out;
    char buf[8];
    for (int m = 1; m <= 12; ++m) {
        std::snprintf(buf, sizeof buf, "%02d", m);
        out.push_back(buf);
    }
    return out;
}

bool LoadReservedItems(ClientContext& ctx, uint16_t type, std::vector<std::string>& descriptions,
                       std::vector<bool>* deductions) {
    net::NetPacket p(0x28, 0x05);
    p.status = type;
    // Eleven slots, so reserved item numbers 1..10 index directly and slot 0 stays unused. Both
    // vectors are reset even if the exchange then fails.
    descriptions.assign(11, std::string());
    if (deductions) deductions->assign(11, false);
    net::RowVector rows(2);
    if (net::ExchangeRequest("获取预留字段", ctx.conn, p, [&](std::span<const char> d) { net::AppendRows(d, rows, true); }) != 1)
        return false;
    for (const auto& [item, cells] : rows.rows) {
        if (item < 1 || item > 10 || cells.empty()) continue;
        descriptions[static_cast<size_t>(item)] = cells[0];
        // An item is a deduction only when its second cell reads exactly "扣款".
        if (deductions && cells.size() > 1) (*deductions)[static_cast<size_t>(item)] = cells[1] == "扣款";
    }
    return true;
}

int SetReservedKind(ClientContext& ctx, uint16_t type, int item, bool deduction) {
    net::NetPacket p(0x28, 0x07);
    p.status = type;
    p.selector = static_cast<uint16_t>(item);
    p.length = deduction ? 1 : 0;
    return net::SendCommand(ctx.conn, p, "修改预留项目类别 ", true);
}

int SetReservedItem(ClientContext& ctx, uint16_t type, int item, const std::string& description) {
    const std::string text = Trim(description);
    if (text.empty()) {
        ctx.OutputMessage(net::MsgTip, "值不能为空");
        // -2 marks a local refusal: the tip has been shown and nothing was sent.
        return -2;
    }
    net::NetPacket p(0x28, 0x06);
    p.status = type;
    p.selector = static_cast<uint16_t>(item);
    // Text that does not fit the payload is refused locally with the same -2.
    if (!p.setPayloadText(text)) {
        ctx.OutputMessage(net::MsgTip, "修改预留字段描述 描述超长");
        return -2;
    }
    return net::SendCommand(ctx.conn, p, "修改预留字段描述 ", true);
}

} // namespace core
