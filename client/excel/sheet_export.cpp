/*
 * Writes rows into a workbook, then saves it or opens it. ExportRows writes a RowTable under its
 * titles, and ExportViewQuery first gathers every page of a view's query into such a table.
 * ExportTemplate asks the server for a template's head, then writes each row as it arrives. The
 * remaining functions fetch, save, rename and change templates and their field lists over the same
 * connection, each returning the request's status. Every export runs openBook, writeHead and
 * finish in that order.
 */
#include "client/excel/sheet_export.h"

#include <cstring>

#include "client/core/context.h"
#include "client/core/row_table.h"
#include "client/excel/workbook.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {
namespace {

// Longest template name in GBK bytes: 19 Chinese characters (38 bytes) pass, 20 (40 bytes) do not.
constexpr size_t kTemplateNameBytes = 39;

// A new workbook set up the way every export starts.
bool openBook(ClientContext& ctx, Workbook& x, const std::string& sheet) {
    x.SetFilePath("");
    x.SetSheetName(sheet);
    if (!x.InitExce()) {
        ctx.OutputMessage(net::MsgError, "初始化Execl" + x.errorText());
        return false;
    }
    // "@" is the spreadsheet text number format.
    x.SetNumberFormatLocal("@");
    x.SetFont("宋体", 1, 10);
    x.SetRowHigth(16);
    return true;
}

bool writeHead(Workbook& x, const std::string& titles, const std::string& widths, const ExportOptions& opt) {
    // Only grouped heads take the colour option.
    return opt.grouped ? x.Exporthead(titles, widths, ',', opt.colour) : x.Exporthead(titles, widths, false, ',');
}

bool finish(ClientContext& ctx, Workbook& x, const ExportOptions& opt, std::string& saved) {
    const bool ok = opt.show ? x.Show(1) : x.SaveAs("");
    saved = x.savedPath();
    // Success rests on the saved path, not on ok: an empty path is an error whatever ok says.
    if (saved.empty()) {
        ctx.OutputMessage(net::MsgError, "保存Execl " + x.errorText());
        return false;
    }
    // Written but not opened (no spreadsheet program on this desktop): the file is still there.
    if (!ok) ctx.OutputMessage(net::MsgTip, "已保存为 " + Workbook::shownName(saved) + ", 但无法用桌面程序打开");
    else ctx.OutputMessage(net::MsgSuccess, "导出Execl " + Workbook::shownName(saved));
    return true;
}

} // namespace

bool ExportViewQuery(ClientContext& ctx, uint16_t viewType, const std::string& condition, const RowTable& columns,
                     const std::string& sheetName, const std::string& widths, const ExportOptions& opt,
                     std::string* savedPath, const ExportProgress& progress) {
    // The columns are copied with their data words, so ExportRows still sees which columns hold
    // numbers.
    RowTable all;
    for (int c = 0; c < columns.columnCount(); ++c) {
        const ListColumn& col = columns.column(c);
        all.InsertColumn(c, col.title, col.align, col.width);
        all.column(c).data = col.data;
    }
    // Page by page, as the view asks for them, with the view's own filter.
    for (int page = 1, pages = 1; page <= pages; ++page) {
        net::NetPacket p(0x10, 0x02);
        p.selector = viewType;
        p.setText1(std::to_string(page));
        if (!net::SendWithText(p, ctx.conn, condition)) return false;
        // Each received row is appended to all. A chain result other than 1, or a summary that
        // can't be read, ends the export with nothing written.
        if (net::ReceiveChain("获取报表数据 ", ctx.conn, p, [&](std::span<const char> pl) { net::AppendRows(pl, all, true); }) !=
            1)
            return false;
        net::QuerySummary s;
        if (!net::ReadQuerySummary(ctx.conn, s, "")) return false;
        pages = net::ParseRowId(s.pages);
        // progress gets the number of rows gathered so far; false cancels with a tip and no file.
        if (progress && !progress(all.rowCount())) {
            ctx.OutputMessage(net::MsgTip, "导出已取消");
            return false;
        }
    }
    return ExportRows(ctx, all, sheetName, widths, opt, savedPath);
}

std::string CheckTemplateName(const std::string& name) {
    // Returns the reason a name is refused, or an empty string when it is accepted.
    if (name.empty()) return "模板名长度不能为空";
    if (net::gbkLength(name) > kTemplateNameBytes) return "模板名超长";
    return {};
}

