/*
 * Decodes the server's module rows into HomePanel structures, fills their cells from row payloads,
 * stacks panels vertically and works out merged runs and title-button actions. AppendModuleRows
 * builds each panel with its columns and an initial rectangle. ResetPanelCells empties the panel,
 * and each row payload passed to AppendPanelCells then grows rect.bottom by one row height per new
 * row. LayoutPanels repositions every panel and recomputes its title buttons. Cells are kept flat,
 * row after row, columns.size() per row.
 */
#include "client/core/home_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/core/field_check.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {

namespace {

// An empty string gives no items, and empty items are kept: "a,,b" gives "a", "", "b".
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    size_t b = 0;
    for (;;) {
        size_t e = s.find(',', b);
        out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return out;
}

// Non-numeric text reads as 0.
int toInt(const std::string& s) { return std::atoi(s.c_str()); }

} // namespace

int HomePanel::rowCount() const {
    if (columns.empty()) return 0;
    // Rounded up so a partial last row counts: 7 cells in 3 columns make 3 rows.
    return static_cast<int>((cells.size() + columns.size() - 1) / columns.size());
}

std::string HomePanel::shownText(const std::string& cell) const { return !showZero && cell == "0" ? std::string() : cell; }

// Four 30×16 buttons run leftward from 2 px inside the right edge, 32 px apart. With right 200,
// button 0 spans 168–198 and button 1 spans 136–166.
void HomePanel::computeTitleButtons() {
    for (int i = 0; i < 4; ++i) {
        const int right = rect.right - 2 - 32 * i;
        titleButtons[i] = {right - 30, rect.top + 2, right, rect.top + 18};
    }
}

// The strings of a payload of sixteen-string rows: only an empty string where a row would
// start ends the stream, since a row's own lists may be empty.
std::vector<std::string> moduleStrings(std::span<const char> payload) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < payload.size()) {
        const char* b = payload.data() + at;
        const size_t n = strnlen(b, payload.size() - at);
        if (at + n == payload.size()) break; // no terminating NUL: a cut string is dropped
        if (n == 0 && out.size() % 16 == 0) break;
        out.push_back(net::fromGbkLossy(std::string_view(b, n)));
        at += n + 1;
    }
    return out;
}

void AppendModuleRows(std::span<const char> payload, std::vector<HomePanel>& out) {
    auto s = moduleStrings(payload);
    // A trailing group of fewer than sixteen strings makes no panel.
    for (size_t i = 0; i + 15 < s.size(); i += 16) {
        HomePanel p;
        p.id = toInt(s[i]);
        p.title = s[i + 1];
        p.sides = static_cast<uint16_t>(toInt(s[i + 2]));
        p.fontSize = toInt(s[i + 3]);
        p.headerHeight = static_cast<uint16_t>(toInt(s[i + 4]));
        p.rowHeight = static_cast<uint16_t>(toInt(s[i + 5]));
        p.colour = static_cast<uint32_t>(std::strtoul(s[i + 6].c_str(), nullptr, 10));
        p.buttons = toInt(s[i + 7]);
        p.colour2 = static_cast<uint32_t>(std::strtoul(s[i + 8].c_str(), nullptr, 10));
        p.field10 = static_cast<uint16_t>(toInt(s[i + 9]));
        p.showZero = toInt(s[i + 10]) != 0;
        p.align = toInt(s[i + 11]);
        auto titles = splitList(s[i + 12]), widths = splitList(s[i + 13]), kinds = splitList(s[i + 14]),
             flags = splitList(s[i + 15]);
        // The four lists are read side by side; a position missing from one takes its default.
        const size_t n = std::max({titles.size(), widths.size(), kinds.size(), flags.size()});
        int width = 0;
        for (size_t k = 0; k < n; ++k) {
            PanelColumn c;
            if (k < titles.size()) c.title = titles[k];
            if (k < widths.size()) c.width = static_cast<uint16_t>(toInt(widths[k]));
            if (k < kinds.size()) c.kind = toInt(kinds[k]);
            if (k < flags.size()) c.flag = toInt(flags[k]) != 0;
            width += c.width;
            p.columns.push_back(std::move(c));
        }
        p.titleHeight = std::max(p.titleHeight, 16);
        // A zero row height from the server becomes 1.
        p.rowHeight = std::max<uint16_t>(p.rowHeight, 1);
        // The width is the column widths plus 2, but at least 130; columns of 40 and 50 give 130,
        // not 92.
        p.rect = {0, 0, std::max(130, width + 2), p.titleHeight + p.headerHeight};
        p.computeTitleButtons();
        out.push_back(std::move(p));
    }
}

void ResetPanelCells(HomePanel& p) {
    p.cells.clear();
    // bottom is reset relative to top, so the panel keeps its place.
    p.rect.bottom = p.rect.top + p.titleHeight + p.headerHeight;
}

void AppendPanelCells(HomePanel& p, std::span<const char> payload) {
    for (const auto& raw : net::SplitStrings(payload)) {
        std::string t = Trim(raw);
        if (t.empty()) continue;
        // A panel without columns keeps its texts but has no rows to grow by.
        if (!p.columns.empty() && p.cells.size() % p.columns.size() == 0) p.rect.bottom += p.rowHeight;
        p.cells.push_back(std::move(t));
    }
}

LayoutSize LayoutPanels(std::vector<HomePanel>& panels, int minWidth, int minHeight) {
    // Panels start at (20,20) with 25 px between them; a collapsed panel takes only its title
    // height. An expanded panel 100 tall at y 20 puts the next one at 145. The width returned
    // leaves 100 px right of the widest panel.
    int y = 20, widest = 0;
    for (auto& p : panels) {
        const int w = p.rect.width(), h = p.rect.height();
        p.rect = {20, y, 20 + w, y + h};
        p.computeTitleButtons();
        y = (p.expanded() ? p.rect.bottom : p.rect.top + p.titleHeight) + 25;
        widest = std::max(widest, p.rect.right);
    }
    return {std::max(minWidth, widest + 100), std::max(minHeight, y)};
}

std::vector<CellRun> ColumnRuns(const HomePanel& p, int column) {
    std::vector<CellRun> runs;
    const int cols = static_cast<int>(p.columns.size());
    if (column < 0 || column >= cols) return runs;
    // In a merging column a cell joins the current run when it equals that run's first cell. The
    // column A, A, B, A gives runs (0,2), (2,1), (3,1).
    const bool merge = p.columns[column].kind != 0;
    const int rows = p.rowCount();
    for (int r = 0; r < rows; ++r) {
        const size_t at = static_cast<size_t>(r) * cols + column;
        if (at >= p.cells.size()) break; // the last row may be short
        if (merge && !runs.empty()) {
            const auto& last = runs.back();
            if (p.cells[static_cast<size_t>(last.row) * cols + column] == p.cells[at]) {
                runs.back().rows++;
                continue;
            }
        }
        runs.push_back({r, 1});
    }
    return runs;
}

// 1 collapses, 2 expands and 8 asks for a reload; any other button does nothing here.
bool ClickTitleButton(HomePanel& p, int button) {
    switch (button) {
    case 1: p.state &= ~PanelExpanded; return false;
    case 2: p.state |= PanelExpanded; return false;
    case 8: return true;
    default: return false;
    }
}

} // namespace core
