/*
 * Client requests for report templates, data sources, report lists and database objects. Most
 * functions put an id in a NetPacket's status, exchange it over the Connection, show failures
 * through c.report and turn reply rows into report model types. Saving streams a fixed sequence: a
 * header round trip, then cell records each acknowledged and an end record, parameter records and
 * an end record, the used-source list, and sort rules announced by their count. Loading reads the
 * parts back in order: layout, parameters, used sources with their columns, and sort rules. Many
 * return 1 on success and 0 on failure; others pass on the server status.
 */
#include "client/core/report_requests.h"

#include <cstdio>
#include <cstring>

#include "client/core/photo.h"
#include "net/exchange.h"
#include "net/gbk.h"

namespace report {

namespace {

constexpr const char* kSave = "保存报表";

// Same whitespace trim as the model's helper, here on std::string.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

int32_t toInt(const std::string& s) { return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10)); }

// Rows of a reply chain with a fixed number of texts (and a leading id when asked).
int chainRows(net::Connection& c, net::NetPacket& p, const std::string& op, int columns, bool ids,
              net::RowVector& rows) {
    // AppendRows splits each row into this many texts; the result is ExchangeRequest's, and
    // callers compare it with 1.
    rows.columns = columns;
    return net::ExchangeRequest(op, c, p, [&](std::span<const char> b) { net::AppendRows(b, rows, ids); });
}

// A reply to a raw record of the save: false stops the save.
bool saveReply(net::Connection& c) {
    // Status -1 carries the server's message in the payload; any other status counts as accepted.
    net::NetPacket r;
    if (!net::RecvPacket(c, r)) return false;
    if (r.status == -1) {
        c.report(net::MsgError, std::string(kSave) + r.payloadStr());
        return false;
    }
    return true;
}

// Sends the record's raw in-memory bytes, so layout and byte order are the host's.
template <class T> bool sendRecord(net::Connection& c, const T& rec) { return net::SendAll(c, &rec, sizeof rec); }

int single(net::Connection& c, net::NetPacket& p, const std::string& op, bool reportSuccess = true) {
    return net::SendCommand(c, p, op, reportSuccess);
}

// Two GBK texts, each followed by a NUL: "ab" and "cde" give length 2 + 1 + 3 + 1 = 7. When they
// would not fit, false is returned before the payload is touched.
bool setPayloadPair(net::NetPacket& p, const std::string& a, const std::string& b) {
    const std::string ga = net::toGbk(a), gb = net::toGbk(b);
    if (ga.size() + 1 + gb.size() + 1 > sizeof p.payload) return false;
    std::memset(p.payload, 0, sizeof p.payload);
    std::memcpy(p.payload, ga.data(), ga.size());
    std::memcpy(p.payload + ga.size() + 1, gb.data(), gb.size());
    p.length = static_cast<uint32_t>(ga.size() + 1 + gb.size() + 1);
    return true;
}

} // namespace

