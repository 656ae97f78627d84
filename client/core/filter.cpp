/*
 * Turns the filter cells a user typed into condition text for page requests, and loads the
 * attributes those cells belong to. BuildQueryCondition calls BuildFilterCondition for view type 8
 * and then for the chosen view. BuildFilterCondition maps each "combo" or "bit" cell to an
 * equality on a choice code, and passes every other cell to BuildCellConditions. That function
 * splits the cell on commas, parses each piece with ParseFilterCell and renders it with
 * BuildCellCondition. A dropped piece is reported through the sink and skipped, so the rest of the
 * cell still applies. LoadFilterAttributes fills the attributes and their choices that all of this
 * reads.
 */
#include "client/core/filter.h"

#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {

namespace {
const char* const kBetween = "至";
const char* const kNotEmpty = "非空";
const char* const kEmpty = "空";

// Start of every drop message, naming the attribute and the piece as typed.
std::string dropPrefix(const std::string& name, std::string_view piece) {
    return "系统自动放弃筛选条件 " + name + " " + std::string(piece);
}

// Quoted values have their quotes doubled so a value cannot end the literal early.
std::string quoted(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}
// An integer or decimal as a person types it: "12", "-3", "2.5".
bool isNumber(const std::string& v) {
    // A sign is skipped only when something follows it, so "-" alone is not a number. "-3" and
    // "+5" pass, "." fails because no digit is seen, and "2.5.1" fails at its second point.
    size_t i = v.size() > 1 && (v[0] == '-' || v[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < v.size(); ++i) {
        if (v[i] >= '0' && v[i] <= '9') digits = true;
        else if (v[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}
// The doubled-quote form without the surrounding quotes, for embedding inside the like pattern:
// "O'Brien" gives "O''Brien".
std::string escaped(const std::string& v) {
    std::string q = quoted(v);
    return q.substr(1, q.size() - 2);
}
} // namespace

// Each token is searched for once, so the check counts distinct operators. "5>3<2" has two and is
// dropped. ">5>6" counts one Greater at position 0 and keeps "5>6" as its value.
bool ParseFilterCell(std::string_view piece, const std::string& name, FilterPiece& out, const net::MessageSink& sink) {
    out = FilterPiece{};
    struct Found {
        FilterOp op;
        size_t pos;
        size_t len;
    };
    std::vector<Found> found;
    auto look = [&](const char* token, FilterOp op) {
        size_t p = piece.find(token);
        if (p != std::string_view::npos) found.push_back({op, p, std::strlen(token)});
        return p != std::string_view::npos;
    };
    look(">", FilterOp::Greater);
    look("<", FilterOp::Less);
    look(kBetween, FilterOp::Between);
    // kEmpty is contained in kNotEmpty, so kEmpty is looked for only when kNotEmpty is absent.
    // Otherwise "非空" would also count as a second operator.
    if (!look(kNotEmpty, FilterOp::NotEmpty)) look(kEmpty, FilterOp::Empty);

    if (found.size() > 1) {
        if (sink) sink(net::MsgInfo, dropPrefix(name, piece) + " 1段表达式不支持两个以上运算符,");
        return false;
    }
    if (found.empty()) {
        out.value = std::string(piece);
        return true;
    }
    // Exactly one entry remains here.
    const Found& f = found.back();
    out.op = f.op;
    switch (f.op) {
    case FilterOp::Between:
        // The text on each side is trimmed: "1 至 5" gives value "1" and value2 "5".
        out.value = Trim(piece.substr(0, f.pos));
        out.value2 = Trim(piece.substr(f.pos + f.len));
        if (out.value.empty() || out.value2.empty()) {
            if (sink) sink(net::MsgError, dropPrefix(name, piece) + " 至 运算符两边必需有值");
            return false;
        }
        return true;
    case FilterOp::Greater:
    case FilterOp::Less:
        out.value = Trim(piece.substr(f.pos + f.len));
        if (out.value.empty()) {
            if (sink) sink(net::MsgInfo, dropPrefix(name, piece) + "> 或 <运算符 右边必需有值");
            return false;
        }
        return true;
    // Empty and NotEmpty keep value empty; any other text around the token is ignored.
    default:
        return true;
    }
}

// Text types wrap the field in isnull(field,'') so a null compares as empty text. Numbers use
// isnull(field,0). A date field stays bare so that null can be tested with "is null". Example: int
// field age with Greater "30" gives "isnull(age,0)>30". A ymd Between of "2020-01-01" and
// "2020-12-31" gives "f between '2020-01-01' and '2020-12-31'".
std::string BuildCellCondition(const std::string& field, const std::string& type, const FilterPiece& p) {
    bool text = type == "string" || type == "ym";
    bool date = type == "ymd";
    std::string c = text ? "isnull(" + field + ",'')" : date ? field : "isnull(" + field + ",0)";
    auto val = [&](const std::string& v) { return (text || date) ? quoted(v) : v; };
    switch (p.op) {
    case FilterOp::None:
        // With no operator, a text cell matches as a substring.
        if (text) return c + " like '%" + escaped(p.value) + "%'";
        return c + "=" + (date ? quoted(p.value) : p.value);
    case FilterOp::Greater: return c + ">" + val(p.value);
    case FilterOp::Less: return c + "<" + val(p.value);
    case FilterOp::Between: return c + " between " + val(p.value) + " and " + val(p.value2);
    case FilterOp::Empty: return date ? field + " is null" : c + (text ? "=''" : "=0");
    case FilterOp::NotEmpty: return date ? field + " is not null" : c + (text ? "<>''" : "<>0");
    }
    return {};
}

// Looping while start <= size makes a trailing comma give one last empty piece, which is skipped.
// Once the final piece is taken, start becomes size+1. Example for an int cell "1,>5":
// "isnull(f,0)=1 or isnull(f,0)>5".
std::string BuildCellConditions(const FilterAttribute& a, const net::MessageSink& sink) {
    std::string cell = Trim(a.value);
    std::string out;
    size_t start = 0;
    while (start <= cell.size()) {
        size_t comma = cell.find(',', start);
        std::string piece = cell.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? cell.size() + 1 : comma + 1;
        piece = Trim(piece);
        // Every "=" is removed wherever it stands, so ">=5" becomes ">5".
        std::erase(piece, '=');
        // "= 2012-05-01" (the date chooser's equality) must compare the bare date.
        piece = Trim(piece);
        if (piece.empty()) continue;
        FilterPiece fp;
        if (!ParseFilterCell(piece, a.displayName, fp, sink)) continue;
        // The server refuses a whole condition for one non-number compared with a number, which
        // would empty the list: such a piece goes like any other bad piece, with a word.
        if ((a.dataType == "int" || a.dataType == "bit") && (!isNumber(Trim(fp.value)) ||
                                                             (fp.op == FilterOp::Between && !isNumber(Trim(fp.value2))))) {
            // Empty and NotEmpty carry no value, which fails isNumber, so they are let through.
            if (fp.op != FilterOp::Empty && fp.op != FilterOp::NotEmpty) {
                if (sink) sink(net::MsgInfo, dropPrefix(a.displayName, piece) + " 不是数字");
                continue;
            }
        }
        if (!out.empty()) out += " or ";
        out += BuildCellCondition(a.field, a.dataType, fp);
    }
    return out;
}

// A choice cell must equal a choice text exactly. A text with no match gives code 0, so a "bit"
// cell "是" gives "(isnull(f,0)=1)". Choice fragments come before text fragments whatever the
// attribute order.
std::string BuildFilterCondition(const std::vector<FilterAttribute>& attrs, int viewType, const net::MessageSink& sink) {
    std::string choices, texts;
    for (const auto& a : attrs) {
        if (a.viewType != viewType) continue;
        std::string cell = Trim(a.value);
        if (cell.empty()) continue;
        if (a.dataType == "combo" || a.dataType == "bit") {
            int32_t code = 0;
            for (const auto& [id, t] : a.choices)
                if (t == cell) {
                    code = id;
                    break;
                }
            if (!choices.empty()) choices += " and ";
            choices += "(isnull(" + a.field + ",0)=" + std::to_string(code) + ")";
        } else {
            std::string c = BuildCellConditions(a, sink);
            if (c.empty()) continue;
            if (!texts.empty()) texts += " and ";
            texts += "(" + c + ")";
        }
    }
    if (choices.empty()) return texts;
    if (texts.empty()) return choices;
    return choices + " and " + texts;
}

std::string BuildQueryCondition(const std::vector<FilterAttribute>& attrs, int viewType, const net::MessageSink& sink) {
    // The first line is always the view-8 condition, possibly empty. For view 8 itself the second
    // line stays empty rather than repeating it, so with nothing typed the result is "\n".
    std::string out = BuildFilterCondition(attrs, 8, sink) + "\n";
    if (viewType != 8) out += BuildFilterCondition(attrs, viewType, sink);
    return out;
}

std::string FilterTypeDescription(const std::string& t) {
    if (t == "string" || t == "ym") return "字符类型 支持运算符:> < , 至 空 非空";
    if (t == "int") return "数字类型 支持运算符:> < , 至 空 非空";
    if (t == "ymd") return "日期类型 支持运算符:> < , 至 空 非空";
    return {};
}

// Attributes and choices are appended; attrs is not cleared first.
bool LoadFilterAttributes(ClientContext& ctx, std::vector<FilterAttribute>& attrs) {
    net::NetPacket p(0x0B, 0x04);
    p.selector = 1;
    int st = net::ExchangeRequest("初始化属性筛选窗 ", ctx.conn, p, [&](std::span<const char> pl) {
        // Each row has five strings: view type, group, data type, caption, field.
        net::RowVector rows(5);
        net::AppendRows(pl, rows, false);
        for (auto& [id, t] : rows.rows) {
            FilterAttribute a;
            a.viewType = net::ParseRowId(t[0]);
            a.group = t[1];
            a.dataType = t[2];
            a.displayName = t[3];
            a.field = t[4];
            attrs.push_back(std::move(a));
        }
    });
    if (st != 1) return false;
    for (auto& a : attrs) {
        if (a.dataType == "bit") a.choices = {{1, "是"}, {0, "否"}};
    }
    for (auto& a : attrs) {
        if (a.dataType != "combo") continue;
        // The field travels in text1, cut to 19 bytes without splitting a character.
        std::string g = net::toGbk(a.field);
        if (g.size() > 19) g.resize(19);
        while (!g.empty() && !net::fromGbk(g)) g.pop_back();
        net::NetPacket p(0x05, 0x02);
        p.selector = 1;
        // status carries the attribute's view type alongside its field.
        p.status = a.viewType;
        p.setText1(net::fromGbkLossy(g));
        // Not the dictionary routine: that one clears the output pane, and this runs after a
        // reconnect has written its first lines.
        int rc = net::ExchangeRequest("初始化属性选项 ", ctx.conn, p, [&](std::span<const char> pl) {
            net::RowVector rows(2);
            net::AppendRows(pl, rows, false);
            // Choice rows have two strings, code and caption.
            for (auto& [unused, t] : rows.rows) a.choices.emplace_back(net::ParseRowId(t[0]), t[1]);
        });
        if (rc != 1) return false;
    }
    return true;
}

// A new group starts whenever the caption changes from the previous attribute. Groups A, A, B, A
// give (A,[0,1]), (B,[2]), (A,[3]).
std::vector<std::pair<std::string, std::vector<int>>> FilterGroups(const std::vector<FilterAttribute>& attrs) {
    std::vector<std::pair<std::string, std::vector<int>>> out;
    for (int i = 0; i < static_cast<int>(attrs.size()); ++i) {
        if (out.empty() || out.back().first != attrs[i].group) out.push_back({attrs[i].group, {}});
        out.back().second.push_back(i);
    }
    return out;
}

} // namespace core
