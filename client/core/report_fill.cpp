/*
 * Turns a template and a data table into preview pages and a spreadsheet grid.
 * PreviewModel::prepare runs the loading steps in a fixed order: it measures row heights, decides
 * whether totals and subtotals apply, inserts those rows, then splits the rows into pages.
 * layoutPage reads the resulting rows, heights and pages to place header, body and footer cells
 * for one page. LayoutSheet reads the same model independently and maps cells and data rows onto a
 * grid of columns and 16-pixel rows. Data columns are tied to template cells by the cell number
 * held in each column title.
 */
#include "client/core/report_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace report {

namespace {

// Strips spaces, tabs, CR and LF from both ends; an all-blank text gives an empty string.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Whole values below 1e15 print without decimals, and anything else prints with two: 5 gives "5",
// 2.5 gives "2.50".
std::string number(double v) {
    char buf[64];
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else
        std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string format(const char* f, double v) {
    char buf[80];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

} // namespace

// Every 'h' is removed before the rest is compared, so "h12" and "1h2" both match cell 12. Only
// texts left with nothing but digits and minus signs can match, and the first matching title wins.
int FindColumnSubId(const DataTable& data, int cellNo) {
    for (size_t i = 0; i < data.titles.size(); ++i) {
        std::string t;
        for (char ch : data.titles[i])
            if (ch != 'h') t += ch;
        if (!t.empty() && t.find_first_not_of("-0123456789") == std::string::npos && std::atoi(t.c_str()) == cellNo)
            return static_cast<int>(i);
    }
    return -1;
}

// Non-numeric characters are dropped before parsing, so "$1,234.5" reads 1234.5. strtod stops at
// the first character it cannot use, so "1-2" reads 1.
double StatValue(const std::string& text) {
    std::string kept;
    for (char ch : trimmed(text))
        if ((ch >= '0' && ch <= '9') || ch == '.' || ch == '-') kept += ch;
    return std::strtod(kept.c_str(), nullptr);
}

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string statisticOver(const Rows& rows, int col, int a, int b, int func) {
    // Every statistic is taken over the non-empty texts only: an empty first row made the
    // minimum 0 for {"", 5, 7}. A range without values has no minimum or maximum: "-".
    int count = 0;
    double sum = 0, lo = 0, hi = 0;
    // The range is clamped to existing rows: a below 0 starts at 0, and b past the end stops at
    // the last row. Rows too short to have the column are skipped.
    for (int r = std::max(a, 0); r <= b && r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[r];
        if (col >= static_cast<int>(row.size())) continue;
        const std::string t = trimmed(row[col]);
        if (t.empty()) continue;
        const double v = StatValue(t);
        // The first counted value seeds both lo and hi, so a range of only negative numbers still
        // gets a correct maximum.
        lo = count ? std::min(lo, v) : v;
        hi = count ? std::max(hi, v) : v;
        ++count;
        sum += v;
    }
    switch (func) {
    case StatSum: return format("总数:%.2f", sum);
    case StatCount: return "个数:" + std::to_string(count);
    case StatAverage: return count ? format("平均值:%.2f", sum / count) : std::string("平均值:-");
    case StatMin: return "最小:" + (count ? number(lo) : std::string("-"));
    case StatMax: return "最大" + (count ? number(hi) : std::string("-"));
    default: return {};
    }
}

} // namespace

std::string Statistic(const DataTable& data, int col, int a, int b, int func) {
    return statisticOver(data.rows, col, a, b, func);
}

// The prefix is compared case-insensitively and needs at least one character after it, so index
// texts such as "@PATH_S_3" also count as picture names.
bool IsPictureName(const std::string& text) { return text.size() > 6 && strncasecmp(text.c_str(), "@path_", 6) == 0; }

int PictureIndex(const std::string& text) {
    if (text.size() <= 8 || strncasecmp(text.c_str(), "@Path_S_", 8) != 0) return -1;
    const std::string n = text.substr(8);
    // At most 9 digits are accepted, which keeps atoi within int. A bare prefix with no digits is
    // already rejected by the size check above.
    if (n.find_first_not_of("0123456789") != std::string::npos || n.size() > 9) return -1;
    return std::atoi(n.c_str());
}

void PreviewModel::setPage(int dpiX, int dpiY) {
    const PageExtent e = PagePixels(settings, dpiX, dpiY);
    pageWidth = e.width;
    pageHeight = e.height;
}

// A cell is body only when it lies wholly between the header line and the footer line. A cell
// crossing either line is header and/or footer instead, and can be both.
bool PreviewModel::isBody(const DesignCell& c) const {
    return c.rcCell.top >= settings.headerLine && c.rcCell.bottom <= pageHeight - settings.footerLine;
}
bool PreviewModel::isHeader(const DesignCell& c) const { return c.rcCell.top < settings.headerLine; }
bool PreviewModel::isFooter(const DesignCell& c) const { return c.rcCell.bottom > pageHeight - settings.footerLine; }

int PreviewModel::cellOfColumn(int col) const {
    if (col < 0 || col >= data.columnCount()) return -1;
    std::string t;
    for (char ch : data.titles[col])
        if (ch != 'h') t += ch;
    if (t.empty()) return -1;
    // Unlike FindColumnSubId, the rest of the title is not checked for digits; atoi reads its
    // leading number. The first cell with that number is returned.
    const int no = std::atoi(t.c_str());
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].nCellNo == no) return static_cast<int>(i);
    return -1;
}

