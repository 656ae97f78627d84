/*
 * Exercises the designer's editing model. A DesignModel lays out a page and holds the template's
 * cells, a selection flag on each cell and a current-cell index. Its commands (spacing, alignment,
 * sizing, clipboard, adding, moving, resizing, clicking and rubber-band selection) change cell
 * rectangles and set the settings' modified flag when they succeed. Expected rectangles are in
 * canvas coordinates, so every expected value depends on where layoutPage puts the page.
 */
#include <gtest/gtest.h>

#include "client/core/report_design.h"

using namespace report;

namespace {

// An A4 page at 96 dpi, its corner at (100, 100) on the canvas.
DesignModel model() {
    DesignModel m;
    // layoutPage sets m.page, whose bounds the add, move and resize tests read for clamping.
    m.layoutPage();
    return m;
}

// Appends a cell, selected by default, numbered by NextCellNo over the existing cells, and returns
// its index. It bypasses the model's commands, so the modified flag stays unset.
int add(DesignModel& m, Rect r, bool selected = true) {
    DesignCell c;
    c.rcCell = r;
    c.bSelected = selected;
    c.nCellNo = NextCellNo(m.tpl.cells);
    m.tpl.cells.push_back(c);
    return static_cast<int>(m.tpl.cells.size()) - 1;
}

} // namespace

TEST(Designer, HorizontalSpacingNeedsThreeCellsAndSpreadsThem) {
    DesignModel m = model();
    add(m, {200, 200, 250, 220});
    add(m, {400, 200, 450, 220});
    // With only two cells there is nothing to spread, so the command fails and the template stays
    // unmodified.
    EXPECT_FALSE(m.spaceHorizontal());
    EXPECT_FALSE(m.tpl.settings.modified);
    m.tpl.cells.clear();
    // Widths 50, 50, 50 spanning 200..450 (0..250 from the first): lefts at 0, 100 and 200.
    add(m, {400, 200, 450, 220});
    add(m, {200, 200, 250, 220});
    add(m, {230, 300, 280, 320});
    ASSERT_TRUE(m.spaceHorizontal());
    EXPECT_EQ(m.tpl.cells[1].rcCell.left, 200);
    EXPECT_EQ(m.tpl.cells[2].rcCell.left, 300);
    EXPECT_EQ(m.tpl.cells[0].rcCell.left, 400);
    EXPECT_EQ(m.tpl.cells[2].rcCell.top, 300) << "spacing moves along one axis only";
    EXPECT_TRUE(m.tpl.settings.modified);
}

TEST(Designer, SpacingWithoutRoomChainsInstead) {
    DesignModel m = model();
    // The three widths of 100 add up to 300 but the span is only 200..380, so no gap fits. Each
    // cell is put against the previous cell's right edge (300, then 400) and takes the first
    // cell's top of 200 while keeping its own height of 20.
    add(m, {200, 200, 300, 220});
    add(m, {250, 240, 350, 260});
    add(m, {280, 260, 380, 280});
    ASSERT_TRUE(m.spaceHorizontal());
    EXPECT_EQ(m.tpl.cells[1].rcCell, (Rect{300, 200, 400, 220}));
    EXPECT_EQ(m.tpl.cells[2].rcCell, (Rect{400, 200, 500, 220}));
}

