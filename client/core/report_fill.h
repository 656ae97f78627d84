#pragma once
// Filling a template with data: the data table, pictures, row heights, totals and subtotals,
// pages, what each page draws, and the grid of a spreadsheet export. Text measuring is handed in,
// so the rules run (and are tested) without a display.
#include <functional>
#include <string>
#include <vector>

#include "client/core/report_model.h"

namespace report {

struct DataTable {
    std::vector<std::string> titles; // "h" + cell number
    std::vector<std::vector<std::string>> rows;
    int columnCount() const { return static_cast<int>(titles.size()); }
};

// The column whose title, with every "h" removed, is the cell number; -1 none.
int FindColumnSubId(const DataTable& data, int cellNo);

// The value a statistic reads from a text: the number it starts with once everything but
// digits, the point and the minus sign is dropped ("-3" reads -3, "12.5" reads 12.5).
double StatValue(const std::string& text);
// The statistic of column col over rows a..b (inclusive), as the text the row shows.
std::string Statistic(const DataTable& data, int col, int a, int b, int func);

struct PageRange {
    int first = 0, last = -1; // data rows, inclusive; last < first when the page has none
};

// A text that names a server picture ("@path_..."), and the index of a fetched one ("@PATH_S_n").
bool IsPictureName(const std::string& text);
int PictureIndex(const std::string& text); // -1 when not a valid picture index text

struct DrawItem {
    Rect rect;           // on the page, design pixels
    const DesignCell* cell;   // font, colours, borders, alignment
    std::string text;
    bool showText = true;
    bool wrap = false;   // auto height: break a text wider than the rectangle into lines
    int image = -1;      // a picture instead of the text
};

struct TextMeasure {
    std::function<int(const std::string& text, const DesignCell& cell)> width;
    std::function<int(const DesignCell& cell)> height;
};

class PreviewModel {
public:
    ReportSettings settings;
    std::vector<DesignCell> cells; // relative to the page
    DataTable data;
    bool hasData = false;
    bool wantSubtotals = false, wantTotal = false;
    std::vector<int> rowHeights;
    int insertedRowHeight = 25; // total and subtotal rows: the first data column's cell height
    std::vector<PageRange> pages;
    int pageWidth = 0, pageHeight = 0; // design pixels
    std::vector<std::string> errors;   // FindColumnSubId failures met while laying out

    // Sets the page size for the resolution the template was designed at.
    void setPage(int dpiX, int dpiY);
    bool isBody(const DesignCell& c) const;
    bool isHeader(const DesignCell& c) const;
    bool isFooter(const DesignCell& c) const;
    int cellOfColumn(int col) const; // index into cells, -1 none

    // Row heights, totals, subtotals and pages (the loading steps after the data arrived).
    void prepare(const TextMeasure& m);
    void computeRowHeights(const TextMeasure& m);
    void decideFlags();
    void insertTotal();     // InSertTotaldata
    void insertSubtotals(); // InSertSubtotaldata
    void paginate();
    int pageCount() const { return static_cast<int>(pages.size()); }
    // The largest top of the bound cells, relative to the page.
    int detailTop() const;

    // What page n (1-based) draws, in painting order.
    std::vector<DrawItem> layoutPage(int page);
};

// The spreadsheet grid of an export: one column per data column, one row per 16 pixels above
// the data, one row per data row, then the footer.
struct SheetCell {
    int row = 0, col = 0, lastRow = 0, lastCol = 0;
    std::string text;
};
struct SheetLayout {
    std::vector<int> columnWidths; // design pixels
    int rowsAbove = 0;
    std::vector<SheetCell> cells;
};
SheetLayout LayoutSheet(const PreviewModel& m);

} // namespace report