// The name is trimmed and stored back before the empty check. The result is 1 when saved and 0 on
// any failure; a failure stops the save with the later records unsent.
int SaveTemplate(net::Connection& c, Template& t) {
    ReportSettings& s = t.settings;
    s.reportName = trimmed(s.reportName);
    if (s.reportName.empty()) {
        c.report(net::MsgTip, "报表名不能为空,请到设计器属性输入.");
        return 0;
    }
    // Step 1: the header.
    net::NetPacket p(0x24, 0x13);
    // The status carries the current id, or -1 for a report the server has not seen yet.
    p.status = s.reportId;
    const ReportHeaderRecord h = MakeHeader(s);
    p.setPayloadBytes(&h, sizeof h);
    p.length = sizeof h;
    if (!net::RoundTrip(c, p)) return 0;
    if (p.status == -1) {
        c.report(net::MsgError, std::string(kSave) + p.payloadStr());
        return 0;
    }
    // Status -2 is reported as a duplicate report name.
    if (p.status == -2) {
        c.report(net::MsgError, std::string(kSave) + "报表名重复");
        return 0;
    }
    // Only a new template adopts the returned id; an existing one keeps its own.
    if (s.reportId == -1) s.reportId = p.status;
    const int32_t id = s.reportId;
    // Steps 2 and 3: the cells.
    for (const DesignCell& cell : t.cells) {
        CellRecord r = MakeCellRecord(cell, s.originX, s.originY);
        r.kind = 0;
        r.reportId = id;
        if (!sendRecord(c, r) || !saveReply(c)) return 0;
    }
    // The end record gets no reply read here; the parameters follow straight after it.
    CellRecord end;
    end.kind = -1;
    end.reportId = id;
    if (!sendRecord(c, end)) return 0;
    // Steps 4 and 5: the template's own parameters.
    for (const Parameter& prm : t.parameters) {
        // Parameters with "@" in their name belong to a routine and are not saved with the
        // template.
        if (prm.routineParameter()) continue;
        if (!sendRecord(c, MakeParameterRecord(prm, id)) || !saveReply(c)) return 0;
    }
    ParameterRecord pend;
    // Kind 1 closes the parameter list; like the cell end record, no reply is read for it.
    pend.kind = 1;
    if (!sendRecord(c, pend)) return 0;
    // Step 6: the used data sources.
    net::NetPacket used;
    std::string list;
    for (const DataSource& d : t.sources) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "(%d,%d)", id, d.id);
        // Pairs are added only while the text stays within 199 characters, and later sources are
        // dropped: id 5 with sources 1 and 2 gives "(5,1),(5,2)".
        if (list.size() + (list.empty() ? 0 : 1) + std::strlen(buf) > 199) break;
        list += (list.empty() ? "" : ",") + std::string(buf);
    }
    // With no sources the packet still goes out, without a payload, and is still answered.
    if (!list.empty()) used.setPayloadText(list);
    if (!net::SendPacket(c, used) || !saveReply(c)) return 0;
    // Step 7: the sort rules, announced by their count.
    net::NetPacket count;
    // The length field carries the number of sort rules, not a payload size.
    count.length = static_cast<uint32_t>(t.orders.size());
    if (!net::SendPacket(c, count)) return 0;
    for (const SortRule& o : t.orders)
        if (!sendRecord(c, MakeOrderRecord(o)) || !saveReply(c)) return 0;
    // One last reply after all sort rules confirms the whole save; only then is the template
    // marked unmodified.
    if (!saveReply(c)) return 0;
    s.modified = false;
    c.report(net::MsgSuccess, kSave);
    return 1;
}

// Cells are appended, and rows shorter than 33 texts are skipped silently. The header arrives as
// raw bytes right after the round trip's reply.
int LoadLayout(net::Connection& c, int32_t reportId, ReportSettings& s, std::vector<DesignCell>& cells, int ox, int oy) {
    net::NetPacket p(0x26, 0x05);
    p.status = reportId;
    if (!net::RoundTrip(c, p)) return 0;
    if (p.status == -1) {
        c.report(net::MsgError, p.payloadStr());
        return 0;
    }
    ReportHeaderRecord h;
    if (!net::RecvAll(c, &h, sizeof h)) return 0;
    // Forces a terminator so the name is never read past its field.
    h.name[sizeof h.name - 1] = 0;
    ApplyHeader(h, s);
    net::NetPacket q(0x26, 0x06);
    q.status = reportId;
    net::RowVector rows(33);
    if (chainRows(c, q, "接收表格数据", 33, false, rows) != 1) return 0;
    for (auto& [rowId, texts] : rows.rows) {
        DesignCell cell;
        if (CellFromRow(texts, ox, oy, cell)) cells.push_back(std::move(cell));
    }
    return 1;
}

// Each row holds id, name, extraA, description, extraB and dataType, in that order. Rows received
// before a failed chain are still appended, and the chain's result is returned after them.
int FetchParameters(net::Connection& c, int32_t id, const char* kind, const std::string& op,
                    std::vector<Parameter>& out, int32_t dataSourceId) {
    net::NetPacket p(0x26, 0x08);
    p.status = id;
    if (kind) p.setText1(kind);
    net::RowVector rows(6);
    const int r = chainRows(c, p, op, 6, false, rows);
    for (auto& [rowId, t] : rows.rows) {
        Parameter prm;
        prm.id = toInt(t[0]);
        prm.name = t[1];
        prm.extraA = t[2];
        prm.description = t[3];
        prm.extraB = t[4];
        prm.dataType = t[5];
        prm.dataSourceId = dataSourceId;
        out.push_back(std::move(prm));
    }
    return r;
}