TEST(Designer, AlignmentAndEqualSizeFollowTheCurrentCell) {
    struct Case {
        bool (DesignModel::*cmd)();
        Rect expect;
    };
    // The expected values come from reference cell 0, (150,200)-(250,225), and cell 1,
    // (400,300)-(460,340), which is 60 by 40. Alignment moves cell 1 and keeps its size, so
    // alignBottom puts its bottom at 225 and its top at 185. The equal-size commands keep cell 1's
    // top-left corner. Chaining puts cell 1 under the reference at its left (top 225) or beside it
    // at its top (left 250).
    const Case cases[] = {
        {&DesignModel::alignLeft, {150, 300, 210, 340}},   {&DesignModel::alignRight, {190, 300, 250, 340}},
        {&DesignModel::alignTop, {400, 200, 460, 240}},    {&DesignModel::alignBottom, {400, 185, 460, 225}},
        {&DesignModel::equalWidth, {400, 300, 500, 340}},  {&DesignModel::equalHeight, {400, 300, 460, 325}},
        {&DesignModel::equalSize, {400, 300, 500, 325}},   {&DesignModel::chainVertical, {150, 225, 210, 265}},
        {&DesignModel::chainHorizontal, {250, 200, 310, 240}},
    };
    for (const Case& c : cases) {
        DesignModel m = model();
        add(m, {150, 200, 250, 225});
        add(m, {400, 300, 460, 340});
        add(m, {600, 600, 650, 650}, false);
        // The current cell is the reference: it is also selected but is never moved.
        m.current = 0;
        ASSERT_TRUE((m.*c.cmd)());
        EXPECT_EQ(m.tpl.cells[1].rcCell, c.expect);
        EXPECT_EQ(m.tpl.cells[0].rcCell, (Rect{150, 200, 250, 225})) << "the reference stays";
        EXPECT_EQ(m.tpl.cells[2].rcCell, (Rect{600, 600, 650, 650})) << "unselected cells stay";
    }
    // Nothing sets current in this model, so alignment has no reference and is refused.
    DesignModel none = model();
    add(none, {150, 200, 250, 225});
    EXPECT_FALSE(none.alignLeft()) << "no current cell";
}

TEST(Designer, PasteCascadesAndNumbersCells) {
    // Each paste shifts the copy 3 right and 5 down from the previous paste and takes the next
    // free number. It then leaves only the pasted cell selected and makes it current.
    DesignModel m = model();
    add(m, {200, 200, 280, 225});
    m.copy();
    ASSERT_TRUE(m.paste());
    ASSERT_TRUE(m.paste());
    ASSERT_EQ(m.tpl.cells.size(), 3u);
    EXPECT_EQ(m.tpl.cells[1].rcCell, (Rect{203, 205, 283, 230}));
    EXPECT_EQ(m.tpl.cells[2].rcCell, (Rect{206, 210, 286, 235}));
    EXPECT_EQ(m.tpl.cells[1].nCellNo, 2);
    EXPECT_EQ(m.tpl.cells[2].nCellNo, 3);
    EXPECT_EQ(m.selected(), std::vector<int>{2});
    EXPECT_EQ(m.current, 2);

    // A cut pastes once.
    m.selectOnly(0);
    // The cut removes cell 0 and frees number 1, which the following paste takes back.
    ASSERT_TRUE(m.cut());
    ASSERT_TRUE(m.paste());
    EXPECT_FALSE(m.paste());
    EXPECT_EQ(m.tpl.cells.back().nCellNo, 1) << "the smallest free number";
}

TEST(Designer, NewCellsFromAddMode) {
    DesignModel m = model();
    // A 5 x 5 drag gives the default size at the release point.
    m.addCell(300, 300, 305, 305);
    // The default size is 80 by 25, with its top-left corner at the release point (305,305).
    EXPECT_EQ(m.tpl.cells[0].rcCell, (Rect{305, 305, 385, 330}));
    // A larger drag gives its own rectangle, normalised.
    m.addCell(500, 400, 420, 380);
    // The corners are swapped so that left is less than right and top is less than bottom. The new
    // cell gets number 2 and becomes the only selection.
    EXPECT_EQ(m.tpl.cells[1].rcCell, (Rect{420, 380, 500, 400}));
    EXPECT_EQ(m.tpl.cells[1].nCellNo, 2);
    EXPECT_EQ(m.selected(), std::vector<int>{1});
    // A release outside the page is clamped into it.
    m.addCell(120, 120, 5, 5);
    // The normalised rectangle starts at (5,5), above and to the left of the page, so its corner
    // is moved onto the page's top-left.
    EXPECT_EQ(m.tpl.cells[2].rcCell.left, m.page.left);
    EXPECT_EQ(m.tpl.cells[2].rcCell.top, m.page.top);
}