bool ExportRows(ClientContext& ctx, const RowTable& rows, const std::string& sheetName, const std::string& widths,
                const ExportOptions& opt, std::string* savedPath) {
    // Fails with a tip when there are no rows or when the table yields no titles.
    if (rows.rowCount() == 0) {
        ctx.OutputMessage(net::MsgTip, "没有可导出数据");
        return false;
    }
    int count = 0;
    const std::string titles = rows.GetTitles(&count);
    if (count == 0) {
        ctx.OutputMessage(net::MsgTip, "获取表头信息失败");
        return false;
    }
    Workbook x("", 0);
    if (!openBook(ctx, x, sheetName)) return false;
    if (!writeHead(x, titles, widths, opt)) {
        ctx.OutputMessage(net::MsgError, "导出表头" + x.errorText());
        return false;
    }
    // Data rows start just below the head, so a two-row head puts the first data row in sheet row
    // 3. Cell columns are 1-based.
    const int first = x.GetRowsCount() + 1;
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < count; ++c) {
            const std::string t = rows.text(r, c);
            // The views show a blank for a missing value; the sheet leaves the cell empty.
            if (t.empty() || t == " ") continue;
            // Numbers of number columns and calendar dates are written as such, so the sheet
            // can sum and sort them; everything else (job numbers, ID cards) stays text.
            const uint16_t row = uint16_t(first + r), col = uint16_t(c + 1);
            // A number column's text that SetItemNumber refuses still tries the date, then plain
            // text. The first failed text write stops the whole export.
            if ((rows.column(c).data >> 16) == 1 && x.SetItemNumber(row, col, t)) continue;
            if (x.SetItemDate(row, col, t)) continue;
            if (!x.SetItemVal(row, col, t)) {
                ctx.OutputMessage(net::MsgError, "导出数据" + x.errorText());
                return false;
            }
        }
    std::string saved;
    if (!finish(ctx, x, opt, saved)) return false;
    if (savedPath) *savedPath = saved;
    return true;
}

TemplateExportResult ExportTemplate(ClientContext& ctx, uint16_t viewType, int32_t templateId,
                                    const std::string& templateName, const std::string& condition,
                                    const ExportOptions& opt, const ExportProgress& progress) {
    TemplateExportResult res;
    net::NetPacket h(0x20, 0x0A);
    h.selector = viewType;
    h.status = templateId;
    std::string head;
    if (!net::SendPacket(ctx.conn, h) || !net::RecvPacket(ctx.conn, h)) return res;
    // A status of -1 carries the server's reason. An empty head returns with no message.
    if (h.status == -1) {
        ctx.OutputMessage(net::MsgError, "获取模板表头信息 " + h.payloadStr());
        return res;
    }
    if (h.length == 0) return res;
    // A length above kMaxBlock marks the connection lost instead of reading it. A head longer than
    // the packet's inline part follows on the connection and is read separately.
    if (h.length > net::kMaxBlock) {
        ctx.conn.markLost();
        return res;
    }
    if (h.length > net::kInlinePayload) {
        head.resize(h.length);
        if (!net::RecvAll(ctx.conn, head.data(), h.length)) return res;
    } else {
        head.assign(h.payload, h.length);
    }
    // Titles come first, then widths; either one missing is taken as empty.
    auto texts = net::SplitStrings({head.data(), head.size()});
    const std::string titles = texts.size() > 0 ? texts[0] : "";
    const std::string widths = texts.size() > 1 ? texts[1] : "";

    Workbook x("", 0);
    if (!openBook(ctx, x, templateName)) return res;
    if (!writeHead(x, titles, widths, opt)) {
        ctx.OutputMessage(net::MsgError, "导出模板表头" + x.errorText());
        return res;
    }
    net::NetPacket p(0x20, 0x0B);
    p.selector = viewType;
    p.status = templateId;
    if (!net::SendWithText(p, ctx.conn, condition)) return res;
    bool writing = true;
    int row = x.GetRowsCount();
    // Each payload is one sheet row of NUL-terminated GBK texts, one per column starting from 1,
    // and an empty text ends the row. After a write error or a cancel, writing stays false and
    // later payloads are skipped, but the chain is still received to its end.
    int chain = net::ReceiveChain("", ctx.conn, p, [&](std::span<const char> payload) {
        if (!writing) return;
        ++row;
        uint16_t col = 1;
        size_t at = 0;
        while (at < payload.size() && writing) {
            size_t n = strnlen(payload.data() + at, payload.size() - at);
            if (n == 0) break;
            auto text = net::fromGbkLossy(std::string_view(payload.data() + at, n));
            // A lone blank stands for an empty cell, since an empty text would end the row.
            if (text != " " && !x.SetItemVal(uint16_t(row), col, text)) {
                ctx.OutputMessage(net::MsgError, "写入数据到execl" + x.errorText());
                writing = false;
            }
            ++col;
            at += n + 1;
        }
        // rows counts only the rows written while writing held.
        if (writing) ++res.rows;
        if (writing && progress && !progress(res.rows)) {
            writing = false;
            res.cancelled = true;
        }
    });
    // Chain results 0 and -1 return without saving, with written left false.
    if (chain == 0) return res;
    if (chain == -1) return res;
    if (res.cancelled) {
        // Half a template's rows would pass for the whole; nothing is saved.
        ctx.OutputMessage(net::MsgTip, "导出已取消, 已写入 " + std::to_string(res.rows) + " 行, 未保存");
        return res;
    }
    // res.savedPath gets the path finish reports; written is set only when finish succeeds.
    if (!finish(ctx, x, opt, res.savedPath)) return res;
    res.written = true;
    return res;
}

