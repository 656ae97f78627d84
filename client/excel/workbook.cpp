/*
 * Keeps one worksheet in memory as cells keyed by row and column, with column widths, row heights
 * and merged ranges, and can load that sheet from an xlsx archive (libzip and pugixml) or an xls
 * file (FreeXL). InitExce must succeed first: it clears all state, loads the file given to
 * SetFilePath if there is one, and sets ready_, which nearly every reader and writer checks.
 * Callers then fill cells with Exporthead, InsertRowData, the SetItem calls and Mergeput. SaveAs
 * and Show write a fresh workbook through libxlsxwriter, while SaveMarkedCopy copies the source
 * xlsx and rewrites only the cells recorded in changed_. The hooks for opening a file and asking
 * for a save path, and the default document folder, are function-local statics shared by every
 * Workbook.
 */
#include "client/excel/workbook.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Process-wide hook used to open a saved file; while it is empty, Show and OpenSaved skip opening
// and still succeed.
std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> f;
    return f;
}
// Process-wide hook that is handed a suggested path and returns the chosen one; an empty answer
// means the user cancelled.
std::function<std::string(const std::string&)>& asker() {
    static std::function<std::string(const std::string&)> f;
    return f;
}
std::string& docDir() {
    static std::string d;
    return d;
}

// Keeps empty fields, so "a,,b" gives three items and "" gives one empty item; callers rely on
// that one item when they check for an empty title list.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// "AB12" -> row 12, column 28; false for anything else.
bool parseRef(const char* ref, uint32_t& row, uint32_t& col) {
    // Each letter adds a base-26 digit with no zero digit: "AB" is 1*26 + 2 = 28.
    row = col = 0;
    const char* p = ref;
    // Stopping at the first step past the limit keeps a long reference from wrapping round to a
    // small, valid-looking cell.
    while (*p >= 'A' && *p <= 'Z')
        if ((col = col * 26 + (*p++ - 'A' + 1)) > 0xFFFF) return false;
    while (*p >= '0' && *p <= '9')
        if ((row = row * 10 + (*p++ - '0')) > 0xFFFF) return false;
    // A reference with no letters, no digits, a zero row or trailing text such as "A1:B2" is
    // rejected.
    return *p == 0 && row > 0 && col > 0;
}