// Each row gives column id, name and description; dsId is recorded as the owner.
int FetchColumns(net::Connection& c, int32_t dsId, std::vector<Columns>& out) {
    net::NetPacket p(0x24, 0x0a);
    p.status = dsId;
    net::RowVector rows(3);
    const int r = chainRows(c, p, "获取数据源字段", 3, false, rows);
    for (auto& [rowId, t] : rows.rows) out.push_back({toInt(t[0]), dsId, t[1], t[2]});
    return r;
}

// Appends to the template's vectors without clearing them, so loading into a used template mixes
// old and new entries unless Template::clear ran first. The current origin is used to place cells.
int LoadTemplate(net::Connection& c, int32_t reportId, Template& t) {
    ReportSettings& s = t.settings;
    if (LoadLayout(c, reportId, s, t.cells, s.originX, s.originY) != 1) return 0;
    if (FetchParameters(c, reportId, nullptr, "接收参数数据", t.parameters, 0) != 1) return 0;
    net::NetPacket p(0x26, 0x07);
    p.status = reportId;
    if (!net::RoundTrip(c, p)) return 0;
    if (p.status == -1) {
        c.report(net::MsgError, std::string("接收使用数据源 ") + p.payloadStr());
        return 0;
    }
    // The used sources come inline in this reply; an empty one or one longer than kInlinePayload
    // loads no sources. Each source's columns are fetched before the next row is handled.
    if (p.length > 0 && p.length <= net::kInlinePayload) {
        net::RowVector rows(2);
        net::AppendRows(std::span<const char>(p.payload, p.length), rows, false);
        for (auto& [rowId, texts] : rows.rows) {
            DataSource d{toInt(texts[0]), texts[1], {}};
            t.sources.push_back(d);
            if (FetchColumns(c, d.id, t.columns) != 1) return 0;
        }
    }
    // The parameters come back without their origin. A routine's ("@" in the name) are the
    // server's: they keep -1, so that a new description goes to the server and not into a
    // template that never saves them.
    for (Parameter& prm : t.parameters)
        if (prm.routineParameter()) prm.dataSourceId = -1;
    net::NetPacket o(0x26, 0x0a);
    o.status = reportId;
    net::RowVector rows(5);
    if (chainRows(c, o, "接收排序信息 ", 5, false, rows) != 1) return 0;
    for (auto& [rowId, texts] : rows.rows)
        t.orders.push_back({static_cast<uint8_t>(texts[4] == "1"), toInt(texts[3]), toInt(texts[0]), texts[1], texts[2]});
    // The id is set only after every step succeeds, so a failed load keeps the previous one.
    s.reportId = reportId;
    s.modified = false;
    c.report(net::MsgSuccess, "读取报表");
    return 1;
}

