/*
 * Converts a report template between its in-memory form and the fixed-size records sent to the
 * server and stored in ".rep" files. In memory, cell rectangles are relative to the canvas and
 * texts are UTF-8 strings. The outgoing converters subtract the canvas origin and write texts as
 * cut GBK, and the readers add the origin back and decode. The ".rep" byte layout is a 4-byte cell
 * count, one header record, then that many cell records, with file naming and opening wrapped
 * around it. Paper codes are also turned into page sizes in millimetres and pixels, and the
 * 33-text cell rows of the template load reply are parsed.
 */
#include "client/core/report_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <unistd.h>

#include "net/gbk.h"

namespace report {

namespace {

// An empty or all-whitespace input gives an empty string; otherwise the span from the first to the
// last non-whitespace character is kept, so "  ab \n" gives "ab".
std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Without an end pointer, text with no leading number gives 0 and "12x" gives 12; values outside
// 32 bits are narrowed by the cast, not clamped.
int32_t toInt(const std::string& s) { return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10)); }
uint32_t toUint(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10)); }

} // namespace

// Orders each pair of edges, so {50, 40, 10, 20} becomes {10, 20, 50, 40}.
Rect Rect::normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// bSelected takes part, so two cells that differ only in selection compare unequal.
bool DesignCell::operator==(const DesignCell& o) const {
    return bMergeSame == o.bMergeSame && bBorderLeft == o.bBorderLeft && bBorderTop == o.bBorderTop &&
           bBorderRight == o.bBorderRight && bBorderBottom == o.bBorderBottom && bSelected == o.bSelected &&
           nSubtotalFunc == o.nSubtotalFunc && nPageStatFunc == o.nPageStatFunc && nTotalFunc == o.nTotalFunc &&
           nAlign == o.nAlign && nCellNo == o.nCellNo && nDataSourceId == o.nDataSourceId && crText == o.crText &&
           crBack == o.crBack && rcCell == o.rcCell && strText == o.strText && strField == o.strField &&
           lfFont == o.lfFont;
}

// Entry 0 is a zero placeholder and is never returned: any code outside 1..8, custom paper 0
// included, falls back to entry 4 (210 x 297).
PaperSize PaperOf(int paper) {
    static const PaperSize sizes[] = {{0, 0},     {594, 841}, {420, 594}, {297, 420}, {210, 297},
                                      {148, 210}, {105, 148}, {74, 105},  {52, 74}};
    if (paper < 1 || paper > 8) return sizes[4];
    return sizes[paper];
}

void ReportSettings::applyPaper() {
    // The custom size is taken exactly as typed, with no orientation swap, so PaperOf never sees
    // code 0 from here.
    if (paper == PaperCustom) {
        pageWidthMm = customWidth;
        pageHeightMm = customHeight;
        return;
    }
    const PaperSize p = PaperOf(paper);
    // Landscape swaps the sides, so A4 landscape gives 297 x 210.
    pageWidthMm = landscape ? p.height : p.width;
    pageHeightMm = landscape ? p.width : p.height;
}

PageExtent PagePixels(const ReportSettings& s, int dpiX, int dpiY) {
    // Millimetres to pixels at 25.4 mm per inch, truncated: 210 mm at 96 dpi is 20160 / 25.4 =
    // 793.7, giving 793.
    return {static_cast<int>(s.pageWidthMm * dpiX / 25.4), static_cast<int>(s.pageHeightMm * dpiY / 25.4)};
}

// The paper, origin and modified fields keep their values; reportId -1 makes the next SaveTemplate
// adopt the id the server returns.
void Template::clear() {
    cells.clear();
    sources.clear();
    columns.clear();
    parameters.clear();
    orders.clear();
    settings.reportId = -1;
    settings.reportName.clear();
}

void PutText(char* field, size_t size, std::string_view utf8) { net::putCut(field, size, utf8); }

std::string GetText(const char* field, size_t size) { return net::fieldText(field, size); }

ReportHeaderRecord MakeHeader(const ReportSettings& s) {
    ReportHeaderRecord h;
    h.landscape = s.landscape ? 1 : 0;
    h.autoHeight = s.autoHeight ? 1 : 0;
    h.headerDisplay = s.headerDisplay;
    h.footerDisplay = s.footerDisplay;
    h.paper = s.paper;
    h.widthMm = s.pageWidthMm;
    h.heightMm = s.pageHeightMm;
    h.originX = s.originX;
    h.originY = s.originY;
    h.headerLine = s.headerLine;
    h.footerLine = s.footerLine;
    h.mode = s.mode;
    // The name is trimmed first, so surrounding whitespace never reaches the record.
    PutText(h.name, 41, trimmed(s.reportName)); // at most 40 bytes of name
    return h;
}