// The order matters. Heights come first, so the inserted rows get insertedRowHeight rather than
// being measured. The total is inserted before the subtotals, so it covers data rows only and
// stays last. Pagination runs on the final rows.
void PreviewModel::prepare(const TextMeasure& m) {
    if (hasData) computeRowHeights(m);
    decideFlags();
    if (wantTotal && hasData) insertTotal();
    if (wantSubtotals && hasData) insertSubtotals();
    paginate();
}

void PreviewModel::computeRowHeights(const TextMeasure& m) {
    const int cols = data.columnCount();
    std::vector<int> colCell(cols);
    for (int c = 0; c < cols; ++c) colCell[c] = cellOfColumn(c);
    // A row never grows past the page minus at least 100 pixels each for header and footer. For
    // example, pageHeight 1100, headerLine 150 and footerLine 60 give 1100 - 150 - 100 = 850.
    const int limit = pageHeight - std::max(settings.headerLine, 100) - std::max(settings.footerLine, 100);
    std::vector<int> textHeight(cols, 0);
    for (int c = 0; c < cols; ++c)
        if (colCell[c] >= 0) textHeight[c] = m.height(cells[colCell[c]]);
    rowHeights.assign(data.rows.size(), 0);
    const int firstCell = cols > 0 ? colCell[0] : -1;
    // Total and subtotal rows later take the height of the first column's cell, or 25 when that
    // column has no cell.
    insertedRowHeight = firstCell >= 0 ? std::max(1, cells[firstCell].rcCell.height()) : 25;
    for (size_t r = 0; r < data.rows.size(); ++r) {
        const auto& row = data.rows[r];
        int height = 0;
        bool first = true;
        for (int c = 0; c < cols; ++c) {
            if (colCell[c] < 0) continue;
            const DesignCell& cell = cells[colCell[c]];
            const std::string& text = c < static_cast<int>(row.size()) ? row[c] : std::string();
            int v;
            // A picture keeps its cell's design height and is not measured as text.
            if (PictureIndex(text) >= 0) {
                v = cell.rcCell.height();
            } else {
                const int w = text.empty() ? 0 : m.width(text, cell);
                const int cw = std::max(1, cell.rcCell.width() - 4);
                // Wrapped text takes one line per full cell width plus one, with 4 pixels of
                // padding per line. For example, a 104-pixel cell (100 usable), a text 250 wide
                // and a text height of 16 give (2 + 1) * 20 = 60.
                v = w > cw ? (w / cw + 1) * (textHeight[c] + 4) : textHeight[c] + 4;
            }
            v = std::min(v, limit);
            if (first) {
                // Only the first bound column raises the row to its cell's design height. Later
                // columns can raise it only by their measured text.
                height = std::min(std::max(v, cell.rcCell.height()), std::max(limit, 1));
                first = false;
            } else if (v > height) {
                height = v;
            }
        }
        rowHeights[r] = std::max(height, 1);
    }
}

