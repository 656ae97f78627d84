#pragma once
// The designer's editing rules on a template's cells, without any drawing: selection, the
// alignment, chaining, spacing and sizing commands, the clipboard with its paste cascade, new
// cells, moves and resizes that never leave the page.
#include <vector>

#include "client/core/report_model.h"

namespace report {

class DesignModel {
public:
    Template tpl;
    int current = -1; // the reference cell of the alignment and sizing commands
    std::vector<DesignCell> clipboard;
    bool clipboardIsCut = false;
    Rect page; // on the canvas
    int dpiX = 96, dpiY = 96;

    // Recomputes the page rectangle from the settings and the resolution.
    void layoutPage();
    void newTemplate();

    std::vector<int> selected() const;
    void clearSelection();
    void selectAll();
    void selectOnly(int index);
    void touch() { tpl.settings.modified = true; }

    // Each returns true when something changed (and then sets the modified flag).
    bool alignLeft();
    bool alignRight();
    bool alignTop();
    bool alignBottom();
    bool chainHorizontal(); // "水平拼接"
    bool chainVertical();   // "垂直拼接"
    bool spaceHorizontal(); // "水平等距"
    bool spaceVertical();   // "垂直等距"
    bool equalWidth();
    bool equalHeight();
    bool equalSize();
    bool deleteSelected();
    void copy();
    bool cut();
    bool paste();

    // Arrow keys: move by one pixel, or with Shift resize the bottom/right edge.
    bool moveSelected(int dx, int dy);          // refused as a whole when a cell would leave the page
    bool resizeSelected(int dw, int dh);
    // Dragging: every selected cell must stay strictly inside the page, or the step is skipped.
    bool dragSelected(int dx, int dy);

    // Handles 1..8 of the current cell (1 top-left, 2 top-middle, 3 top-right, 4 bottom-left,
    // 5 bottom-middle, 6 bottom-right, 7 left-middle, 8 right-middle); 0 none.
    int handleAt(int x, int y) const;
    static Rect handleRect(const Rect& cell, int handle);
    // Moves the edge(s) of the handle to the point when it stays strictly inside the page and
    // does not reach the opposite edge.
    bool resizeCurrent(int handle, int x, int y);

    // A cell made in add-cell mode: the press-release rectangle when it is more than 10 pixels
    // in either direction, else the default 80 x 25 at the release point (clamped into the page).
    int addCell(int pressX, int pressY, int releaseX, int releaseY);
    // A click without dragging.
    void click(int x, int y, bool ctrl, bool shift);
    // A rubber band: adds every cell that meets the rectangle.
    void rubberBand(const Rect& r);
    int cellAt(int x, int y) const; // first cell containing the point, -1 none

    // The binding marker of a bound cell: its bottom-right 8-pixel triangle's box.
    static bool hasMarker(const DesignCell& c);
    int markerAt(int x, int y) const;

private:
    bool align(int edge);
    bool equal(bool width, bool height);
    bool chain(bool horizontal);
    bool space(bool horizontal);
    bool insidePageStrict(const Rect& r) const;
};

} // namespace report