std::string formatNumber(double v) {
    char buf[40];
    // Whole numbers below 1e15 print with no decimals (3.0 gives "3"); anything else keeps up to
    // 15 significant digits, so 0.5 stays "0.5".
    if (std::fabs(v) < 1e15 && v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// A spreadsheet serial day as %Y-%m-%d, with the time when it has one. Serials count from
// 1899-12-30, which is right from March 1900 on (the program's leap-year quirk before that).
std::string formatSerial(double serial) {
    // No date before the epoch or after 9999-12-31 can be shown; such a number stays a number,
    // rather than the arithmetic below overflowing into a made-up date.
    if (!(serial >= 0 && serial < 2958466)) return formatNumber(serial);
    long days = static_cast<long>(std::floor(serial));
    // The fraction of a day becomes whole seconds; rounding can reach 86400, for example
    // 0.9999999, which rolls into the next day just below.
    long secs = std::lround((serial - days) * 86400.0);
    if (secs >= 86400) ++days, secs -= 86400;
    // Days from 1970-01-01, then the civil date.
    long z = days - 25569 + 719468;
    // 146097 is the number of days in a 400-year Gregorian cycle; negative z rounds down to the
    // previous era.
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    // The year is computed from March, so January and February belong to the following year.
    long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char buf[96];
    if (secs == 0) std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", y, m, d, secs / 3600, secs / 60 % 60,
                      secs % 60);
    return buf;
}

// Whether a number format shows a date: the built-in date formats, or a format code with
// day, month or year letters outside quotes and brackets.
bool isDateFormat(int id, const std::string& code) {
    // Built-in number format ids that display dates or times; any other id depends on its custom
    // code.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    bool quoted = false, bracket = false;
    for (char ch : code) {
        if (ch == '"') quoted = !quoted;
        else if (!quoted && ch == '[') bracket = true;
        else if (!quoted && ch == ']') bracket = false;
        else if (!quoted && !bracket && std::strchr("dDmMyY", ch)) return true;
    }
    return false;
}

// Whole text of a shared or inline string: plain <t>, or the runs' <t>, phonetic runs left out.
std::string stringItem(const pugi::xml_node& si) {
    std::string s;
    for (auto child : si.children()) {
        std::string_view n = child.name();
        if (n == "t") s += child.text().get();
        else if (n == "r") s += child.child("t").text().get();
    }
    return s;
}

// Owns an archive opened read-only; discarding on destruction closes it without writing anything
// back.
struct Zip {
    zip_t* z = nullptr;
    ~Zip() {
        if (z) zip_discard(z);
    }
    bool entry(const std::string& name, std::string& out) const {
        zip_stat_t st;
        // An entry whose size is not known up front is refused, as is one over 512 MiB, before any
        // memory is reserved.
        if (zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
        if (st.size > 512u * 1024 * 1024) return false;
        zip_file_t* f = zip_fopen(z, name.c_str(), 0);
        if (!f) return false;
        out.resize(st.size);
        zip_int64_t got = zip_fread(f, out.data(), st.size);
        zip_fclose(f);
        // A short read counts as failure, so out never passes for a whole part when it holds only
        // part of one.
        return got == static_cast<zip_int64_t>(st.size);
    }
};

// A part path relative to the workbook part's folder ("xl/").
std::string resolvePart(const std::string& target) {
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml"; a leading slash means the target
    // is already relative to the archive root.
    if (!target.empty() && target[0] == '/') return target.substr(1);
    return "xl/" + target;
}

std::string sheetTitle(std::string s) {
    // The characters a sheet name may not hold, and its 31-character limit.
    for (char& ch : s)
        if (std::strchr("[]:*?/\\", ch)) ch = '_';
    std::string out;
    size_t chars = 0;
    // Counts UTF-8 characters rather than bytes by stepping over whole sequences from their lead
    // byte, so a long name made of three-byte characters is cut to 31 characters, or 93 bytes.
    for (size_t i = 0; i < s.size() && chars < 31; ++chars) {
        size_t n = 1;
        unsigned char c = s[i];
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        out += s.substr(i, n);
        i += n;
    }
    // A name that was empty from the start falls back to a default sheet name.
    return out.empty() ? "Sheet1" : out;
}

} // namespace

// The int argument is accepted and not used.
Workbook::Workbook(const std::string& name, int) : name_(name) {}
Workbook::~Workbook() = default;

void Workbook::SetFilePath(const std::string& path) { path_ = path; }
void Workbook::SetSheetName(const std::string& name) { sheet_ = name; }

// Every loaded or added piece of state is dropped first, so a failed load leaves ready_ false and
// a later call starts clean.
int Workbook::InitExce() {
    cells_.clear();
    changed_.clear();
    sheetPart_.clear();
    widths_.clear();
    heights_.clear();
    merges_.clear();
    error_.clear();
    fromXls_ = false;
    ready_ = false;
    if (!path_.empty()) {
        std::error_code ec;
        // A set path that is not an existing regular file fails; an empty path skips loading and
        // starts a blank workbook.
        if (!fs::is_regular_file(path_, ec)) {
            fail("文件不存在");
            return 0;
        }
        std::string ext = fs::path(path_).extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        // Only the .xls extension, in any case, picks the xls reader; every other extension is
        // read as xlsx.
        bool ok = ext == ".xls" ? readXls(path_) : readXlsx(path_);
        if (!ok) return 0;
    }
    if (sheet_.empty()) sheet_ = "Sheet1";
    ready_ = true;
    return 1;
}

// Only "@" turns text formatting on; any other format turns it off again.
void Workbook::SetNumberFormatLocal(const std::string& format) { textFormat_ = format == "@"; }

// The middle argument is ignored; an empty face or a size of zero or less keeps the current value.
void Workbook::SetFont(const std::string& face, int, int size) {
    if (!face.empty()) font_ = face;
    if (size > 0) fontSize_ = size;
}

void Workbook::SetRowHigth(double points) { rowHeight_ = points; }

// The first argument is ignored; column 0 or a width of zero or less is skipped.
void Workbook::SetColumnsWidth(int, uint16_t column, double width) {
    if (column > 0 && width > 0) widths_[column] = width;
}

double Workbook::columnWidth(uint16_t column) const {
    auto it = widths_.find(column);
    return it == widths_.end() ? 0 : it->second;
}

// Entries map to columns from 1 in list order; an entry that is not a positive number leaves its
// column as it was but still takes up its position.
int Workbook::headerWidths(const std::string& widths, char sep) {
    uint16_t col = 1;
    for (const auto& w : split(widths, sep)) {
        int px = std::atoi(w.c_str());
        // Pixels of the list to characters of the sheet's default font (7 px a character and
        // 5 px of padding), so the sheet looks as wide as the list did.
        if (px > 0) widths_[col] = std::max(1.0, std::round((px - 5) / 7.0 * 100) / 100);
        ++col;
    }
    return 1;
}

int Workbook::Exporthead(const std::string& titles, const std::string& widths, char sep, bool colour) {
    if (!ready_) return fail("工作簿未初始化"), 0;
    auto t = split(titles, sep);
    // split never returns an empty list, so it is the original text that is checked for emptiness.
    if (titles.empty()) return fail("没有表头"), 0;
    // The header goes below everything already used; a grouped header also uses top + 1, which is
    // why top must leave room for one more row.
    const uint16_t top = static_cast<uint16_t>(GetRowsCount() + 1);
    if (t.size() > 0xFFFE || top > 0xFFFD) return fail("表头超出工作表范围"), 0;
    headerWidths(widths, sep);
    bool grouped = false;
    // A bar in any title switches to a two-row header for the whole list.
    for (const auto& s : t) grouped = grouped || s.find('|') != std::string::npos;
    if (!grouped) {
        for (size_t i = 0; i < t.size(); ++i) cells_[key(top, uint16_t(i + 1))] = Cell{t[i], false, false, 1};
        return 1;
    }
    // With titles "Name,Jan|Q1,Feb|Q1,Total": Name and Total each fill both rows, merged
    // vertically; Jan and Feb go in the second row, and Q1 is written once above them and merged
    // across columns 2 to 3.
    for (size_t i = 0; i < t.size();) {
        const uint16_t c = uint16_t(i + 1);
        size_t bar = t[i].find('|');
        if (bar == std::string::npos) {
            cells_[key(top, c)] = Cell{t[i], false, false, 1};
            // The blank cell below a title that has no group is created so both header rows exist
            // in cells_.
            cells_[key(top + 1, c)] = Cell{"", false, false, 1};
            merges_.push_back({top, c, uint16_t(top + 1), c});
            ++i;
            continue;
        }
        std::string group = t[i].substr(bar + 1);
        size_t j = i;
        while (j < t.size()) {
            size_t b = t[j].find('|');
            // A run of titles ends at the first one with no bar or with a different group, so
            // repeated groups must sit next to each other to share a cell.
            if (b == std::string::npos || t[j].substr(b + 1) != group) break;
            cells_[key(top + 1, uint16_t(j + 1))] = Cell{t[j].substr(0, b), false, false, 1};
            // Only the first column of the run holds the group text; the others are blank cells
            // that still carry the group style, 2 when colour is asked for.
            cells_[key(top, uint16_t(j + 1))] = Cell{j == i ? group : "", false, false, uint8_t(colour ? 2 : 1)};
            ++j;
        }
        // A group that covers a single column gets no merge.
        if (j - i > 1) merges_.push_back({top, c, top, uint16_t(j)});
        i = j;
    }
    return 1;
}

// Produces a single-row header: each title loses its bar, with the part after the bar placed
// before the part before it, so "Q1|Jan" becomes "JanQ1"; the bool argument is ignored.
int Workbook::Exporthead(const std::string& titles, const std::string& widths, bool, char sep) {
    std::string flat;
    for (const auto& s : split(titles, sep)) {
        size_t bar = s.find('|');
        if (!flat.empty()) flat += sep;
        flat += bar == std::string::npos ? s : s.substr(bar + 1) + s.substr(0, bar);
    }
    return Exporthead(flat, widths, sep, false);
}

// cells is a run of NUL-terminated texts; the row ends at the end of the span or at the first
// empty text, so a double NUL ends the row early.
int Workbook::InsertRowData(std::span<const char> cells) {
    if (!ready_) return fail("工作簿未初始化"), 0;
    const int row = GetRowsCount() + 1;
    if (row > 0xFFFF) return fail("超出工作表行数"), 0;
    uint16_t col = 1;
    size_t at = 0;
    while (at < cells.size()) {
        const char* s = cells.data() + at;
        // strnlen is bounded by what is left of the span, so a last text with no terminator is
        // still read without running past the buffer.
        size_t n = strnlen(s, cells.size() - at);
        if (n == 0) break;
        if (col == 0xFFFF) return fail("超出工作表列数"), 0;
        // Each text goes through SetItemVal, so every written cell is plain text and is recorded
        // in changed_.
        if (!SetItemVal(uint16_t(row), col++, std::string(s, n))) return 0;
        at += n + 1;
    }
    // A row of empty texts still takes its place, so rows keep their order.
    if (col == 1) cells_[key(uint16_t(row), 1)] = Cell{};
    return 1;
}

int Workbook::SetItemVal(uint16_t row, uint16_t column, const std::string& text) {
    if (!ready_) return fail("工作簿未初始化"), 0;
    if (row == 0 || column == 0) return fail("单元格位置无效"), 0;
    // Missing cells are created; an existing cell keeps its style, which is how header cells stay
    // formatted when they are overwritten.
    auto& c = cells_[key(row, column)];
    c.text = text;
    c.number = c.date = false;
    changed_.insert(key(row, column));
    return 1;
}

int Workbook::SetItemNumber(uint16_t row, uint16_t column, const std::string& number) {
    if (!ready_ || row == 0 || column == 0 || number.empty()) return 0;
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    // strtod also accepts hex, infinity and NaN spellings, so letters from those forms are refused
    // outright; trailing text is refused, and the original text is stored unchanged.
    if (*end != '\0' || !std::isfinite(v) || number.find_first_of("xXpPnNiI") != std::string::npos) return 0;
    auto& c = cells_[key(row, column)];
    c.text = number;
    c.number = true;
    c.date = false;
    changed_.insert(key(row, column));
    return 1;
}

int Workbook::SetItemDate(uint16_t row, uint16_t column, const std::string& ymd) {
    // Only the exact shape YYYY-MM-DD is accepted, such as "2024-03-01"; any failure returns 0 and
    // leaves the cell as it was.
    if (!ready_ || row == 0 || column == 0 || ymd.size() != 10 || ymd[4] != '-' || ymd[7] != '-') return 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (ymd[i] < '0' || ymd[i] > '9') return 0;
    const long y = std::stol(ymd.substr(0, 4)), m = std::stol(ymd.substr(5, 2)), d = std::stol(ymd.substr(8, 2));
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // Years before 1900 are refused, as are impossible days; February 29 is allowed only in leap
    // years.
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > days[m - 1] || (m == 2 && d == 29 && !leap)) return 0;
    // Days from 1970-01-01 (the civil-date inverse of formatSerial), then from the sheet's epoch.
    const long yy = m <= 2 ? y - 1 : y;
    const long era = yy / 400, yoe = yy - era * 400;
    const long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked check: "1970-01-01" gives yy 1969, era 4, yoe 369, doy 306 and doe 135080, so the
    // serial is 25569, the day count that formatSerial turns back into 1970-01-01.
    const long serial = era * 146097 + doe - 719468 + 25569;
    auto& c = cells_[key(row, column)];
    // The serial is stored as whole-day number text and shown back through formatSerial in
    // GetItemVal.
    c.text = std::to_string(serial);
    c.number = true;
    c.date = true;
    changed_.insert(key(row, column));
    return 1;
}