// In card mode there are neither totals nor subtotals. Since subtotals need some body cell,
// wantSubtotals being true always implies wantTotal.
void PreviewModel::decideFlags() {
    wantSubtotals = wantTotal = false;
    if (settings.cardMode()) return;
    for (const DesignCell& c : cells)
        if (isBody(c)) wantTotal = true;
    const int firstCell = cellOfColumn(0);
    // Subtotals need the first data column's cell to merge equal texts, because the groups are
    // runs of equal first-column texts.
    if (firstCell < 0 || !cells[firstCell].bMergeSame) return;
    for (size_t i = 0; i < cells.size(); ++i)
        if (static_cast<int>(i) != firstCell && isBody(cells[i]) && cells[i].nSubtotalFunc != 0) wantSubtotals = true;
}

// Each column whose cell has a total function gets the statistic over every row present; the first
// column is then overwritten with the row's label.
void PreviewModel::insertTotal() {
    const int cols = data.columnCount();
    std::vector<std::string> row(cols);
    const int last = static_cast<int>(data.rows.size()) - 1;
    for (int c = 0; c < cols; ++c) {
        const int cell = cellOfColumn(c);
        if (cell >= 0 && cells[cell].nTotalFunc > 0) row[c] = Statistic(data, c, 0, last, cells[cell].nTotalFunc);
    }
    if (cols > 0) row[0] = "统计";
    data.rows.push_back(std::move(row));
    // A height is appended only while rowHeights is in step with the rows, so rowHeights stays
    // either aligned or untouched.
    if (rowHeights.size() + 1 == data.rows.size()) rowHeights.push_back(insertedRowHeight);
}

void PreviewModel::insertSubtotals() {
    const int cols = data.columnCount();
    if (cols == 0) return;
    std::vector<int> func(cols, 0);
    for (int c = 0; c < cols; ++c) {
        const int cell = cellOfColumn(c);
        if (cell >= 0) func[c] = cells[cell].nSubtotalFunc;
    }
    // The total row, which is always there with subtotals, stays last and forms no group.
    const int end = static_cast<int>(data.rows.size()) - (wantTotal ? 1 : 0);
    std::vector<std::vector<std::string>> out;
    std::vector<int> heights;
    out.reserve(data.rows.size() + data.rows.size() / 4 + 2);
    const bool haveHeights = rowHeights.size() == data.rows.size();
    int start = 0;
    for (int r = 0; r < end; ++r) {
        out.push_back(std::move(data.rows[r]));
        if (haveHeights) heights.push_back(rowHeights[r]);
        // A group ends where the next row's first text differs. For first texts A, A, B followed
        // by the total row, end is 3. A subtotal follows out rows 0..1, another follows row 3 (B),
        // and the total row is copied after them.
        const bool groupEnds = r + 1 == end || data.rows[r + 1][0] != out.back()[0];
        if (!groupEnds) continue;
        std::vector<std::string> sub(cols);
        // The group's rows were already moved out: they are the last ones of out.
        const int last = static_cast<int>(out.size()) - 1, first = last - (r - start);
        for (int c = 1; c < cols; ++c)
            if (func[c] > 0) sub[c] = statisticOver(out, c, first, last, func[c]);
        sub[0] = "小计";
        out.push_back(std::move(sub));
        if (haveHeights) heights.push_back(insertedRowHeight);
        start = r + 1;
    }
    // The rows from end onward (the total row, if any) are appended unchanged after the last
    // subtotal.
    for (int r = end; r < static_cast<int>(data.rows.size()); ++r) {
        out.push_back(std::move(data.rows[r]));
        if (haveHeights) heights.push_back(rowHeights[r]);
    }
    data.rows = std::move(out);
    if (haveHeights) rowHeights = std::move(heights);
}

