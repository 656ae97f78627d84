#include <gtest/gtest.h>

#include "client/core/report_fill.h"

using namespace report;

namespace {

// Every character 6 pixels wide, text 12 high: rows of one line are 16 pixels.
TextMeasure fixedMeasure() {
    return {[](const std::string& t, const DesignCell&) { return static_cast<int>(t.size()) * 6; },
            [](const DesignCell&) { return 12; }};
}

DesignCell cell(int no, Rect r, int ds = -1, const char* field = "", const char* text = "") {
    DesignCell c;
    c.nCellNo = no;
    c.rcCell = r;
    c.nDataSourceId = ds;
    c.strField = field;
    c.strText = text;
    c.bSelected = 0;
    return c;
}

// A4 at 96 dpi (793 x 1122), header line 80, footer line 70, one detail row at 100..116.
PreviewModel model(int rows, int mode = 2) {
    PreviewModel m;
    m.settings.mode = mode;
    m.setPage(96, 96);
    m.cells.push_back(cell(1, {10, 10, 300, 40}, -1, "", "花名册"));
    m.cells.push_back(cell(2, {10, 100, 110, 116}, 1, "Dep"));
    m.cells.push_back(cell(3, {110, 100, 210, 116}, 1, "Name"));
    m.cells.push_back(cell(4, {10, 1070, 300, 1100}, -1, "", "页脚"));
    m.data.titles = {"h2", "h3"};
    for (int i = 0; i < rows; ++i) m.data.rows.push_back({"部门" + std::to_string(i / 10), std::to_string(i)});
    m.hasData = rows > 0;
    return m;
}

} // namespace

TEST(ReportStatistic, SignsAndDecimalsCount) {
    DataTable t;
    t.titles = {"h1"};
    t.rows = {{"10"}, {"2.9"}, {"  "}};
    EXPECT_EQ(Statistic(t, 0, 0, 2, StatSum), "总数:12.90");
    EXPECT_EQ(Statistic(t, 0, 0, 2, StatCount), "个数:2");
    EXPECT_EQ(Statistic(t, 0, 0, 2, StatAverage), "平均值:6.45");
    t.rows = {{"5"}, {"-3"}, {"￥1,200"}, {"12.5"}};
    EXPECT_EQ(Statistic(t, 0, 0, 3, StatSum), "总数:1214.50");
    EXPECT_EQ(Statistic(t, 0, 0, 3, StatMin), "最小:-3");
    EXPECT_EQ(Statistic(t, 0, 0, 3, StatMax), "最大1200");
    // Empty texts count for no statistic: {"", 5, 7} gave "最小:0".
    struct Case {
        std::vector<std::string> texts;
        const char *min, *max, *count, *avg;
    };
    const Case cases[] = {
        {{"", "5", "7"}, "最小:5", "最大7", "个数:2", "平均值:6.00"},
        {{"-4", "", "-9"}, "最小:-9", "最大-4", "个数:2", "平均值:-6.50"}, // a first value below 0 is no floor
        {{"", " "}, "最小:-", "最大-", "个数:0", "平均值:-"},
        {{"3"}, "最小:3", "最大3", "个数:1", "平均值:3.00"},
    };
    for (const auto& c : cases) {
        t.rows.clear();
        for (const auto& x : c.texts) t.rows.push_back({x});
        const int last = static_cast<int>(c.texts.size()) - 1;
        EXPECT_EQ(Statistic(t, 0, 0, last, StatMin), c.min);
        EXPECT_EQ(Statistic(t, 0, 0, last, StatMax), c.max);
        EXPECT_EQ(Statistic(t, 0, 0, last, StatCount), c.count);
        EXPECT_EQ(Statistic(t, 0, 0, last, StatAverage), c.avg);
    }
}