int Workbook::Mergeput(uint16_t row1, uint16_t col1, uint16_t row2, uint16_t col2, const std::string& text) {
    if (!ready_) return fail("工作簿未初始化"), 0;
    if (row1 == 0 || col1 == 0 || row2 < row1 || col2 < col1) return fail("合并区域无效"), 0;
    // A new range replaces the ranges it overlaps, as a spreadsheet program does.
    std::erase_if(merges_, [&](const Range& m) {
        // Two ranges overlap unless one lies wholly above, below, left of or right of the other.
        return !(m.row2 < row1 || m.row1 > row2 || m.col2 < col1 || m.col1 > col2);
    });
    merges_.push_back({row1, col1, row2, col2});
    for (uint32_t r = row1; r <= row2; ++r)
        for (uint32_t c = col1; c <= col2; ++c) {
            auto it = cells_.find(key(uint16_t(r), uint16_t(c)));
            // Cells already inside the range are blanked but keep their style, so an overwritten
            // header stays formatted.
            if (it != cells_.end()) it->second = Cell{"", false, false, it->second.style};
        }
    // The text goes into the top-left cell, created if needed; write() later skips every other
    // cell of the range.
    cells_[key(row1, col1)].text = text;
    return 1;
}

int Workbook::GetRowsCount() const {
    // Keys hold the row in their upper 16 bits, so in the ordered cells_ map the last key has the
    // highest row; a merge can reach lower still with no cells under it.
    int n = cells_.empty() ? 0 : int(cells_.rbegin()->first >> 16);
    for (const auto& m : merges_) n = std::max<int>(n, m.row2);
    return n;
}