int FetchExportFields(ClientContext& ctx, uint16_t viewType, RowTable& into) {
    net::NetPacket p(0x20, 0x05);
    p.selector = viewType;
    // The fields arrive as rows appended to into, and ExchangeRequest's status is returned.
    return net::ExchangeRequest("获取可扩展字段", ctx.conn, p,
                                [&](std::span<const char> payload) { net::AppendRows(payload, into, true); });
}

namespace {
// Collects template rows as name and id pairs: the first column's text, and the second column
// parsed as a row id.
struct PairSink : net::RowSink {
    std::vector<std::pair<std::string, int32_t>>& out;
    explicit PairSink(std::vector<std::pair<std::string, int32_t>>& o) : out(o) {}
    int columnCount() const override { return 2; }
    void appendRow(int32_t, std::vector<std::string>&& t) override { out.emplace_back(t[0], net::ParseRowId(t[1])); }
};
} // namespace

int FetchExportTemplates(ClientContext& ctx, uint16_t viewType, std::vector<std::pair<std::string, int32_t>>& out) {
    out.clear();
    PairSink sink(out);
    net::NetPacket p(0x20, 0x06);
    p.selector = viewType;
    return net::ExchangeRequest("获取可保存模板", ctx.conn, p,
                                [&](std::span<const char> payload) { net::AppendRows(payload, sink, false); });
}

int FetchTemplateFieldIds(ClientContext& ctx, int32_t templateId, std::string& ids) {
    ids.clear();
    net::NetPacket p(0x20, 0x09);
    p.status = templateId;
    return net::ExchangeRequest("获取模板字段", ctx.conn, p, [&](std::span<const char> payload) {
        // Each payload adds its first NUL-terminated string. Empty ones are skipped and the rest
        // joined with commas, so payloads "3" and "7" give "3,7".
        std::string piece(payload.data(), strnlen(payload.data(), payload.size()));
        if (piece.empty()) return;
        if (!ids.empty()) ids += ',';
        ids += piece;
    });
}

int SaveExportTemplate(ClientContext& ctx, uint16_t viewType, const std::string& name, const std::string& ids) {
    net::NetPacket p(0x20, 0x01);
    p.selector = viewType;
    // The name goes in the packet's payload. The ids follow as a separate NUL-terminated block,
    // whose size is the packet length.
    p.setPayloadText(name);
    std::string block = ids;
    block.push_back('\0');
    p.length = static_cast<uint32_t>(block.size());
    if (!net::SendPacket(ctx.conn, p) || !net::SendAll(ctx.conn, block.data(), long(block.size())) ||
        !net::RecvPacket(ctx.conn, p))
        return -1;
    // Status -1 is an error with the server's reason, -2 a duplicate name, and anything else a
    // success. The status is returned, and -1 is also returned when sending or receiving fails.
    if (p.status == -1) ctx.OutputMessage(net::MsgError, "保存模板 " + p.payloadStr());
    else if (p.status == -2) ctx.OutputMessage(net::MsgTip, "保存模板(模板名重复)");
    else ctx.OutputMessage(net::MsgSuccess, "保存模板");
    return p.status;
}

int RenameExportTemplate(ClientContext& ctx, uint16_t viewType, int32_t templateId, const std::string& name) {
    net::NetPacket p(0x20, 0x07);
    p.selector = viewType;
    p.status = templateId;
    p.setPayloadText(name);
    // -1 when the round trip fails; otherwise the server's status, where -1 means the rename
    // failed.
    if (!net::RoundTrip(ctx.conn, p)) return -1;
    if (p.status == -1) ctx.OutputMessage(net::MsgError, "修改模板名" + p.payloadStr());
    else ctx.OutputMessage(net::MsgSuccess, "修改模板名");
    return p.status;
}

int ChangeExportTemplate(ClientContext& ctx, int32_t templateId, const std::string& ids) {
    net::NetPacket p(0x20, 0x08);
    p.status = templateId;
    // The new field ids go as the request's text; -1 on a failed send or receive.
    if (!net::SendWithText(p, ctx.conn, ids) || !net::RecvPacket(ctx.conn, p)) return -1;
    if (p.status == -1) ctx.OutputMessage(net::MsgError, "修改模板 " + p.payloadStr());
    else ctx.OutputMessage(net::MsgSuccess, "修改模板");
    return p.status;
}

} // namespace core