TEST(ReportFill, FindColumnBySubId) {
    DataTable t;
    t.titles = {"h3", "h12", "hh5"};
    EXPECT_EQ(FindColumnSubId(t, 12), 1);
    EXPECT_EQ(FindColumnSubId(t, 5), 2);
    EXPECT_EQ(FindColumnSubId(t, 4), -1);
}

TEST(ReportFill, SubtotalsAfterEachGroupAndTheTotalLast) {
    PreviewModel m = model(0);
    m.cells[1].bMergeSame = 1;
    m.cells[2].nSubtotalFunc = StatSum;
    m.cells[2].nTotalFunc = StatCount;
    m.data.rows = {{"A", "1"}, {"A", "2.5"}, {"B", "4"}};
    m.hasData = true;
    m.prepare(fixedMeasure());
    ASSERT_TRUE(m.wantSubtotals);
    std::vector<std::string> first, second;
    for (const auto& r : m.data.rows) {
        first.push_back(r[0]);
        second.push_back(r[1]);
    }
    EXPECT_EQ(first, (std::vector<std::string>{"A", "A", "小计", "B", "小计", "统计"}));
    EXPECT_EQ(second, (std::vector<std::string>{"1", "2.5", "总数:3.50", "4", "总数:4.00", "个数:3"}));
    EXPECT_EQ(m.rowHeights.size(), m.data.rows.size());
}

TEST(ReportFill, TotalRowEvenWithoutTotalsAndNoSubtotalsWithoutMerge) {
    PreviewModel m = model(3);
    m.cells[2].nSubtotalFunc = StatSum; // the first column does not merge: no subtotals
    m.prepare(fixedMeasure());
    EXPECT_FALSE(m.wantSubtotals);
    ASSERT_EQ(m.data.rows.size(), 4u);
    EXPECT_EQ(m.data.rows.back(), (std::vector<std::string>{"统计", ""}));
}

TEST(ReportPaging, CardModeAndEmptyReports) {
    struct Case { int rows, mode, pages; };
    const Case cases[] = {{3, 1, 3}, {0, 1, 1}, {0, 2, 1}};
    for (const Case& c : cases) {
        PreviewModel m = model(c.rows, c.mode);
        m.prepare(fixedMeasure());
        EXPECT_EQ(m.pageCount(), c.pages) << c.rows << " rows, mode " << c.mode;
    }
    // An empty report still draws its header and footer bands.
    PreviewModel m = model(0);
    m.prepare(fixedMeasure());
    std::vector<std::string> texts;
    for (const DrawItem& d : m.layoutPage(1)) texts.push_back(d.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"花名册", "页脚"}));
}

TEST(ReportPaging, HeaderReserveOnLaterPages) {
    // Rows of 16 pixels. Page 1: 1122 - 80 - 70 - (100 - 80) = 952 → 59 rows. Later pages
    // with the header on the first page only: 1122 - 10 - 70 - 20 = 1022 → 63 rows.
    PreviewModel m = model(200);
    m.prepare(fixedMeasure());
    ASSERT_GE(m.pageCount(), 3);
    EXPECT_EQ(m.pages[0].last - m.pages[0].first + 1, 59);
    EXPECT_EQ(m.pages[1].last - m.pages[1].first + 1, 63);
    EXPECT_EQ(m.pages.back().last, 200) << "the total row ends the last page";
    // Later pages move the body up so it starts 10 pixels below the page top.
    auto items = m.layoutPage(2);
    int bodyTop = 10000;
    for (const DrawItem& d : items)
        if (d.cell->nCellNo == 2) bodyTop = std::min(bodyTop, d.rect.top);
    EXPECT_EQ(bodyTop, 100 - 70);

    // With the header on every page every page reserves the header line.
    PreviewModel every = model(200);
    every.settings.headerDisplay = 2;
    every.prepare(fixedMeasure());
    EXPECT_EQ(every.pages[1].last - every.pages[1].first + 1, 59);
}