// Returns 0 when no cell is bound.
int PreviewModel::detailTop() const {
    int top = 0;
    bool any = false;
    for (const DesignCell& c : cells)
        if (c.nDataSourceId >= 0) {
            top = any ? std::max(top, c.rcCell.top) : c.rcCell.top;
            any = true;
        }
    return top;
}

// Each page is a range of row indexes. Rows are packed until the next one would overflow the room
// left for rows.
void PreviewModel::paginate() {
    pages.clear();
    const int rows = static_cast<int>(data.rows.size());
    if (settings.cardMode()) {
        // In card mode each row is its own page. With no rows, one page {0, 0} is still made.
        for (int r = 0; r < std::max(rows, 1); ++r) pages.push_back({r, r});
        return;
    }
    // Without data a single page with an empty range is made, so header and footer still draw.
    if (!hasData || rows == 0) {
        pages.push_back({0, -1});
        return;
    }
    const int footerReserve = std::max(settings.footerLine, 10);
    const int toDetail = detailTop() - settings.headerLine;
    // The room for rows is the page minus the header, the footer (at least 10 each) and the gap
    // from the header line to the detail row. For example, pageHeight 1100, headerLine 200,
    // footerLine 50 and detailTop 260 give 790 on the first page, and 980 on later pages when the
    // header does not repeat.
    auto room = [&](bool firstPage) {
        const bool fullHeader = firstPage || settings.headerDisplay == 2;
        const int headerReserve = fullHeader ? std::max(settings.headerLine, 10) : 10;
        return pageHeight - headerReserve - footerReserve - toDetail;
    };
    int first = 0, used = 0, avail = room(true);
    for (int r = 0; r < rows; ++r) {
        const int h = r < static_cast<int>(rowHeights.size()) ? rowHeights[r] : 0;
        // The r > first test lets a row taller than the room sit alone on a page instead of
        // looping. Rows with no height entry count as 0.
        if (used + h > avail && r > first) {
            pages.push_back({first, r - 1});
            first = r;
            used = 0;
            avail = room(false);
        }
        used += h;
    }
    pages.push_back({first, rows - 1});
}

