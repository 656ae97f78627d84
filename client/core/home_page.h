#pragma once
// The home page's panels without drawing: what the server's module rows say, how received cell
// texts fill a panel, how panels stack, and which cells of a column merge.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace core {

struct PanelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct PanelColumn {
    std::string title;
    int width = 0;
    int kind = 0;      // 0 plain; anything else: equal neighbours merge
    bool flag = false; // highlighted column
};

enum PanelState { PanelExpanded = 1, PanelVisible = 4 };
enum PanelSide { SideLeft = 1, SideRight = 4, SideBottom = 8 };

struct HomePanel {
    int id = 0;
    std::string title;
    PanelRect rect;
    int titleHeight = 26;
    uint16_t sides = 15;
    uint32_t colour = 0x00EBCDBE; // COLORREF of RGB(190,205,235)
    uint32_t colour2 = 0;
    int buttons = 11;
    int state = PanelExpanded | 2 | PanelVisible;
    int fontSize = 12;
    std::string fontName = "宋体";
    uint16_t field10 = 2;
    bool showZero = false;
    uint16_t headerHeight = 30;
    uint16_t rowHeight = 18;
    int align = 1;
    std::vector<PanelColumn> columns;
    std::vector<std::string> cells;
    PanelRect titleButtons[4];

    bool expanded() const { return state & PanelExpanded; }
    int rowCount() const;
    // The text a cell shows: "0" is blank unless zeros are shown.
    std::string shownText(const std::string& cell) const;
    void computeTitleButtons();
};

// One panel per module row (sixteen strings each) of a payload, appended in server order.
// Panels start 130 wide and as tall as their title and header.
void AppendModuleRows(std::span<const char> payload, std::vector<HomePanel>& out);

// Reloading: empty the cells and shrink to the title and header; then every payload of the
// panel's row chain goes through AppendPanelCells.
void ResetPanelCells(HomePanel& p);
void AppendPanelCells(HomePanel& p, std::span<const char> payload);

// Stacks the panels from the top left; returns the scrolling size the view needs (at least
// minWidth × minHeight).
struct LayoutSize {
    int width = 0, height = 0;
};
LayoutSize LayoutPanels(std::vector<HomePanel>& panels, int minWidth, int minHeight);

// Runs of rows that draw as one cell in a column: each start row with its length. Plain
// columns give one run per row.
struct CellRun {
    int row = 0, rows = 1;
};
std::vector<CellRun> ColumnRuns(const HomePanel& p, int column);

// What releasing the mouse over title button `button` (1, 2, 4, 8) does; true when the panel's
// rows must be reloaded.
bool ClickTitleButton(HomePanel& p, int button);

} // namespace core