int Workbook::GetColumnsCount() const {
    int n = 0;
    // Columns are in the lower 16 bits and are not ordered across rows, so every key is checked.
    for (const auto& [k, c] : cells_) n = std::max<int>(n, k & 0xFFFF);
    for (const auto& m : merges_) n = std::max<int>(n, m.col2);
    return n;
}

int Workbook::GetItemVal(uint16_t row, uint16_t column, std::string& out) const {
    out.clear();
    if (!ready_) return 0;
    auto it = cells_.find(key(row, column));
    // A cell that does not exist is a success with empty text; only a workbook that is not ready
    // returns 0.
    if (it == cells_.end()) return 1;
    const Cell& c = it->second;
    if (!c.number) out = c.text;
    else {
        char* end = nullptr;
        double v = std::strtod(c.text.c_str(), &end);
        // Number text that strtod cannot read is returned as stored rather than printed as 0.
        if (end == c.text.c_str()) out = c.text;
        else out = c.date ? formatSerial(v) : formatNumber(v);
    }
    return 1;
}

// The target is chosen in this order: the given path, the loaded file (moved to .xlsx when it came
// from xls), then the workbook name or the sheet name; a missing extension becomes .xlsx, and a
// bare file name goes under the document folder when one is set.
int Workbook::SaveAs(const std::string& path) {
    if (!ready_) return fail("工作簿未初始化"), 0;
    std::string target = path;
    if (target.empty()) {
        target = path_;
        if (!target.empty() && fromXls_) target = fs::path(target).replace_extension(".xlsx").string();
    }
    if (target.empty()) target = name_.empty() ? sheet_ : name_;
    fs::path p(target);
    if (!p.has_extension()) p += ".xlsx";
    if (!p.has_parent_path() && !docDir().empty()) p = fs::path(docDir()) / p;
    // write() builds a new workbook from cells_ alone, so formatting in the loaded file that is
    // not held in memory is not carried over.
    if (!write(p.string())) return 0;
    saved_ = p.string();
    return 1;
}

int Workbook::Show(int) {
    if (!ready_) return fail("工作簿未初始化"), 0;
    std::string target = saved_;
    // The user is asked only for a workbook that was never saved and was not loaded from a file;
    // otherwise SaveAs chooses the target itself.
    if (target.empty() && path_.empty() && asker()) {
        std::string suggested = (fs::path(documentDir()) / ((name_.empty() ? sheet_ : name_) + ".xlsx")).string();
        target = asker()(suggested);
        if (target.empty()) return fail("未选择保存位置"), 0;
    }
    if (!SaveAs(target)) return 0;
    if (opener() && !opener()(saved_)) return fail("无法打开 " + shownName(saved_)), 0;
    return 1;
}

namespace {

std::string columnName(uint32_t c) {
    std::string s;
    // Column numbers have no zero digit, so 1 is A and, for example, 28 gives 'B' and then 'A',
    // making "AB".
    for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

// A changed cell as the sheet holds it: the same place and style, the text inline so the shared
// strings (which other cells use) stay as they are. A formula of its own gives way to the mark
// (true: the calculation chain must go, a reader rebuilds it); one that other cells share from
// it stays, with the mark as its cached value, so they keep their formula.
bool writeCell(pugi::xml_node c, const std::string& text) {
    pugi::xml_node f = c.child("f");
    const bool shared = f && f.attribute("ref");
    // The next sibling is taken before removal, because a removed node can no longer lead on to
    // the rest.
    for (pugi::xml_node child = c.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (!shared || child != f) c.remove_child(child);
        child = next;
    }
    // The old type and the cm and vm attributes are dropped so nothing left from the old value
    // describes the new text; r and s stay.
    c.remove_attribute("t");
    c.remove_attribute("cm");
    c.remove_attribute("vm");
    if (shared) {
        c.append_attribute("t") = "str";
        c.append_child("v").text() = text.c_str();
        return false;
    }
    c.append_attribute("t") = "inlineStr";
    auto t = c.append_child("is").append_child("t");
    t.append_attribute("xml:space") = "preserve";
    t.text() = text.c_str();
    return bool(f);
}

std::string xmlText(const pugi::xml_document& doc) {
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* d, size_t n) override { out.append(static_cast<const char*>(d), n); }
    } w;
    // The automatic declaration is turned off; a declaration kept by parsing is written as a node
    // instead, and one is added only when the document had none, so there is exactly one either
    // way.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    if (doc.first_child().type() != pugi::node_declaration)
        w.out.insert(0, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    return w.out;
}

// Keeps the source declaration, and a text node that is only whitespace when it is its element's
// sole child, so text such as a single space survives the rewrite.
constexpr unsigned kKeepParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

uint32_t refColumn(const char* ref) {
    uint32_t r = 0, c = 0;
    // An unreadable reference gives column 0, which matches no wanted column, so the scan in
    // SaveMarkedCopy passes over it.
    return parseRef(ref, r, c) ? c : 0;
}

} // namespace