TEST(ReportPaging, TallRowsAndAutoHeight) {
    PreviewModel m = model(0);
    // A text twice as wide as its cell (width 96 after the margins) takes three lines' room.
    m.data.rows = {{"x", std::string(40, 'w')}, {"y", "1"}};
    m.hasData = true;
    m.computeRowHeights(fixedMeasure());
    EXPECT_EQ(m.rowHeights[0], (240 / 96 + 1) * 16);
    EXPECT_EQ(m.rowHeights[1], 16);
}

TEST(ReportPaging, MergeSameDrawsOneRectanglePerRun) {
    PreviewModel m = model(0);
    m.cells[1].bMergeSame = 1;
    m.data.rows = {{"A", "1"}, {"A", "2"}, {"B", "3"}};
    m.hasData = true;
    m.prepare(fixedMeasure());
    std::vector<std::pair<std::string, int>> merged;
    for (const DrawItem& d : m.layoutPage(1))
        if (d.cell->nCellNo == 2) merged.emplace_back(d.text, d.rect.height());
    EXPECT_EQ(merged, (std::vector<std::pair<std::string, int>>{{"A", 32}, {"B", 16}, {"统计", 16}}));
}

TEST(ReportPaging, CellWithoutDataColumnIsReported) {
    PreviewModel m = model(2);
    m.data.titles = {"h2", "h9"};
    m.prepare(fixedMeasure());
    m.layoutPage(1);
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_EQ(m.errors[0], "FindColumnSubId 没能找到对应的ID");
}

TEST(ReportSheet, GridRowsPer16PixelsAndMergedHeader) {
    PreviewModel m = model(2);
    m.prepare(fixedMeasure());
    const SheetLayout s = LayoutSheet(m);
    EXPECT_EQ(s.columnWidths, (std::vector<int>{100, 100}));
    EXPECT_EQ(s.rowsAbove, 100 / 16 + 1);
    ASSERT_FALSE(s.cells.empty());
    // The title spans both data columns on the rows it covers.
    EXPECT_EQ(s.cells[0].text, "花名册");
    EXPECT_EQ(s.cells[0].col, 0);
    EXPECT_EQ(s.cells[0].lastCol, 1);
    EXPECT_EQ(s.cells[0].row, 0);
    EXPECT_EQ(s.cells[0].lastRow, 2);
    // Data rows, the total row, then the footer.
    EXPECT_EQ(s.cells[1].row, 7);
    EXPECT_EQ(s.cells[1].text, "部门0");
    EXPECT_EQ(s.cells.back().text, "页脚");
    EXPECT_EQ(s.cells.back().row, 7 + 3);
}

// "导出Execl" crashed on an empty month (no data columns) and on a header picture: the layout
// adjusted the last cell it had written, of an empty list. The header and footer export alone.
TEST(ReportSheet, EmptyMonthAndHeaderPictureExportHeaderAndFooter) {
    struct Case {
        const char* what;
        int rows;
        const char* headerText;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"no rows", 0, "花名册", {"花名册", "页脚"}},
        {"picture in the header, no rows", 0, "@path_logo.png", {"页脚"}},
        {"picture in the header, two rows", 2, "@Path_S_0", {"部门0", "0", "部门0", "1", "统计", "页脚"}},
    };
    for (const auto& c : cases) {
        PreviewModel m = model(c.rows);
        m.cells[0].strText = c.headerText;
        if (c.rows == 0) m.data.titles.clear();
        m.prepare(fixedMeasure());
        const SheetLayout s = LayoutSheet(m);
        std::vector<std::string> texts;
        for (const auto& sc : s.cells) texts.push_back(sc.text);
        EXPECT_EQ(texts, c.expect) << c.what;
        for (const auto& sc : s.cells) {
            EXPECT_GE(sc.col, 0) << c.what;
            EXPECT_LT(sc.lastCol, static_cast<int>(s.columnWidths.size())) << c.what;
        }
    }
}