TEST(Designer, MovesAndResizesStayInsideThePage) {
    DesignModel m = model();
    const int right = m.page.right;
    add(m, {right - 83, 200, right - 3, 225});
    // Dragging stops one step before the right edge is reached.
    EXPECT_TRUE(m.dragSelected(2, 0));
    // After the 2-pixel drag the right edge sits at right - 1, and one more pixel would reach the
    // page edge, so the drag is refused.
    EXPECT_FALSE(m.dragSelected(1, 0));
    EXPECT_EQ(m.tpl.cells[0].rcCell.right, right - 1);
    // Arrows may touch the edge but not cross it; the whole selection or nothing.
    add(m, {200, 300, 280, 325});
    // Both cells are selected. The first move puts cell 0 exactly on the edge. The second is
    // refused for both cells because cell 0 would cross the edge, so cell 1 stays at 201.
    EXPECT_TRUE(m.moveSelected(1, 0));
    EXPECT_FALSE(m.moveSelected(1, 0));
    EXPECT_EQ(m.tpl.cells[1].rcCell.left, 201);
    // Shift+arrows: a cell never gets a negative size and does not grow past the edge.
    EXPECT_FALSE(m.resizeSelected(1, 0));
    m.selectOnly(1);
    // Thirty one-pixel shrinks of a 25-pixel-high cell stop at height 0, and the extra calls
    // change nothing.
    for (int i = 0; i < 30; ++i) m.resizeSelected(0, -1);
    EXPECT_EQ(m.tpl.cells[1].rcCell.height(), 0);
    // A handle never reaches the opposite edge.
    m.selectOnly(1);
    // Handle 8 moves the right edge here. A value of 201 would meet the left edge at 201 and is
    // refused, while 350 is accepted.
    EXPECT_FALSE(m.resizeCurrent(8, 201, 0));
    EXPECT_TRUE(m.resizeCurrent(8, 350, 0));
    EXPECT_EQ(m.tpl.cells[1].rcCell.right, 350);
}

TEST(Designer, ClicksAndRubberBand) {
    DesignModel m = model();
    add(m, {200, 200, 300, 250}, false);
    add(m, {250, 220, 350, 270}, false);
    add(m, {500, 500, 550, 520}, false);
    // The point lies inside both overlapping cells, and a plain click selects only cell 0.
    m.click(260, 230, false, false);
    EXPECT_EQ(m.selected(), std::vector<int>{0});
    // With the fourth argument set, the click adds cell 1, the other cell under the point, and
    // makes it current.
    m.click(260, 230, false, true);
    EXPECT_EQ(m.selected(), (std::vector<int>{0, 1}));
    EXPECT_EQ(m.current, 1);
    m.click(210, 210, true, false); // Ctrl deselects the first; the current cell stays
    EXPECT_EQ(m.selected(), std::vector<int>{1});
    // A plain click on empty canvas clears the selection and sets current to -1.
    m.click(600, 600, false, false);
    EXPECT_TRUE(m.selected().empty());
    EXPECT_EQ(m.current, -1);
    // The corners are given reversed and are normalised before the covered cells are found. The
    // selected cell becomes current.
    m.rubberBand({560, 520, 350, 400}); // touches cell 2 at its corner
    EXPECT_EQ(m.selected(), std::vector<int>{2});
    EXPECT_EQ(m.current, 2);
}

TEST(Designer, BindingMarkerOnlyOnBoundCellsLargerThanSeven) {
    DesignCell c;
    c.nDataSourceId = 2;
    // A 7 by 7 cell is too small for the marker and 8 by 8 is large enough. With nDataSourceId set
    // to -1 the cell counts as unbound and has no marker.
    c.rcCell = {0, 0, 7, 7};
    EXPECT_FALSE(DesignModel::hasMarker(c));
    c.rcCell = {0, 0, 8, 8};
    EXPECT_TRUE(DesignModel::hasMarker(c));
    c.nDataSourceId = -1;
    EXPECT_FALSE(DesignModel::hasMarker(c));
}