std::vector<DrawItem> PreviewModel::layoutPage(int page) {
    std::vector<DrawItem> out;
    // An out-of-range page number yields nothing to draw.
    if (page < 1 || page > pageCount()) return out;
    const bool firstPage = page == 1, lastPage = page == pageCount();
    const PageRange range = pages[page - 1];
    const bool report = !settings.cardMode();
    const int bottomLine = pageHeight - settings.footerLine;
    auto fixed = [&](const DesignCell& c, const Rect& r, const std::string& text) {
        DrawItem d{r, &c, text};
        d.image = PictureIndex(text);
        d.wrap = report && settings.autoHeight;
        out.push_back(std::move(d));
    };
    // Header band.
    if (firstPage || settings.headerDisplay == 2)
        for (const DesignCell& c : cells)
            if (c.rcCell.top < settings.headerLine) fixed(c, c.rcCell, c.strText);
    // Body.
    int shift = 0;
    // When the header is not repeated, later pages shift the body up so only 10 pixels stay above
    // it, matching the reserve that paginate's room uses.
    if (report && !firstPage && settings.headerDisplay != 2 && settings.headerLine > 10) shift = -(settings.headerLine - 10);
    for (const DesignCell& c : cells) {
        if (!(c.rcCell.top >= settings.headerLine && c.rcCell.bottom <= bottomLine)) continue;
        // In card mode each bound cell shows its column's text from the page's single row. A bound
        // cell without a field is drawn with its text hidden.
        if (!report) {
            if (c.nDataSourceId >= 0 && !c.strField.empty()) {
                const int col = FindColumnSubId(data, c.nCellNo);
                if (col < 0) {
                    errors.push_back("FindColumnSubId 没能找到对应的ID");
                    continue;
                }
                const int r = range.first;
                std::string text;
                if (hasData && r < static_cast<int>(data.rows.size()) && col < static_cast<int>(data.rows[r].size()))
                    text = data.rows[r][col];
                fixed(c, c.rcCell, text);
            } else if (c.nDataSourceId < 0) {
                fixed(c, c.rcCell, c.strText);
            } else {
                DrawItem d{c.rcCell, &c, {}};
                d.showText = false;
                out.push_back(std::move(d));
            }
            continue;
        }
        const Rect base = c.rcCell.moved(0, shift);
        if (c.nDataSourceId < 0) {
            fixed(c, base, c.strText);
            continue;
        }
        int col = -1;
        if (!c.strField.empty()) {
            col = FindColumnSubId(data, c.nCellNo);
            if (col < 0) {
                // In report mode a missing column is recorded only when data is loaded; the cell
                // is skipped either way.
                if (hasData) errors.push_back("FindColumnSubId 没能找到对应的ID");
                continue;
            }
        }
        int y = base.top;
        for (int r = range.first; r <= range.last; ++r) {
            auto textOf = [&](int row) -> std::string {
                if (col < 0) return c.strText;
                const auto& cells = data.rows[row];
                return col < static_cast<int>(cells.size()) ? cells[col] : std::string();
            };
            auto heightOf = [&](int row) {
                return settings.autoHeight && row < static_cast<int>(rowHeights.size()) ? rowHeights[row]
                                                                                        : c.rcCell.height();
            };
            const std::string text = textOf(r);
            int h = heightOf(r);
            int last = r;
            // With merging, consecutive rows on this page with the same text become one rectangle
            // whose height is the sum of theirs. Merging never crosses a page boundary.
            if (c.bMergeSame)
                while (last + 1 <= range.last && textOf(last + 1) == text) h += heightOf(++last);
            fixed(c, Rect{base.left, y, base.right, y + h}, text);
            y += h;
            r = last;
        }
    }
    // Footer band.
    if (lastPage || settings.footerDisplay == 2)
        for (const DesignCell& c : cells)
            if (c.rcCell.bottom > bottomLine) fixed(c, c.rcCell, c.strText);
    return out;
}