int Workbook::SaveMarkedCopy(const std::string& target) {
    if (!ready_) return fail("工作簿未初始化"), 0;
    // A new workbook or one read from xls has no source sheet part to patch, so it is saved whole
    // instead.
    if (sheetPart_.empty() || fromXls_) return SaveAs(target);
    std::error_code ec;
    // equivalent reports false when target does not exist yet, which lets a new copy through.
    if (fs::equivalent(target, path_, ec)) return fail("副本不能与原工作簿同名"), 0;
    Zip src;
    int zerr = 0;
    src.z = zip_open(path_.c_str(), ZIP_RDONLY, &zerr);
    std::string xml;
    // The source archive is opened again from path_, so the file must still be where InitExce read
    // it.
    if (!src.z || !src.entry(sheetPart_, xml)) return fail("无法读取原工作簿"), 0;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), kKeepParse)) return fail("无法读取原工作簿"), 0;
    bool dropChain = false;
    auto data = doc.child("worksheet").child("sheetData");
    if (!data) data = doc.child("worksheet").append_child("sheetData");
    // Rows and cells are found by position; a row or cell that does not exist yet is put in
    // its place, as a reader expects them in order.
    uint32_t lastRow = 0;
    std::map<uint32_t, pugi::xml_node> rows;
    for (auto row : data.children("row")) {
        // A row without an r attribute follows the previous row, matching how readXlsx numbered
        // rows.
        lastRow = row.attribute("r") ? row.attribute("r").as_uint() : lastRow + 1;
        rows[lastRow] = row;
    }
    for (uint32_t k : changed_) {
        const uint32_t r = k >> 16, col = k & 0xFFFF;
        auto rowIt = rows.find(r);
        if (rowIt == rows.end()) {
            auto after = rows.lower_bound(r);
            // lower_bound finds the first existing row after r, so a new row is inserted before it
            // and the rows stay in order.
            pugi::xml_node row = after == rows.end() ? data.append_child("row") : data.insert_child_before("row", after->second);
            row.append_attribute("r") = r;
            rowIt = rows.emplace(r, row).first;
        }
        pugi::xml_node row = rowIt->second;
        pugi::xml_node cell, before;
        uint32_t lastCol = 0;
        for (auto c : row.children("c")) {
            lastCol = c.attribute("r") ? refColumn(c.attribute("r").value()) : lastCol + 1;
            if (lastCol == col) {
                cell = c;
                break;
            }
            if (lastCol > col) {
                before = c;
                break;
            }
        }
        if (!cell) {
            cell = before ? row.insert_child_before("c", before) : row.append_child("c");
            cell.append_attribute("r") = (columnName(col) + std::to_string(r)).c_str();
            // A new cell takes the row's style only when the row says its style is custom.
            if (auto s = row.attribute("s"); s && row.attribute("customFormat").as_bool()) cell.append_attribute("s") = s.value();
        }
        auto it = cells_.find(k);
        // A key in changed_ with no cell in cells_ is written as empty text.
        if (writeCell(cell, it == cells_.end() ? std::string() : it->second.text)) dropChain = true;
    }
    // Every part that changes, by name, with its new text.
    std::map<std::string, std::string> replaced{{sheetPart_, xmlText(doc)}};
    std::string chainPart;
    if (dropChain) {
        // A chain naming a cell that no longer holds a formula is a damaged workbook to a
        // spreadsheet program; without a chain it simply calculates afresh.
        pugi::xml_document rels, types;
        std::string text;
        // The chain is removed only when the workbook relationships can be read and name one;
        // otherwise no other part changes.
        if (src.entry("xl/_rels/workbook.xml.rels", text) && rels.load_buffer(text.data(), text.size(), kKeepParse)) {
            auto root = rels.child("Relationships");
            for (auto r = root.first_child(); r;) {
                auto next = r.next_sibling();
                if (std::string_view(r.attribute("Type").value()).ends_with("/calcChain")) {
                    chainPart = resolvePart(r.attribute("Target").value());
                    root.remove_child(r);
                }
                r = next;
            }
            if (!chainPart.empty()) replaced["xl/_rels/workbook.xml.rels"] = xmlText(rels);
        }
        if (!chainPart.empty() && src.entry("[Content_Types].xml", text) && types.load_buffer(text.data(), text.size(), kKeepParse)) {
            auto root = types.child("Types");
            for (auto o = root.first_child(); o;) {
                auto next = o.next_sibling();
                // Content type overrides name parts with a leading slash, while chainPart has
                // none.
                if ("/" + chainPart == o.attribute("PartName").value()) root.remove_child(o);
                o = next;
            }
            replaced["[Content_Types].xml"] = xmlText(types);
        }
    }

    // The copy is written beside its final name and moved there whole, so a failed write never
    // leaves half a workbook under that name.
    const fs::path out(target);
    // The temporary name sits in the target's own folder, so the final rename stays on one file
    // system.
    const fs::path tmp = out.parent_path() / (".~" + out.filename().string());
    zip_t* dst = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!dst) return fail("无法创建文件 " + shownName(target)), 0;
    bool ok = true;
    const zip_int64_t n = zip_get_num_entries(src.z, 0);
    for (zip_int64_t i = 0; i < n && ok; ++i) {
        const char* name = zip_get_name(src.z, zip_uint64_t(i), 0);
        if (!name) {
            ok = false;
            break;
        }
        // The chain part itself is left out of the copy; chainPart is empty unless it was found
        // and removed.
        if (name == chainPart) continue;
        auto patched = replaced.find(name);
        zip_source_t* source = patched != replaced.end()
                                   ? zip_source_buffer(dst, patched->second.data(), patched->second.size(), 0)
                                   : zip_source_zip(dst, src.z, zip_uint64_t(i), 0, 0, -1);
        if (!source || zip_file_add(dst, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add refused is still owned here and is freed.
            if (source) zip_source_free(source);
            ok = false;
        }
    }
    // Closing writes the copy while the original is still open to read from.
    if (!ok || zip_close(dst) != 0) {
        zip_discard(dst);
        fs::remove(tmp, ec);
        return fail("保存失败: " + shownName(target)), 0;
    }
    // rename replaces an existing file at the target, and only after the archive is complete.
    fs::rename(tmp, out, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return fail("保存失败: " + shownName(target)), 0;
    }
    saved_ = target;
    return 1;
}

