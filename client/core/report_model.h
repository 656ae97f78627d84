#pragma once
// A report template: free cells on one page plus the page settings, the records that carry it to
// the server and the ".rep" file. Fonts and colours stay in the byte forms the records and files
// use (a 60-byte LOGFONTA-like block, 0x00BBGGRR); windows convert them when they draw.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/report.h"

namespace report {

using net::LogFont;
using net::ReportHeaderRecord;
using net::CellRecord;
using net::ParameterRecord;
using net::OrderRecord;

using ColorRef = uint32_t; // 0x00BBGGRR
constexpr ColorRef Rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
constexpr int RedOf(ColorRef c) { return c & 0xff; }
constexpr int GreenOf(ColorRef c) { return (c >> 8) & 0xff; }
constexpr int BlueOf(ColorRef c) { return (c >> 16) & 0xff; }



struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Overlapping or touching.
    bool meets(const Rect& o) const { return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom; }
    Rect moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect normalized() const;
    bool operator==(const Rect& o) const = default;
};

enum StatFunction { StatNone = 0, StatSum = 1, StatCount = 2, StatAverage = 3, StatMin = 4, StatMax = 5 };

struct DesignCell {
    uint8_t bMergeSame = 0;
    uint8_t bBorderLeft = 1, bBorderTop = 1, bBorderRight = 1, bBorderBottom = 1;
    uint8_t bSelected = 1;
    int32_t nSubtotalFunc = 0, nPageStatFunc = 0, nTotalFunc = 0, nAlign = 0;
    int32_t nCellNo = -1;
    int32_t nDataSourceId = -1;
    ColorRef crText = 0;
    ColorRef crBack = Rgb(250, 250, 250);
    Rect rcCell{0, 0, 80, 25};
    std::string strText;  // UTF-8; 59 GBK bytes survive a record
    std::string strField; // UTF-8; 256 GBK bytes survive a record
    LogFont lfFont;

    bool bound() const { return nDataSourceId >= 0; }
    bool operator==(const DesignCell& o) const;
};

enum PaperCode { PaperCustom = 0 };
// Portrait millimetres of A1..A8 (index 1..8).
struct PaperSize { int width, height; };
PaperSize PaperOf(int paper);

struct ReportSettings {
    int32_t paper = 4;
    int32_t customWidth = 150, customHeight = 250; // what the user typed for custom paper
    int32_t pageWidthMm = 210, pageHeightMm = 297; // after orientation
    uint8_t landscape = 0;
    int32_t headerLine = 80, footerLine = 70;
    int32_t headerDisplay = 1, footerDisplay = 1; // 1 first/last page only, 2 every page
    uint8_t autoHeight = 0;
    int32_t mode = 2; // 1 card, 2 report
    std::string reportName;
    int32_t reportId = -1;
    bool modified = false;
    int32_t originX = 100, originY = 100;

    // Recomputes the page size from paper, orientation and the custom size.
    void applyPaper();
    bool cardMode() const { return mode == 1; }
};

// Page extent in design pixels at the given logical resolution.
struct PageExtent { int width, height; };
PageExtent PagePixels(const ReportSettings& s, int dpiX, int dpiY);

struct DataSource {
    int32_t id = 0;
    std::string description;
    std::string type; // as the catalogue names it, when known
};
struct Columns {
    int32_t id = 0, dataSourceId = 0;
    std::string name, description;
};
struct Parameter {
    int32_t id = 0, dataSourceId = 0;
    std::string name, description, extraA, extraB, dataType;
    // Parameters of a routine carry "@" and come with the routine, never with the template.
    bool routineParameter() const { return name.find('@') != std::string::npos; }
    bool required() const { return !name.empty() && name[0] == '@'; }
};
struct SortRule { // __order
    uint8_t descending = 0;
    int32_t dataSourceId = 0, fieldId = 0;
    std::string name, description;
};

struct Template {
    ReportSettings settings;
    std::vector<DesignCell> cells;
    std::vector<DataSource> sources;
    std::vector<Columns> columns;
    std::vector<Parameter> parameters;
    std::vector<SortRule> orders;
    // Empties everything and forgets the server id, as "new report" does.
    void clear();
};

// ---- Records -------------------------------------------------------------------------------



// Texts go in as GBK cut at a character boundary so they always fit with their NUL; the bytes
// after the NUL stay zero.
void PutText(char* field, size_t size, std::string_view utf8);
std::string GetText(const char* field, size_t size); // UTF-8, never reads past the field

ReportHeaderRecord MakeHeader(const ReportSettings& s);
// Applies a header to the settings; the stored canvas origin is not read back.
void ApplyHeader(const ReportHeaderRecord& h, ReportSettings& s);
// Rectangles in records are relative to the page; in memory relative to the canvas.
CellRecord MakeCellRecord(const DesignCell& c, int originX, int originY);
DesignCell CellFromRecord(const CellRecord& r, int originX, int originY);
ParameterRecord MakeParameterRecord(const Parameter& p, int32_t reportId);
Parameter ParameterFromRecord(const ParameterRecord& r);
OrderRecord MakeOrderRecord(const SortRule& o);
SortRule OrderFromRecord(const OrderRecord& r);

// A cell row of the template load reply (33 texts) into a cell; false when the row is short.
bool CellFromRow(const std::vector<std::string>& row, int originX, int originY, DesignCell& out);
// The server writes the same 33 texts.
std::vector<std::string> CellToRow(const DesignCell& c);

// ---- The ".rep" file ------------------------------------------------------------------------

// File bytes of a template: count, header, cells; bindings are not written.
std::string WriteRepBytes(const ReportSettings& s, const std::vector<DesignCell>& cells);
enum class RepRead { ok, shortFile };
// Reads header and cells; cells are shifted by the reader's origin and unselected. Cells read
// before a short end are kept.
RepRead ReadRepBytes(std::string_view bytes, ReportSettings& s, std::vector<DesignCell>& cells);

// A name without extension gets ".rep"; another extension is replaced.
std::string RepFileName(const std::string& chosen);
// Overwrites from the start without truncating, so a longer old file keeps its tail.
bool WriteRepFile(const std::string& path, const ReportSettings& s, const std::vector<DesignCell>& cells);
// 1 read, 0 missing or unreadable ("文件不存在"), -1 read error or short file.
int ReadRepFile(const std::string& path, ReportSettings& s, std::vector<DesignCell>& cells);

// The smallest positive number no cell carries.
int32_t NextCellNo(const std::vector<DesignCell>& cells);

} // namespace report