// Each data column takes the width of its cell, or 80 pixels when it has none.
SheetLayout LayoutSheet(const PreviewModel& m) {
    SheetLayout s;
    int cols = m.data.columnCount();
    std::vector<int> left(cols, 0);
    for (int c = 0; c < cols; ++c) {
        const int cell = m.cellOfColumn(c);
        s.columnWidths.push_back(cell >= 0 ? m.cells[cell].rcCell.width() : 80);
        // A column without a cell starts where the previous one ends. For example, a first cell at
        // left 20 and width 100 puts column 1 at 120.
        left[c] = cell >= 0 ? m.cells[cell].rcCell.left : (c ? left[c - 1] + s.columnWidths[c - 1] : 0);
    }
    if (cols == 0) {
        // No data (an empty month): the header and footer still export. Their own left edges
        // make the columns, so cells keep their left-to-right order.
        int right = 0;
        for (const DesignCell& c : m.cells) left.push_back(c.rcCell.left), right = std::max(right, c.rcCell.right);
        std::sort(left.begin(), left.end());
        left.erase(std::unique(left.begin(), left.end()), left.end());
        for (size_t i = 0; i < left.size(); ++i)
            s.columnWidths.push_back(std::max(1, (i + 1 < left.size() ? left[i + 1] : right) - left[i]));
        cols = static_cast<int>(left.size());
    }
    int detail = -1, lowest = 0;
    for (const DesignCell& c : m.cells) {
        lowest = std::max(lowest, c.rcCell.bottom);
        if (m.isBody(c) && c.nDataSourceId >= 0) detail = detail < 0 ? c.rcCell.top : std::min(detail, c.rcCell.top);
    }
    if (detail < 0) detail = lowest;
    // Everything above the detail row becomes rows of 16 pixels plus one: a detail top of 250
    // gives 16 rows.
    s.rowsAbove = detail / 16 + 1;
    // A cell covers the data columns whose left edge lies inside it, at least the nearest one.
    auto span = [&](const Rect& r, int& first, int& last) {
        first = last = -1;
        for (int c = 0; c < cols; ++c)
            if (left[c] >= r.left && left[c] < r.right) {
                if (first < 0) first = c;
                last = c;
            }
        if (first >= 0) return;
        int best = 0, dist = 1 << 30;
        for (int c = 0; c < cols; ++c) {
            const int d = std::abs(left[c] - r.left);
            if (d < dist) {
                dist = d;
                best = c;
            }
        }
        first = last = best;
    };
    // Pictures are left out; the caller gets nothing to adjust for them.
    auto place = [&](const DesignCell& c, int rowOffset, int top) -> SheetCell* {
        // Nothing is placed when there are no columns.
        if (PictureIndex(c.strText) >= 0 || IsPictureName(c.strText) || cols == 0) return nullptr;
        SheetCell sc;
        span(c.rcCell, sc.col, sc.lastCol);
        // Rows count whole 16-pixel steps from the given top. The last row uses bottom - 1, so a
        // cell ending exactly on a boundary does not take the next row.
        sc.row = rowOffset + (c.rcCell.top - top) / 16;
        sc.lastRow = std::max(sc.row, rowOffset + (c.rcCell.bottom - 1 - top) / 16);
        sc.text = c.strText;
        s.cells.push_back(std::move(sc));
        return &s.cells.back();
    };
    // The returned pointer is used here before anything else is pushed to s.cells, so it still
    // points at the cell just added. The cell is clamped into the rows above the data.
    auto keepAbove = [&](SheetCell* sc) {
        if (!sc) return;
        sc->lastRow = std::min(sc->lastRow, s.rowsAbove - 1);
        sc->row = std::min(sc->row, sc->lastRow);
    };
    std::vector<const DesignCell*> header, footer;
    for (const DesignCell& c : m.cells) {
        if (m.isBody(c)) continue;
        (c.rcCell.top < detail ? header : footer).push_back(&c);
    }
    auto byLeft = [](const DesignCell* a, const DesignCell* b) {
        return a->rcCell.top != b->rcCell.top ? a->rcCell.top < b->rcCell.top : a->rcCell.left < b->rcCell.left;
    };
    std::stable_sort(header.begin(), header.end(), byLeft);
    std::stable_sort(footer.begin(), footer.end(), byLeft);
    // Header cells are those outside the body that start above the detail row. All others outside
    // the body, including those crossing the footer line, are placed after the data.
    for (const DesignCell* c : header) keepAbove(place(*c, 0, 0));
    // Unbound body cells (titles of the detail row and the like) stay above the data.
    for (const DesignCell& c : m.cells)
        if (m.isBody(c) && c.nDataSourceId < 0 && c.rcCell.top < detail) keepAbove(place(c, 0, 0));
    int row = s.rowsAbove;
    if (m.hasData)
        for (const auto& r : m.data.rows) {
            for (int c = 0; c < cols && c < static_cast<int>(r.size()); ++c) {
                if (r[c].empty() || PictureIndex(r[c]) >= 0) continue;
                // One single-cell entry is made for each non-empty, non-picture text. Data rows
                // follow the rows above one to one, and empty rows still take a row.
                s.cells.push_back({row, c, row, c, r[c]});
            }
            ++row;
        }
    int footerTop = 0;
    // Footer rows are counted from the top of the first footer cell in sorted order, starting
    // right after the last data row.
    if (!footer.empty()) footerTop = footer.front()->rcCell.top;
    for (const DesignCell* c : footer) place(*c, row, footerTop);
    return s;
}

} // namespace report