std::string Workbook::ChooseSavePath(const std::string& name) {
    const fs::path dir(documentDir());
    // With an asker, its answer is returned as given, even empty; without one, the first free name
    // is used: name.xlsx, then "name (2).xlsx", and so on.
    if (asker()) return asker()((dir / (name + ".xlsx")).string());
    std::error_code ec;
    fs::path p = dir / (name + ".xlsx");
    for (int n = 2; fs::exists(p, ec); ++n) p = dir / (name + " (" + std::to_string(n) + ").xlsx");
    return p.string();
}

int Workbook::OpenSaved() {
    if (saved_.empty()) return fail("工作簿未保存"), 0;
    if (opener() && !opener()(saved_)) return fail("无法打开 " + shownName(saved_)), 0;
    return 1;
}

std::string Workbook::shownName(const std::string& path) { return fs::path(path).filename().string(); }

void Workbook::setOpener(std::function<bool(const std::string&)> open) { opener() = std::move(open); }
void Workbook::setPathAsker(std::function<std::string(const std::string&)> ask) { asker() = std::move(ask); }
void Workbook::setDocumentDir(const std::string& dir) { docDir() = dir; }
std::string Workbook::documentDir() {
    // When no folder is set, the process's current folder is used; if that cannot be read, the
    // result is an empty string.
    if (!docDir().empty()) return docDir();
    std::error_code ec;
    return fs::current_path(ec).string();
}