void ApplyHeader(const ReportHeaderRecord& h, ReportSettings& s) {
    s.landscape = h.landscape ? 1 : 0;
    s.autoHeight = h.autoHeight ? 1 : 0;
    s.headerDisplay = h.headerDisplay;
    s.footerDisplay = h.footerDisplay;
    s.paper = h.paper;
    s.pageWidthMm = h.widthMm;
    s.pageHeightMm = h.heightMm;
    // Only custom paper refreshes the typed custom size, so a template on standard paper keeps the
    // custom size the user typed earlier.
    if (s.paper == PaperCustom) {
        s.customWidth = h.widthMm;
        s.customHeight = h.heightMm;
    }
    s.headerLine = h.headerLine;
    s.footerLine = h.footerLine;
    s.mode = h.mode;
    // The read is bounded by the field size, and the name is trimmed like on the way out.
    s.reportName = trimmed(GetText(h.name, sizeof h.name));
}

// Cell coordinates come from files and peers: one at the edge of the range, moved by the canvas
// origin, stays at the edge instead of wrapping to the other side.
static int32_t shifted(int64_t v, int64_t by) {
    // Worked case: v = INT32_MAX - 10 and by = 100 give INT32_MAX rather than a large negative
    // value.
    return static_cast<int32_t>(std::clamp<int64_t>(v + by, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Canvas to page: a left edge of 150 with originX 100 is stored as 50. bSelected is not carried,
// and kind and reportId are left for WriteRepBytes and SaveTemplate to set.
CellRecord MakeCellRecord(const DesignCell& c, int ox, int oy) {
    CellRecord r;
    r.mergeSame = c.bMergeSame;
    r.borderLeft = c.bBorderLeft;
    r.borderTop = c.bBorderTop;
    r.borderRight = c.bBorderRight;
    r.borderBottom = c.bBorderBottom;
    r.cellNo = c.nCellNo;
    r.subtotal = c.nSubtotalFunc;
    r.pageStat = c.nPageStatFunc;
    r.total = c.nTotalFunc;
    r.align = c.nAlign;
    r.dataSource = c.nDataSourceId;
    r.crText = c.crText;
    r.crBack = c.crBack;
    r.left = shifted(c.rcCell.left, -int64_t{ox});
    r.top = shifted(c.rcCell.top, -int64_t{oy});
    r.right = shifted(c.rcCell.right, -int64_t{ox});
    r.bottom = shifted(c.rcCell.bottom, -int64_t{oy});
    r.font = c.lfFont;
    PutText(r.text, sizeof r.text, c.strText);
    PutText(r.field, sizeof r.field, c.strField);
    return r;
}

// Page to canvas, the reverse of MakeCellRecord: 50 with originX 100 becomes 150. Loaded cells
// start unselected even though a new DesignCell defaults to selected.
DesignCell CellFromRecord(const CellRecord& r, int ox, int oy) {
    DesignCell c;
    c.bMergeSame = r.mergeSame;
    c.bBorderLeft = r.borderLeft;
    c.bBorderTop = r.borderTop;
    c.bBorderRight = r.borderRight;
    c.bBorderBottom = r.borderBottom;
    c.bSelected = 0;
    c.nCellNo = r.cellNo;
    c.nSubtotalFunc = r.subtotal;
    c.nPageStatFunc = r.pageStat;
    c.nTotalFunc = r.total;
    c.nAlign = r.align;
    c.nDataSourceId = r.dataSource;
    c.crText = r.crText;
    c.crBack = r.crBack;
    c.rcCell = {shifted(r.left, ox), shifted(r.top, oy), shifted(r.right, ox), shifted(r.bottom, oy)};
    c.lfFont = r.font;
    // A face without its NUL would be read past: end it inside the block.
    c.lfFont.faceName[sizeof c.lfFont.faceName - 1] = 0;
    c.strText = GetText(r.text, sizeof r.text);
    c.strField = GetText(r.field, sizeof r.field);
    return c;
}

// Kind 0 marks a parameter entry; SaveTemplate closes the list with a record of kind 1.
ParameterRecord MakeParameterRecord(const Parameter& p, int32_t reportId) {
    ParameterRecord r;
    r.kind = 0;
    r.reportId = reportId;
    r.id = p.id;
    r.dataSourceId = p.dataSourceId;
    PutText(r.dataType, sizeof r.dataType, p.dataType);
    PutText(r.name, sizeof r.name, p.name);
    PutText(r.description, sizeof r.description, p.description);
    PutText(r.extraA, sizeof r.extraA, p.extraA);
    return r; // extra text B is not saved
}

Parameter ParameterFromRecord(const ParameterRecord& r) {
    Parameter p;
    p.id = r.id;
    p.dataSourceId = r.dataSourceId;
    p.dataType = GetText(r.dataType, sizeof r.dataType);
    p.name = GetText(r.name, sizeof r.name);
    p.description = GetText(r.description, sizeof r.description);
    p.extraA = GetText(r.extraA, sizeof r.extraA);
    p.extraB = GetText(r.extraB, sizeof r.extraB);
    return p;
}

// Any nonzero descending flag is stored as direction 1.
OrderRecord MakeOrderRecord(const SortRule& o) {
    OrderRecord r;
    r.direction = o.descending ? 1 : 0;
    r.dataSourceId = o.dataSourceId;
    r.fieldId = o.fieldId;
    PutText(r.name, sizeof r.name, o.name);
    PutText(r.description, sizeof r.description, o.description);
    return r;
}

SortRule OrderFromRecord(const OrderRecord& r) {
    SortRule o;
    o.descending = r.direction ? 1 : 0;
    o.dataSourceId = r.dataSourceId;
    o.fieldId = r.fieldId;
    o.name = GetText(r.name, sizeof r.name);
    o.description = GetText(r.description, sizeof r.description);
    return o;
}

// The row is checked before c is touched, so a short row leaves c unchanged. Otherwise c is reset
// to defaults and filled by fixed position: flags, functions, colours, rectangle, text, source,
// field, font, then the cell number at index 32.
bool CellFromRow(const std::vector<std::string>& t, int ox, int oy, DesignCell& c) {
    if (t.size() < 33) return false;
    // Only the exact text "1" sets a flag; "2" or " 1" give 0.
    auto flag = [](const std::string& s) -> uint8_t { return s == "1" ? 1 : 0; };
    c = DesignCell();
    c.bMergeSame = flag(t[0]);
    c.bBorderLeft = flag(t[1]);
    c.bBorderTop = flag(t[2]);
    c.bBorderRight = flag(t[3]);
    c.bBorderBottom = flag(t[4]);
    c.nSubtotalFunc = toInt(t[5]);
    c.nPageStatFunc = toInt(t[6]);
    c.nTotalFunc = toInt(t[7]);
    c.nAlign = toInt(t[8]);
    c.crText = toUint(t[9]);
    c.crBack = toUint(t[10]);
    // Shifted by the origin like CellFromRecord, with the same clamping at the 32-bit edges.
    c.rcCell = {shifted(toInt(t[11]), ox), shifted(toInt(t[12]), oy), shifted(toInt(t[13]), ox),
                shifted(toInt(t[14]), oy)};
    c.strText = trimmed(t[15]);
    c.nDataSourceId = toInt(t[16]);
    c.strField = trimmed(t[17]);
    LogFont& f = c.lfFont;
    f.height = toInt(t[18]);
    f.width = toInt(t[19]);
    f.escapement = toInt(t[20]);
    f.orientation = toInt(t[21]);
    f.weight = toInt(t[22]);
    // The font bytes are truncated by the cast, so a text of 300 becomes 44.
    f.italic = static_cast<uint8_t>(toInt(t[23]));
    f.underline = static_cast<uint8_t>(toInt(t[24]));
    f.strikeOut = static_cast<uint8_t>(toInt(t[25]));
    f.charSet = static_cast<uint8_t>(toInt(t[26]));
    f.outPrecision = static_cast<uint8_t>(toInt(t[27]));
    f.clipPrecision = static_cast<uint8_t>(toInt(t[28]));
    f.quality = static_cast<uint8_t>(toInt(t[29]));
    f.pitchAndFamily = static_cast<uint8_t>(toInt(t[30]));
    // The face text is passed untrimmed, unlike the cell text and field.
    f.setFace(t[31]);
    c.nCellNo = toInt(t[32]);
    c.bSelected = 0;
    return true;
}

// With a zero origin the rectangle goes out exactly as held in memory, unlike the save path, which
// subtracts the origin.
std::vector<std::string> CellToRow(const DesignCell& c) { return net::cellRow(MakeCellRecord(c, 0, 0)); }

// Bindings are dropped from each copy (source -1, field empty), so a file carries only layout.
// Every record gets kind 0 and report id 0.
std::string WriteRepBytes(const ReportSettings& s, const std::vector<DesignCell>& cells) {
    std::string out;
    const uint32_t count = static_cast<uint32_t>(cells.size());
    // The count is the raw four bytes of a uint32_t, so it is in host byte order, like the records
    // after it.
    out.append(reinterpret_cast<const char*>(&count), 4);
    const ReportHeaderRecord h = MakeHeader(s);
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    for (const DesignCell& c : cells) {
        DesignCell unbound = c;
        unbound.nDataSourceId = -1;
        unbound.strField.clear();
        CellRecord r = MakeCellRecord(unbound, s.originX, s.originY);
        r.kind = 0;
        r.reportId = 0;
        out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return out;
}

// Cells are appended without clearing the vector, and the count comes from the file unchecked, so
// each record is tested against the bytes left before it is copied.
RepRead ReadRepBytes(std::string_view bytes, ReportSettings& s, std::vector<DesignCell>& cells) {
    uint32_t count = 0;
    if (bytes.size() < 4 + sizeof(ReportHeaderRecord)) return RepRead::shortFile;
    std::memcpy(&count, bytes.data(), 4);
    ReportHeaderRecord h;
    std::memcpy(&h, bytes.data() + 4, sizeof h);
    // Forces a terminator so the name is never read past its field.
    h.name[sizeof h.name - 1] = 0;
    ApplyHeader(h, s);
    size_t at = 4 + sizeof h;
    for (uint32_t i = 0; i < count; ++i) {
        // at only advances after this check passes, so it never exceeds bytes.size() and the
        // subtraction cannot wrap.
        if (bytes.size() - at < sizeof(CellRecord)) return RepRead::shortFile;
        CellRecord r;
        std::memcpy(static_cast<void*>(&r), bytes.data() + at, sizeof r);
        at += sizeof r;
        // ApplyHeader leaves the origin alone, so cells are shifted by the reader's own originX
        // and originY.
        cells.push_back(CellFromRecord(r, s.originX, s.originY));
    }
    return RepRead::ok;
}

// A dot before the last slash belongs to a directory: "dir.v2/report" becomes "dir.v2/report.rep",
// "a.REP" stays as it is, "a.txt" becomes "a.rep" and "a." becomes "a.rep".
std::string RepFileName(const std::string& chosen) {
    const size_t slash = chosen.find_last_of('/');
    const size_t dot = chosen.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return chosen + ".rep";
    std::string ext = chosen.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "rep") return chosen;
    return chosen.substr(0, dot + 1) + "rep";
}

bool WriteRepFile(const std::string& path, const ReportSettings& s, const std::vector<DesignCell>& cells) {
    const std::string bytes = WriteRepBytes(s, cells);
    // "r+b" opens an existing file without truncating it; "wb" creates the file when it is
    // missing.
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // True only when every byte was written and fclose succeeded, since fclose also flushes
    // buffered data.
    return std::fclose(f) == 0 && ok;
}

int ReadRepFile(const std::string& path, ReportSettings& s, std::vector<DesignCell>& cells) {
    // The access check makes a missing or unreadable file return 0, apart from later failures,
    // which return -1.
    if (::access(path.c_str(), R_OK) != 0) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() counts as an error; reaching the end of the stream is the normal stop.
    if (in.bad()) return -1;
    return ReadRepBytes(bytes, s, cells) == RepRead::ok ? 1 : -1;
}

// Searches upward from 1, so zero, negative and default -1 numbers never matter: {1, 2, 4} gives 3
// and {-1, -1} gives 1.
int32_t NextCellNo(const std::vector<DesignCell>& cells) {
    std::set<int32_t> used;
    for (const DesignCell& c : cells) used.insert(c.nCellNo);
    int32_t n = 1;
    while (used.count(n)) ++n;
    return n;
}

} // namespace report