// Returns 1 when rows arrived, 2 when the server answers status 1 or sends no titles, and 0 on
// failure. The titles block follows the reply, and its rows follow in a chain.
int FetchReportData(net::Connection& c, int32_t reportId, const std::string& condition, DataTable& out) {
    const std::string op = "接收报表数据 ";
    net::NetPacket p(0x26, 0x09);
    p.status = reportId;
    if (!net::SendWithText(p, c, condition)) return 0;
    if (!net::RecvPacket(c, p)) return 0;
    if (p.status == 1) return 2;
    if (p.status == -1) {
        c.report(net::MsgError, op + p.payloadStr());
        return 0;
    }
    // An oversized block is not read; the connection is marked lost instead.
    if (p.length > net::kMaxBlock) {
        c.markLost();
        return 0;
    }
    std::string block(p.length, '\0');
    if (!net::RecvAll(c, block.data(), p.length)) return 0;
    out.titles.clear();
    out.rows.clear();
    // A text1 starting with p or P means one comma-separated GBK title text, read up to its first
    // NUL; otherwise the block is split as separate strings.
    if (p.text1[0] == 'p' || p.text1[0] == 'P') {
        std::string all = net::fromGbkLossy(std::string_view(block.c_str()));
        size_t at = 0;
        // An empty piece is kept: "a,,b" gives "a", "", "b", and "a," gives "a" and "".
        while (at <= all.size()) {
            const size_t comma = all.find(',', at);
            out.titles.push_back(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    } else {
        out.titles = net::SplitStrings(std::span<const char>(block.data(), block.size()));
    }
    // The sink takes its column count from the titles, so every row splits into one text per
    // title.
    struct Sink : net::RowSink {
        DataTable& t;
        explicit Sink(DataTable& d) : t(d) {}
        int columnCount() const override { return static_cast<int>(t.titles.size()); }
        void appendRow(int32_t, std::vector<std::string>&& texts) override { t.rows.push_back(std::move(texts)); }
    } sink(out);
    if (out.titles.empty()) return 2;
    const int r = net::ReceiveChain(op, c, p, [&](std::span<const char> b) { net::AppendRows(b, sink, false); });
    return r == 1 ? 1 : 0;
}

// Each picture text is downloaded without its first six characters and replaced by "@PATH_S_" plus
// its index in images, so the third picture becomes "@PATH_S_2". The download result is not
// checked, and whatever bytes it left are stored.
void FetchPictures(net::Connection& c, DataTable& data, std::vector<std::vector<char>>& images) {
    for (auto& row : data.rows)
        for (std::string& text : row) {
            if (!IsPictureName(text)) continue;
            std::vector<char> bytes;
            core::DownloadPhoto(c, text.substr(6), bytes);
            images.push_back(std::move(bytes));
            text = "@PATH_S_" + std::to_string(images.size() - 1);
        }
}

// Rows carry a leading id, used as the entry id, followed by three texts.
int FetchCatalogue(net::Connection& c, std::vector<CatalogueEntry>& out) {
    net::NetPacket p(0x24, 0x07);
    net::RowVector rows(3);
    const int r = chainRows(c, p, "获取数据源", 3, true, rows);
    for (auto& [id, t] : rows.rows) out.push_back({id, t[0], t[1], t[2]});
    return r;
}

int FetchFields(net::Connection& c, int32_t dsId, std::vector<FieldEntry>& out) {
    net::NetPacket p(0x24, 0x08);
    p.status = dsId;
    net::RowVector rows(3);
    const int r = chainRows(c, p, "获取数据源字段", 3, true, rows);
    for (auto& [id, t] : rows.rows) out.push_back({id, t[0], t[1], t[2]});
    return r;
}

// Returns the server's payload text; every failure returns an empty string, which looks the same
// as an empty reply.
std::string CheckDataSource(net::Connection& c, const std::string& name) {
    net::NetPacket p(0x24, 0x0b);
    if (!p.setPayloadText(name)) return {};
    if (!net::RoundTrip(c, p)) return {};
    if (p.status == -1) {
        c.report(net::MsgError, std::string("检测数据源") + p.payloadStr());
        return {};
    }
    return p.payloadStr();
}

// Returns -1 when the pair does not fit or the exchange fails, the same value as a server error;
// otherwise the server status. Statuses -2 to -4 are shown as tips, and other negative statuses
// are not reported.
int RegisterDataSource(net::Connection& c, const std::string& name, const std::string& description) {
    const std::string op = "添加数据源 ";
    net::NetPacket p(0x24, 0x0c);
    if (!setPayloadPair(p, name, description)) return -1;
    if (!net::RoundTrip(c, p)) return -1;
    switch (p.status) {
    case -1: c.report(net::MsgError, op + p.payloadStr()); break;
    case -2: c.report(net::MsgTip, op + "重复添加"); break;
    case -3: c.report(net::MsgTip, op + "数据源类型仅支持表、存储过程、视图"); break;
    case -4: c.report(net::MsgTip, op + "不允许添加带返回参数的存储过程为数据源"); break;
    default:
        if (p.status >= 0) c.report(net::MsgSuccess, op);
    }
    return p.status;
}

int ChangeDataSourceDescription(net::Connection& c, const std::string& name, const std::string& description) {
    net::NetPacket p(0x24, 0x0d);
    if (!setPayloadPair(p, name, description)) return -1;
    if (!net::RoundTrip(c, p)) return -1;
    // Status -1 is an error and other negatives are tips, each showing the server's text.
    if (p.status < 0)
        c.report(p.status == -1 ? net::MsgError : net::MsgTip, p.payloadStr());
    else
        c.report(net::MsgSuccess, "修改成功");
    return p.status;
}

int DeleteDataSource(net::Connection& c, const std::string& name) {
    net::NetPacket p(0x24, 0x0e);
    if (!p.setPayloadText(name)) return -1;
    return single(c, p, "删除数据源 ");
}

int ChangeFieldDescription(net::Connection& c, int32_t fieldId, const std::string& description) {
    net::NetPacket p(0x24, 0x0f);
    p.status = fieldId;
    if (!p.setPayloadText(description)) return -1;
    return single(c, p, "修改字段描述 ");
}

int ChangeParameterDescription(net::Connection& c, int32_t parameterId, const std::string& shortText,
                               const std::string& description) {
    net::NetPacket p(0x24, 0x12);
    p.status = parameterId;
    // The short text is cut to fit text1 with its NUL.
    PutText(p.text1, sizeof p.text1, shortText);
    if (!p.setPayloadText(description)) return -1;
    return single(c, p, "修改参数描述 ");
}

bool IsRoutineType(const std::string& t) {
    return t.find("过程") != std::string::npos || t.find("函数") != std::string::npos;
}
bool IsProcedureType(const std::string& t) { return t.find("过程") != std::string::npos; }

// "F" only when the text contains "函数" with no "过程" after it; text with neither word gives "P".
const char* RoutineKind(const std::string& t) {
    const size_t f = t.find("函数"), pr = t.find("过程");
    if (f == std::string::npos || (pr != std::string::npos && pr > f)) return "P";
    return "F";
}

int FetchReportList(net::Connection& c, std::vector<ReportRow>& out) {
    net::NetPacket p(0x25, 0x05);
    net::RowVector rows(7);
    const int r = chainRows(c, p, "获取报表信息 ", 7, true, rows);
    // Each report row is its id followed by seven texts.
    for (auto& [id, t] : rows.rows) out.push_back({id, t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
    return r;
}

int DeleteReport(net::Connection& c, int32_t id) {
    net::NetPacket p(0x25, 0x02);
    p.status = id;
    return single(c, p, "删除报表 ");
}

int RenameReport(net::Connection& c, int32_t id, const std::string& name) {
    net::NetPacket p(0x25, 0x06);
    p.status = id;
    if (!p.setPayloadText(name)) {
        c.report(net::MsgTip, "修改报表名 报表名超长");
        return -2;
    }
    return single(c, p, "修改报表名 ");
}

int SetReportVersion(net::Connection& c, int32_t id, bool release) {
    // The release flag picks the sub-code as well as the message.
    net::NetPacket p(0x25, release ? 0x08 : 0x07);
    p.status = id;
    return single(c, p, release ? "设置报表为正式版 " : "设置报表为测试版 ");
}

int LinkReportModule(net::Connection& c, int32_t id, int moduleId) {
    net::NetPacket p(0x25, 0x09);
    p.status = id;
    // The module id is narrowed to 16 bits.
    p.selector = static_cast<uint16_t>(moduleId);
    return single(c, p, "报表关联模块 ");
}

// Each reply block is read up to its first NUL and converted lossily; text is cleared first, so a
// failure leaves only the blocks received.
int FetchObjectText(net::Connection& c, const std::string& name, std::string& text) {
    net::NetPacket p(0x23, 0x04);
    if (!p.setPayloadText(name)) return 0;
    text.clear();
    return net::ExchangeRequest("", c, p, [&](std::span<const char> b) {
        text += net::fromGbkLossy(std::string_view(b.data(), strnlen(b.data(), b.size())));
    });
}

int RunSqlText(net::Connection& c, const std::string& text) {
    net::NetPacket p(0x23, 0x06);
    // -1 when sending or receiving fails; otherwise the server status is reported and returned.
    if (!net::SendWithText(p, c, text) || !net::RecvPacket(c, p)) return -1;
    net::ReportReplyStatus(c, p, "执行sql脚本", true);
    return p.status;
}

int FetchEditableObjects(net::Connection& c, std::vector<std::pair<std::string, std::string>>& out) {
    net::NetPacket p(0x23, 0x07);
    net::RowVector rows(2);
    const int r = chainRows(c, p, "", 2, false, rows);
    for (auto& [id, t] : rows.rows) out.emplace_back(t[0], t[1]);
    return r;
}

int FetchObjectNames(net::Connection& c, std::vector<std::string>& out) {
    net::NetPacket p(0x23, 0x08);
    net::RowVector rows(1);
    // Each row is a single object name.
    const int r = chainRows(c, p, "加载数据库基础数据", 1, false, rows);
    for (auto& [id, t] : rows.rows) out.push_back(t[0]);
    return r;
}

} // namespace report
