#pragma once
// The fixed records of a report template, the same bytes in saves, loads and ".rep" files:
// the header (88), a cell (444) with its 60-byte font block, a parameter (232), a sort rule (124).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Puts a UTF-8 text into a fixed field as GBK, cut at a character boundary so it always fits
// with its NUL; the rest of the field is zeroed.
void putCut(char* field, size_t size, std::string_view utf8);

struct LogFont {
    int32_t height = 12, width = 0, escapement = 0, orientation = 0, weight = 400;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 134;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    char faceName[32] = {}; // GBK
    LogFont();
    std::string face() const;                // UTF-8
    bool setFace(std::string_view utf8);     // false when it needs more than 31 bytes
    bool operator==(const LogFont& o) const;
};
static_assert(sizeof(LogFont) == 60, "the font block is 60 bytes");

struct ReportHeaderRecord {
    uint8_t landscape = 0, autoHeight = 0, zero0[2] = {};
    int32_t headerDisplay = 0, footerDisplay = 0, paper = 0, widthMm = 0, heightMm = 0;
    int32_t originX = 0, originY = 0, headerLine = 0, footerLine = 0, mode = 0;
    char name[44] = {};
};
static_assert(sizeof(ReportHeaderRecord) == 88);
static_assert(offsetof(ReportHeaderRecord, headerDisplay) == 4);
static_assert(offsetof(ReportHeaderRecord, mode) == 40);
static_assert(offsetof(ReportHeaderRecord, name) == 44);

struct CellRecord {
    uint8_t mergeSame = 0, borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0, zero0[3] = {};
    int32_t kind = 0, reportId = 0, cellNo = 0, subtotal = 0, pageStat = 0, total = 0, align = 0, dataSource = 0;
    uint32_t crText = 0, crBack = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    LogFont font;
    char text[60] = {};
    char field[257] = {};
    uint8_t zero1[3] = {};
    CellRecord() { std::memset(static_cast<void*>(&font), 0, sizeof font); }
};
static_assert(sizeof(CellRecord) == 444);
static_assert(offsetof(CellRecord, kind) == 8);
static_assert(offsetof(CellRecord, dataSource) == 36);
static_assert(offsetof(CellRecord, crText) == 40);
static_assert(offsetof(CellRecord, left) == 48);
static_assert(offsetof(CellRecord, font) == 64);
static_assert(offsetof(CellRecord, text) == 124);
static_assert(offsetof(CellRecord, field) == 184);

struct ParameterRecord {
    uint8_t kind = 0, zero0[3] = {};
    int32_t reportId = 0, id = 0, dataSourceId = 0;
    char dataType[21] = {};
    char name[31] = {};
    char description[51] = {};
    char extraA[50] = {};
    char extraB[60] = {};
    uint8_t zero1[3] = {};
};
static_assert(sizeof(ParameterRecord) == 232);
static_assert(offsetof(ParameterRecord, dataType) == 16);
static_assert(offsetof(ParameterRecord, name) == 37);
static_assert(offsetof(ParameterRecord, description) == 68);
static_assert(offsetof(ParameterRecord, extraA) == 119);
static_assert(offsetof(ParameterRecord, extraB) == 169);

struct OrderRecord {
    uint8_t direction = 0, zero0[3] = {};
    int32_t dataSourceId = 0, fieldId = 0;
    char name[50] = {};
    char description[60] = {};
    uint8_t zero1[2] = {};
};
static_assert(sizeof(OrderRecord) == 124);
static_assert(offsetof(OrderRecord, name) == 12);
static_assert(offsetof(OrderRecord, description) == 62);

// The 33 texts of a cell in a template load reply (rectangle relative to the page).
std::vector<std::string> cellRow(const CellRecord& r);

} // namespace net
