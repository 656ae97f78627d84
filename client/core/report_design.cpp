/*
 * Edits a report template's cells in page pixels. DesignModel keeps the template, the page
 * rectangle, a clipboard and current, the index of the current cell. Selection calls set each
 * cell's bSelected and current. The align, equal, chain and space calls then move or size the
 * selected cells against the current cell or against each other, and most edits call touch() when
 * they change something; dragSelected and resizeCurrent do not. Moves, resizes, new cells and
 * rubber bands are checked against or clamped to the page that layoutPage computes. current can be
 * -1 or out of range, so each user of it checks its range first.
 */
#include "client/core/report_design.h"

#include <algorithm>

namespace report {

void DesignModel::layoutPage() {
    // Applies the paper settings first, so PagePixels sees the chosen size. Origin (20,30) with an
    // 800x1100 extent gives page (20,30,820,1130).
    tpl.settings.applyPaper();
    const PageExtent e = PagePixels(tpl.settings, dpiX, dpiY);
    const int ox = tpl.settings.originX, oy = tpl.settings.originY;
    page = {ox, oy, ox + e.width, oy + e.height};
}

void DesignModel::newTemplate() {
    // Clearing the clipboard as well means a paste after a new template has nothing to insert.
    tpl.clear();
    clipboard.clear();
    clipboardIsCut = false;
    current = -1;
}

std::vector<int> DesignModel::selected() const {
    std::vector<int> out;
    for (size_t i = 0; i < tpl.cells.size(); ++i)
        if (tpl.cells[i].bSelected) out.push_back(static_cast<int>(i));
    return out;
}

void DesignModel::clearSelection() {
    for (DesignCell& c : tpl.cells) c.bSelected = 0;
    current = -1;
}

void DesignModel::selectAll() {
    for (DesignCell& c : tpl.cells) c.bSelected = 1;
    // current moves to the first cell only when no cell was current.
    if (current < 0 && !tpl.cells.empty()) current = 0;
}

void DesignModel::selectOnly(int index) {
    for (DesignCell& c : tpl.cells) c.bSelected = 0;
    current = index;
    // An out-of-range index, such as -1 from cellAt, clears the selection and is still stored as
    // current.
    if (index >= 0 && index < static_cast<int>(tpl.cells.size())) tpl.cells[index].bSelected = 1;
}

bool DesignModel::align(int edge) {
    if (current < 0 || current >= static_cast<int>(tpl.cells.size())) return false;
    // The current cell is the reference and does not move, and the others keep their size. Edge 0
    // is left, 1 right, 2 top, anything else bottom; edge 0 with reference left 100 moves a cell
    // at left 140 by -40.
    const Rect ref = tpl.cells[current].rcCell;
    bool changed = false;
    for (int i : selected()) {
        if (i == current) continue;
        Rect& r = tpl.cells[i].rcCell;
        int dx = 0, dy = 0;
        switch (edge) {
        case 0: dx = ref.left - r.left; break;
        case 1: dx = ref.right - r.right; break;
        case 2: dy = ref.top - r.top; break;
        default: dy = ref.bottom - r.bottom; break;
        }
        if (dx || dy) {
            r = r.moved(dx, dy);
            changed = true;
        }
    }
    if (changed) touch();
    return changed;
}

bool DesignModel::alignLeft() { return align(0); }
bool DesignModel::alignRight() { return align(1); }
bool DesignModel::alignTop() { return align(2); }
bool DesignModel::alignBottom() { return align(3); }

bool DesignModel::equal(bool w, bool h) {
    if (current < 0 || current >= static_cast<int>(tpl.cells.size())) return false;
    // Each other selected cell keeps its left and top, and its right or bottom follows the
    // reference's width or height.
    const Rect ref = tpl.cells[current].rcCell;
    bool changed = false;
    for (int i : selected()) {
        if (i == current) continue;
        Rect& r = tpl.cells[i].rcCell;
        const Rect before = r;
        if (w) r.right = r.left + ref.width();
        if (h) r.bottom = r.top + ref.height();
        changed |= !(before == r);
    }
    if (changed) touch();
    return changed;
}

bool DesignModel::equalWidth() { return equal(true, false); }
bool DesignModel::equalHeight() { return equal(false, true); }
bool DesignModel::equalSize() { return equal(true, true); }

bool DesignModel::chain(bool horizontal) {
    std::vector<int> sel = selected();
    if (sel.size() < 2) return false;
    // stable_sort keeps cell order for equal edges. Each next cell butts against the one before
    // and takes its top (or left): (0,0,50,20) followed by (70,10,100,30) moves the second to
    // (50,0,80,20).
    std::stable_sort(sel.begin(), sel.end(), [&](int a, int b) {
        return horizontal ? tpl.cells[a].rcCell.left < tpl.cells[b].rcCell.left
                          : tpl.cells[a].rcCell.top < tpl.cells[b].rcCell.top;
    });
    for (size_t k = 1; k < sel.size(); ++k) {
        const Rect prev = tpl.cells[sel[k - 1]].rcCell;
        Rect& r = tpl.cells[sel[k]].rcCell;
        if (horizontal)
            r = r.moved(prev.right - r.left, prev.top - r.top);
        else
            r = r.moved(prev.left - r.left, prev.bottom - r.top);
    }
    touch();
    return true;
}

bool DesignModel::chainHorizontal() { return chain(true); }
bool DesignModel::chainVertical() { return chain(false); }

bool DesignModel::space(bool horizontal) {
    std::vector<int> sel = selected();
    if (sel.size() < 3) return false;
    auto lo = [&](int i) { return horizontal ? tpl.cells[i].rcCell.left : tpl.cells[i].rcCell.top; };
    auto hi = [&](int i) { return horizontal ? tpl.cells[i].rcCell.right : tpl.cells[i].rcCell.bottom; };
    std::stable_sort(sel.begin(), sel.end(), [&](int a, int b) { return lo(a) < lo(b); });
    // The room left inside the span, from the lowest start to the highest end, is shared as equal
    // gaps. The first cell stays put.
    int minLo = lo(sel[0]), maxHi = hi(sel[0]), total = 0;
    for (int i : sel) {
        minLo = std::min(minLo, lo(i));
        maxHi = std::max(maxHi, hi(i));
        total += hi(i) - lo(i);
    }
    const int span = maxHi - minLo;
    // When the extents fill the span or more, there is no room for gaps, so the cells are chained
    // instead.
    if (total >= span) return chain(horizontal);
    // Cells at 0-10, 20-30 and 80-100 span 100 with 40 filled, giving a gap of 30: the second
    // moves to 40-50 and the third stays at 80.
    const int gap = (span - total) / static_cast<int>(sel.size() - 1);
    for (size_t k = 1; k < sel.size(); ++k) {
        const int want = hi(sel[k - 1]) + gap;
        Rect& r = tpl.cells[sel[k]].rcCell;
        r = horizontal ? r.moved(want - r.left, 0) : r.moved(0, want - r.top);
    }
    touch();
    return true;
}

bool DesignModel::spaceHorizontal() { return space(true); }
bool DesignModel::spaceVertical() { return space(false); }

bool DesignModel::deleteSelected() {
    const size_t before = tpl.cells.size();
    std::erase_if(tpl.cells, [](const DesignCell& c) { return c.bSelected != 0; });
    if (tpl.cells.size() == before) return false;
    // current is reset because the indices after a removed cell shift.
    current = -1;
    touch();
    return true;
}

void DesignModel::copy() {
    std::vector<DesignCell> copies;
    // The copies replace the clipboard, in cell order.
    for (int i : selected()) copies.push_back(tpl.cells[i]);
    clipboard = std::move(copies);
    clipboardIsCut = false;
}

bool DesignModel::cut() {
    copy();
    // Marked as cut before the delete, so the next paste empties the clipboard. The result is
    // false when nothing was selected to delete.
    clipboardIsCut = true;
    return deleteSelected();
}

bool DesignModel::paste() {
    if (clipboard.empty()) return false;
    clearSelection();
    for (DesignCell& c : clipboard) {
        // Entries shift by (3,5) in the clipboard itself, so a copied set pasted twice lands at
        // (3,5) and then at (6,10). Each copy gets a new cell number and ends selected, and
        // current ends on the last one.
        c.rcCell = c.rcCell.moved(3, 5);
        DesignCell copy = c;
        copy.nCellNo = NextCellNo(tpl.cells);
        copy.bSelected = 1;
        tpl.cells.push_back(copy);
        current = static_cast<int>(tpl.cells.size()) - 1;
    }
    // A cut clipboard pastes only once.
    if (clipboardIsCut) {
        clipboard.clear();
        clipboardIsCut = false;
    }
    touch();
    return true;
}

bool DesignModel::moveSelected(int dx, int dy) {
    const std::vector<int> sel = selected();
    if (sel.empty()) return false;
    // All or nothing: if any selected cell would leave the page, none moves. Edges may lie on the
    // page border.
    for (int i : sel) {
        const Rect r = tpl.cells[i].rcCell.moved(dx, dy);
        if (r.left < page.left || r.top < page.top || r.right > page.right || r.bottom > page.bottom) return false;
    }
    for (int i : sel) tpl.cells[i].rcCell = tpl.cells[i].rcCell.moved(dx, dy);
    touch();
    return true;
}

bool DesignModel::resizeSelected(int dw, int dh) {
    const std::vector<int> sel = selected();
    if (sel.empty()) return false;
    // Growing towards an edge a cell already touches does nothing.
    for (int i : sel) {
        const Rect& r = tpl.cells[i].rcCell;
        if ((dw > 0 && r.right >= page.right) || (dh > 0 && r.bottom >= page.bottom)) return false;
    }
    bool changed = false;
    for (int i : sel) {
        Rect& r = tpl.cells[i].rcCell;
        // The right edge stops at left and the bottom at top, so a 10-wide cell given dw -15 ends
        // 0 wide. Shrinking works even at the page border.
        const int right = std::max(r.left, r.right + dw), bottom = std::max(r.top, r.bottom + dh);
        changed |= right != r.right || bottom != r.bottom;
        r.right = right;
        r.bottom = bottom;
    }
    if (changed) touch();
    return changed;
}

bool DesignModel::insidePageStrict(const Rect& r) const {
    // Strict: a cell touching a page edge counts as outside, unlike in moveSelected's check.
    return r.left > page.left && r.top > page.top && r.right < page.right && r.bottom < page.bottom;
}

bool DesignModel::dragSelected(int dx, int dy) {
    const std::vector<int> sel = selected();
    if (sel.empty()) return false;
    // The same all-or-nothing rule as moveSelected, but with the strict test and without touch().
    for (int i : sel)
        if (!insidePageStrict(tpl.cells[i].rcCell.moved(dx, dy))) return false;
    for (int i : sel) tpl.cells[i].rcCell = tpl.cells[i].rcCell.moved(dx, dy);
    return true;
}

Rect DesignModel::handleRect(const Rect& c, int handle) {
    // Handles are 6x6 and lie just outside the cell: 1 to 3 above it, 4 to 6 below it, 7 and 8 at
    // its left and right middles. Handle 6 of (10,10,50,30) is (50,30,56,36), and any other number
    // gives an empty rect.
    const int mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
    int x = 0, y = 0;
    switch (handle) {
    case 1: x = c.left - 6; y = c.top - 6; break;
    case 2: x = mx - 3; y = c.top - 6; break;
    case 3: x = c.right; y = c.top - 6; break;
    case 4: x = c.left - 6; y = c.bottom; break;
    case 5: x = mx - 3; y = c.bottom; break;
    case 6: x = c.right; y = c.bottom; break;
    case 7: x = c.left - 6; y = my - 3; break;
    case 8: x = c.right; y = my - 3; break;
    default: return {};
    }
    return {x, y, x + 6, y + 6};
}

int DesignModel::handleAt(int x, int y) const {
    // 0 means no handle; only the current cell has handles.
    if (current < 0 || current >= static_cast<int>(tpl.cells.size())) return 0;
    for (int h = 1; h <= 8; ++h)
        if (handleRect(tpl.cells[current].rcCell, h).contains(x, y)) return h;
    return 0;
}

bool DesignModel::resizeCurrent(int handle, int x, int y) {
    if (current < 0 || current >= static_cast<int>(tpl.cells.size())) return false;
    Rect r = tpl.cells[current].rcCell;
    // The handle decides which edges follow the pointer. An edge on or past the page border, or
    // past the opposite edge, refuses the whole resize and leaves the cell as it was.
    const bool left = handle == 1 || handle == 4 || handle == 7;
    const bool right = handle == 3 || handle == 6 || handle == 8;
    const bool top = handle == 1 || handle == 2 || handle == 3;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    if (left) {
        if (x <= page.left || x >= r.right) return false;
        r.left = x;
    }
    if (right) {
        if (x >= page.right || x <= r.left) return false;
        r.right = x;
    }
    if (top) {
        if (y <= page.top || y >= r.bottom) return false;
        r.top = y;
    }
    if (bottom) {
        if (y >= page.bottom || y <= r.top) return false;
        r.bottom = y;
    }
    tpl.cells[current].rcCell = r;
    return true;
}

int DesignModel::addCell(int px, int py, int rx, int ry) {
    // Only the release point is clamped to the page. A drag of at most 10 pixels in both
    // directions makes an 80x25 cell at the release point. A longer one spans press and release,
    // so press (100,100) and release (105,120) give (100,100,105,120).
    rx = std::clamp(rx, page.left, page.right);
    ry = std::clamp(ry, page.top, page.bottom);
    DesignCell c;
    c.rcCell = {rx, ry, rx + 80, ry + 25};
    if (std::abs(rx - px) > 10 || std::abs(ry - py) > 10) c.rcCell = Rect{px, py, rx, ry}.normalized();
    c.nCellNo = NextCellNo(tpl.cells);
    tpl.cells.push_back(c);
    const int index = static_cast<int>(tpl.cells.size()) - 1;
    selectOnly(index);
    touch();
    return index;
}

int DesignModel::cellAt(int x, int y) const {
    // Where cells overlap, the lowest index wins.
    for (size_t i = 0; i < tpl.cells.size(); ++i)
        if (tpl.cells[i].rcCell.contains(x, y)) return static_cast<int>(i);
    return -1;
}

void DesignModel::click(int x, int y, bool ctrl, bool shift) {
    // Shift adds every cell under the point and makes the last of them current. Ctrl toggles the
    // lowest-index cell under the point. When the current cell is toggled off, current moves to
    // the first cell still selected. A plain click selects only the hit cell, or clears the
    // selection when there is none.
    if (shift) {
        for (size_t i = 0; i < tpl.cells.size(); ++i)
            if (tpl.cells[i].rcCell.contains(x, y)) {
                tpl.cells[i].bSelected = 1;
                current = static_cast<int>(i);
            }
        return;
    }
    const int hit = cellAt(x, y);
    if (ctrl) {
        if (hit < 0) return;
        DesignCell& c = tpl.cells[hit];
        c.bSelected = c.bSelected ? 0 : 1;
        if (c.bSelected && current < 0) current = hit;
        if (!c.bSelected && hit == current) {
            const auto sel = selected();
            current = sel.empty() ? -1 : sel.front();
        }
        return;
    }
    selectOnly(hit);
}

void DesignModel::rubberBand(const Rect& band) {
    // Adds to the selection without clearing it. The band is clamped to the page, and every cell
    // that meets it is selected.
    Rect r = band.normalized();
    r.left = std::clamp(r.left, page.left, page.right);
    r.right = std::clamp(r.right, page.left, page.right);
    r.top = std::clamp(r.top, page.top, page.bottom);
    r.bottom = std::clamp(r.bottom, page.top, page.bottom);
    for (size_t i = 0; i < tpl.cells.size(); ++i) {
        if (!tpl.cells[i].rcCell.meets(r)) continue;
        tpl.cells[i].bSelected = 1;
        if (current < 0) current = static_cast<int>(i);
    }
}

bool DesignModel::hasMarker(const DesignCell& c) {
    // Cells with nDataSourceId above 0 that are more than 7 pixels each way carry an 8x8 marker in
    // their bottom-right corner.
    return c.nDataSourceId > 0 && c.rcCell.width() > 7 && c.rcCell.height() > 7;
}

int DesignModel::markerAt(int x, int y) const {
    // The first cell in index order whose marker holds the point wins, or -1.
    for (size_t i = 0; i < tpl.cells.size(); ++i) {
        const DesignCell& c = tpl.cells[i];
        if (!hasMarker(c)) continue;
        const Rect m{c.rcCell.right - 8, c.rcCell.bottom - 8, c.rcCell.right, c.rcCell.bottom};
        if (m.contains(x, y)) return static_cast<int>(i);
    }
    return -1;
}

} // namespace report