bool Workbook::write(const std::string& path) {
    lxw_workbook_options opt{};
    // Constant-memory mode writes each row out once a later row starts; merges are written after
    // all cells and go back to earlier rows, so it stays off.
    opt.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &opt);
    if (!wb) return fail("无法创建文件 " + shownName(path)), false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetTitle(sheet_).c_str());
    if (!ws) {
        workbook_close(wb);
        return fail("无法创建工作表"), false;
    }
    // Style 0 is plain; style 1 adds a bold, centred, thin-bordered header look; style 2 also gets
    // a solid fill. Cell.style indexes formats[] directly with these values.
    auto makeFormat = [&](int style) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, font_.c_str());
        format_set_font_size(f, fontSize_);
        if (textFormat_) format_set_num_format(f, "@");
        if (style > 0) {
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            format_set_border(f, LXW_BORDER_THIN);
        }
        if (style == 2) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, 0xBDD7EE);
        }
        return f;
    };
    lxw_format* formats[3] = {makeFormat(0), makeFormat(1), makeFormat(2)};
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_font_name(dateFormat, font_.c_str());
    format_set_font_size(dateFormat, fontSize_);
    format_set_num_format(dateFormat, "yyyy-mm-dd");

    const int cols = GetColumnsCount();
    // At least one column is set even on an empty sheet; with text format on, each column gets the
    // text format so cells typed in later are text too.
    for (int c = 1; c <= std::max(cols, 1); ++c) {
        double w = columnWidth(uint16_t(c));
        worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), w > 0 ? w : LXW_DEF_COL_WIDTH,
                             textFormat_ ? formats[0] : nullptr);
    }
    if (rowHeight_ > 0) worksheet_set_default_row(ws, rowHeight_, LXW_FALSE);
    for (const auto& [r, h] : heights_) worksheet_set_row(ws, r - 1, h, nullptr);

    // Keys of cells under a merge other than its top-left one, which are skipped so merge_range
    // alone writes those positions.
    std::set<uint32_t> covered; // cells under a merge other than its first
    for (const auto& m : merges_)
        for (uint32_t r = m.row1; r <= m.row2; ++r)
            for (uint32_t c = m.col1; c <= m.col2; ++c)
                if (r != m.row1 || c != m.col1) covered.insert(key(uint16_t(r), uint16_t(c)));

    lxw_error err = LXW_NO_ERROR;
    for (const auto& [k, cell] : cells_) {
        if (covered.count(k)) continue;
        // cells_ counts rows and columns from 1, while libxlsxwriter counts from 0.
        const lxw_row_t r = (k >> 16) - 1;
        const lxw_col_t c = (k & 0xFFFF) - 1;
        if (cell.number) {
            // Dates use the yyyy-mm-dd format; with text format on, other numbers get no cell
            // format of their own.
            lxw_format* f = cell.date ? dateFormat : (textFormat_ ? nullptr : formats[cell.style]);
            err = worksheet_write_number(ws, r, c, std::strtod(cell.text.c_str(), nullptr), f);
        } else if (cell.text.empty()) {
            // An empty cell with no style is not written at all; an empty styled cell is written
            // blank so its border and fill show.
            if (cell.style) err = worksheet_write_blank(ws, r, c, formats[cell.style]);
        } else {
            err = worksheet_write_string(ws, r, c, cell.text.c_str(), formats[cell.style]);
        }
        // Writing stops at the first error, which is reported once the workbook has been closed.
        if (err != LXW_NO_ERROR) break;
    }
    for (const auto& m : merges_) {
        if (err != LXW_NO_ERROR) break;
        auto it = cells_.find(key(m.row1, m.col1));
        const Cell* first = it == cells_.end() ? nullptr : &it->second;
        lxw_format* f = formats[first ? first->style : 0];
        // The range is created blank with the top-left cell's style, and then the top-left value
        // is written back with the same format.
        err = worksheet_merge_range(ws, m.row1 - 1, m.col1 - 1, m.row2 - 1, m.col2 - 1, "", f);
        if (err == LXW_NO_ERROR && first && !first->text.empty()) {
            if (first->number)
                err = worksheet_write_number(ws, m.row1 - 1, m.col1 - 1, std::strtod(first->text.c_str(), nullptr), f);
            else
                err = worksheet_write_string(ws, m.row1 - 1, m.col1 - 1, first->text.c_str(), f);
        }
    }
    // Close is always called so the workbook is freed; its own error is reported only if nothing
    // failed earlier.
    lxw_error closed = workbook_close(wb);
    if (err == LXW_NO_ERROR) err = closed;
    if (err != LXW_NO_ERROR) return fail(std::string("保存失败: ") + lxw_strerror(err)), false;
    return true;
}

bool Workbook::readXlsx(const std::string& path) {
    Zip zip;
    int zerr = 0;
    zip.z = zip_open(path.c_str(), ZIP_RDONLY, &zerr);
    if (!zip.z) return fail("不是有效的xlsx文件"), false;
    // Parsing uses pugixml's default options here, as nothing read by this function is written
    // back.
    auto parse = [&](const std::string& part, pugi::xml_document& doc) {
        std::string xml;
        return zip.entry(part, xml) && doc.load_buffer(xml.data(), xml.size());
    };
    pugi::xml_document book, rels;
    if (!parse("xl/workbook.xml", book) || !parse("xl/_rels/workbook.xml.rels", rels))
        return fail("不是有效的xlsx文件"), false;
    std::string rid, chosen;
    for (auto s : book.child("workbook").child("sheets").children("sheet")) {
        std::string n = s.attribute("name").value();
        // An empty sheet name takes the first sheet listed; otherwise the name must match exactly.
        if (sheet_.empty() || n == sheet_) {
            rid = s.attribute("r:id").value();
            chosen = n;
            break;
        }
    }
    if (rid.empty()) return fail(sheet_.empty() ? "工作簿没有工作表" : "找不到工作表 " + sheet_), false;
    std::string sheetPart;
    for (auto r : rels.child("Relationships").children("Relationship"))
        if (rid == r.attribute("Id").value()) sheetPart = resolvePart(r.attribute("Target").value());
    std::vector<std::string> shared;
    // Defaults apply when no relationship names these parts; a missing or unreadable part just
    // leaves the list empty.
    std::string sharedPart = "xl/sharedStrings.xml", stylesPart = "xl/styles.xml";
    for (auto r : rels.child("Relationships").children("Relationship")) {
        std::string_view type = r.attribute("Type").value();
        if (type.ends_with("/sharedStrings")) sharedPart = resolvePart(r.attribute("Target").value());
        if (type.ends_with("/styles")) stylesPart = resolvePart(r.attribute("Target").value());
    }
    pugi::xml_document sst, styles, sheet;
    if (parse(sharedPart, sst))
        for (auto si : sst.child("sst").children("si")) shared.push_back(stringItem(si));
    std::vector<bool> dateStyle;
    if (parse(stylesPart, styles)) {
        std::map<int, std::string> codes;
        auto ss = styles.child("styleSheet");
        for (auto f : ss.child("numFmts").children("numFmt"))
            codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
        // The flags follow cellXfs order, which is the index that a cell's s attribute refers to.
        for (auto xf : ss.child("cellXfs").children("xf")) {
            int id = xf.attribute("numFmtId").as_int();
            dateStyle.push_back(isDateFormat(id, codes.count(id) ? codes[id] : ""));
        }
    }
    if (sheetPart.empty() || !parse(sheetPart, sheet)) return fail("不是有效的xlsx文件"), false;
    auto ws = sheet.child("worksheet");
    for (auto col : ws.child("cols").children("col")) {
        // Wider than int: a bound read as INT_MAX plus the cut below would overflow.
        const int64_t lo = col.attribute("min").as_int(), hi = col.attribute("max").as_int();
        double w = col.attribute("width").as_double();
        // A range over every column would only describe the empty rest of the sheet.
        for (int64_t c = std::max<int64_t>(lo, 1); c <= std::min(hi, lo + 1024) && c <= 0xFFFF; ++c)
            if (w > 0) widths_[uint16_t(c)] = w;
    }
    uint32_t rowNo = 0;
    for (auto row : ws.child("sheetData").children("row")) {
        // A row without r follows the previous one; rows outside 1 to 65535 make the whole load
        // fail.
        rowNo = row.attribute("r") ? row.attribute("r").as_uint() : rowNo + 1;
        if (rowNo == 0 || rowNo > 0xFFFF) return fail("工作表超出行数上限"), false;
        if (row.attribute("customHeight").as_bool() && row.attribute("ht"))
            heights_[uint16_t(rowNo)] = row.attribute("ht").as_double();
        uint32_t colNo = 0;
        for (auto c : row.children("c")) {
            uint32_t r = rowNo, col = colNo + 1;
            if (auto ref = c.attribute("r")) {
                // A cell whose reference is unreadable or names another row makes the load fail; a
                // cell without r takes the column after the previous cell.
                if (!parseRef(ref.value(), r, col) || r != rowNo) return fail("单元格位置无效"), false;
            }
            colNo = col;
            if (col > 0xFFFF) return fail("工作表超出列数上限"), false;
            std::string_view t = c.attribute("t").value();
            Cell cell;
            const char* v = c.child("v").text().get();
            if (t == "s") {
                size_t i = std::strtoul(v, nullptr, 10);
                // An empty index, or one past the end of the shared strings, makes the load fail;
                // no string is guessed.
                if (*v == 0 || i >= shared.size()) return fail("共享字符串索引无效"), false;
                cell.text = shared[i];
            } else if (t == "inlineStr") {
                cell.text = stringItem(c.child("is"));
            } else if (t == "str" || t == "e") {
                cell.text = v;
            } else if (t == "b") {
                cell.text = std::string_view(v) == "1" ? "TRUE" : "FALSE";
            } else {
                // Only the numeric branch skips cells with no value; empty text cells of the other
                // types are still stored.
                if (*v == 0) continue; // styled but empty
                cell.text = v;
                cell.number = true;
                size_t s = c.attribute("s").as_uint();
                // A style index out of range, or no styles part at all, leaves the number undated.
                cell.date = s < dateStyle.size() && dateStyle[s];
            }
            cells_[key(uint16_t(r), uint16_t(col))] = std::move(cell);
        }
    }
    for (auto m : ws.child("mergeCells").children("mergeCell")) {
        std::string ref = m.attribute("ref").value();
        size_t colon = ref.find(':');
        uint32_t r1, c1, r2, c2;
        // A merge reference that cannot be read is skipped rather than failing the load.
        if (colon == std::string::npos || !parseRef(ref.substr(0, colon).c_str(), r1, c1) ||
            !parseRef(ref.substr(colon + 1).c_str(), r2, c2) || r2 < r1 || c2 < c1)
            continue;
        merges_.push_back({uint16_t(r1), uint16_t(c1), uint16_t(r2), uint16_t(c2)});
    }
    // The sheet name and part are set only once everything has been read, so SaveMarkedCopy knows
    // which part to patch.
    sheet_ = chosen;
    sheetPart_ = sheetPart;
    return true;
}

bool Workbook::readXls(const std::string& path) {
    const void* h = nullptr;
    if (freexl_open(path.c_str(), &h) != FREEXL_OK) {
        if (h) freexl_close(h);
        return fail("不是有效的xls文件"), false;
    }
    // From here on the handle is closed on every return.
    std::unique_ptr<const void, int (*)(const void*)> guard(h, freexl_close);
    unsigned int count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    int index = -1;
    std::string chosen;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) != FREEXL_OK) continue;
        // An empty sheet name takes the first sheet whose name can be read; a sheet whose name
        // lookup fails is never chosen.
        if (sheet_.empty() || (name && sheet_ == name)) {
            index = static_cast<int>(i);
            chosen = name ? name : "";
            break;
        }
    }
    if (index < 0 || freexl_select_active_worksheet(h, static_cast<unsigned short>(index)) != FREEXL_OK)
        return fail(sheet_.empty() ? "工作簿没有工作表" : "找不到工作表 " + sheet_), false;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) return fail("不是有效的xls文件"), false;
    // Rows beyond 65535 and columns from 65534 on are not read; the rest of the sheet still loads.
    if (rows > 0xFFFF) rows = 0xFFFF;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols && c < 0xFFFE; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
            Cell cell;
            switch (v.type) {
            // Numbers become text with number left false, so GetItemVal returns them as stored and
            // write() writes them as strings.
            case FREEXL_CELL_INT: cell.text = std::to_string(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: cell.text = formatNumber(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            // Dates and times arrive from FreeXL already as text and are kept as that text, not as
            // serials.
            case FREEXL_CELL_TIME: cell.text = v.value.text_value ? v.value.text_value : ""; break;
            default: continue;
            }
            cells_[key(uint16_t(r + 1), uint16_t(c + 1))] = std::move(cell);
        }
    sheet_ = chosen;
    // Marks the workbook so SaveAs moves it to .xlsx and SaveMarkedCopy saves it whole.
    fromXls_ = true;
    return true;
}
