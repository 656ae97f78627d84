/*
 * Draws the home reminder panels in a scroll area and handles their title buttons and a reload
 * button. reload fetches the panel list, then fetches each panel's cells through reloadPanel, and
 * relayout positions everything and sizes the scroll range. All drawing and hit-testing work in
 * content coordinates: viewport points plus the scroll offsets. Hover state set in mouseMoveEvent
 * decides which button a release clicks.
 */
#include "client/admin/home_page_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "client/app/wait_cursor.h"
#include "client/core/context.h"
#include "net/exchange.h"

namespace {

// The low byte is red, the next is green and the third is blue; the top byte is ignored.
QColor fromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Subtracts per channel and clamps at 0. For example, (50,200,30) less (60,60,60) gives (0,140,0).
QColor darker(QColor c, int r, int g, int b) {
    return QColor(std::max(0, c.red() - r), std::max(0, c.green() - g), std::max(0, c.blue() - b));
}

// PanelRect's right and bottom are exclusive, while QRect's corner form is inclusive, so 1 is
// taken off. Left 0 and right 100 give a width of 100.
QRect qrect(const core::PanelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// The title-button bits, in the order they are matched to title slots.
constexpr int kButtons[] = {1, 2, 4, 8};

// Rows are appended to out, so callers pass an empty vector; the exchange's result code is
// returned unchanged.
int requestModules(std::vector<core::HomePanel>& out) {
    net::NetPacket p(0x02, 0x05);
    return net::ExchangeRequest("获取提醒模块信息 ", core::clientContext().conn, p,
                                [&](std::span<const char> b) { core::AppendModuleRows(b, out); });
}

} // namespace

// True only when the request returns 1 and at least one panel came back.
bool HomePageHasPanels() {
    std::vector<core::HomePanel> panels;
    return requestModules(panels) == 1 && !panels.empty();
}

HomePageView::HomePageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("HomePageView"));
    setWindowTitle(QStringLiteral("首页提醒"));
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
}

void HomePageView::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    // The first update loads the panels, as the view's first drawing would.
    if (!m_loaded) {
        m_loaded = true;
        reload();
    }
}

bool HomePageView::reload() {
    // Set here as well, so a reload called before the first show keeps showEvent from loading
    // again.
    m_loaded = true;
    WaitCursor wait;
    m_panels.clear();
    // The old panels are gone, so any hover indexes into them are dropped.
    m_hoverPanel = m_hoverButton = -1;
    const int r = requestModules(m_panels);
    // When the request returns 0 the view is laid out empty. Any other result still fetches every
    // panel's cells, but only 1 returns true.
    if (r == 0) {
        relayout();
        return false;
    }
    for (size_t i = 0; i < m_panels.size(); ++i) reloadPanel(static_cast<int>(i));
    relayout();
    return r == 1;
}

// Out-of-range indexes are ignored. The panel's cells are reset first, so cells from an earlier
// load never mix with the new rows.
void HomePageView::reloadPanel(int index) {
    if (index < 0 || index >= static_cast<int>(m_panels.size())) return;
    core::HomePanel& p = m_panels[index];
    core::ResetPanelCells(p);
    net::NetPacket req(0x02, 0x06);
    // The panel's id rides in the packet's status field.
    req.status = p.id;
    // A panel whose rows fail keeps what arrived.
    net::ExchangeRequest("获取提醒模块子项 ", core::clientContext().conn, req,
                         [&](std::span<const char> b) { core::AppendPanelCells(p, b); });
}

void HomePageView::relayout() {
    // Content size is the larger of the panels' extent and the reload button's right edge plus 20.
    // For example, a widest panel right of 500 puts the button at x 520, right() 579, so the
    // content is at least 599 wide.
    const auto size = core::LayoutPanels(m_panels, viewport()->width(), viewport()->height());
    int widest = 20;
    for (const auto& p : m_panels) widest = std::max(widest, p.rect.right);
    // The reload button sits beside the stack, at the top.
    m_refresh = QRect(widest + 20, 20, 60, 24);
    m_content = QSize(std::max(size.width, m_refresh.right() + 20), size.height);
    // The ranges are never negative, so content smaller than the viewport does not scroll.
    horizontalScrollBar()->setRange(0, std::max(0, m_content.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, m_content.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    // The arrows step a row, as the wheel does.
    verticalScrollBar()->setSingleStep(rowStep(QPoint(0, 0)));
    viewport()->update();
}

void HomePageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

// Uses the row height of the panel under the point, then the first panel with rows, then 20.
int HomePageView::rowStep(QPoint viewportPos) const {
    const QPoint at = toContent(viewportPos);
    for (const auto& p : m_panels)
        if (p.rowHeight > 0 && qrect(p.rect).contains(at)) return p.rowHeight;
    for (const auto& p : m_panels)
        if (p.rowHeight > 0) return p.rowHeight;
    return 20;
}

void HomePageView::wheelEvent(QWheelEvent* e) {
    // The scroll area would move wheelScrollLines single steps of one pixel per notch: panels
    // crawl. A notch moves one row of the panel under the pointer instead.
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    // Partial notches accumulate. Two deltas of 60 make one notch on the second; a delta of -120
    // gives -1 notch and scrolls down by one row. Division truncates toward zero, so a leftover of
    // -60 is kept for the next event.
    m_wheel += dy;
    const int notches = m_wheel / 120;
    m_wheel -= notches * 120;
    if (notches != 0) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() - notches * rowStep(e->position().toPoint()));
        viewport()->update();
    }
    e->accept();
}

// Adds the scroll offsets, matching the translation paintEvent applies.
QPoint HomePageView::toContent(QPoint pos) const {
    return pos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Returns a null rectangle for a bad panel or a button the panel does not show. For example, with
// buttons 1|8, button 1 takes titleButtons[0] and button 8 takes titleButtons[1].
QRect HomePageView::buttonRect(int panel, int button) const {
    if (panel < 0 || panel >= static_cast<int>(m_panels.size())) return {};
    const auto& p = m_panels[panel];
    // Shown buttons take the rectangles from the right, in the order 1, 2, 4, 8.
    int slot = 0;
    for (int b : kButtons) {
        if (!(p.buttons & b)) continue;
        if (b == button) return qrect(p.titleButtons[slot]);
        if (++slot == 4) break;
    }
    return {};
}

// The panel's rows are fetched again only when ClickTitleButton returns true; relayout runs either
// way.
void HomePageView::clickButton(int panel, int button) {
    if (panel < 0 || panel >= static_cast<int>(m_panels.size())) return;
    if (core::ClickTitleButton(m_panels[panel], button)) reloadPanel(panel);
    relayout();
}

void HomePageView::mouseMoveEvent(QMouseEvent* e) {
    // The outer loop stops at the first panel with a hit. The view repaints only when the hovered
    // panel or button changes.
    const QPoint at = toContent(e->position().toPoint());
    int hp = -1, hb = -1;
    for (int i = 0; i < static_cast<int>(m_panels.size()) && hp < 0; ++i)
        for (int b : kButtons)
            if (buttonRect(i, b).contains(at)) hp = i, hb = b;
    if (hp != m_hoverPanel || hb != m_hoverButton) {
        m_hoverPanel = hp, m_hoverButton = hb;
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

void HomePageView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QPoint at = toContent(e->position().toPoint());
        // The reload button is tested first. A title button counts only when the release falls
        // inside the button hovered at the last move.
        if (m_refresh.contains(at)) {
            reload();
        } else if (m_hoverPanel >= 0 && buttonRect(m_hoverPanel, m_hoverButton).contains(at)) {
            clickButton(m_hoverPanel, m_hoverButton);
        }
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void HomePageView::paintEvent(QPaintEvent*) {
    QPainter g(viewport());
    g.fillRect(viewport()->rect(), QColor(230, 230, 230));
    // Painting in content coordinates keeps the drawing in step with toContent's hit-testing.
    g.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (const auto& p : m_panels) drawPanel(g, p);
    const QColor c(190, 205, 235);
    g.setPen(darker(c, 60, 50, 45));
    g.setBrush(c);
    g.drawRoundedRect(m_refresh.adjusted(0, 0, -1, -1), 3, 3);
    g.setPen(Qt::black);
    g.drawText(m_refresh, Qt::AlignCenter, QStringLiteral("刷新"));
}

// The index is found by pointer arithmetic, so p must be an element of m_panels.
void HomePageView::drawPanel(QPainter& g, const core::HomePanel& p) {
    // Hidden panels and panels with an empty rectangle are not drawn.
    if (!(p.state & core::PanelVisible) || p.rect.width() <= 0 || p.rect.height() <= 0) return;
    const QColor colour = fromColorRef(p.colour);
    const QColor dark = darker(colour, 60, 60, 60);
    const QColor line = darker(colour, 60, 50, 45);
    QFont font(QString::fromStdString(p.fontName));
    font.setPixelSize(std::max(8, p.fontSize));
    g.setFont(font);

    // Frame and title bar.
    const int bottom = p.expanded() ? p.rect.bottom : p.rect.top + p.titleHeight;
    // A collapsed panel's frame ends at the bottom of its title bar, and drawing stops after its
    // buttons.
    const QRect outer(QPoint(p.rect.left, p.rect.top), QPoint(p.rect.right - 1, bottom - 1));
    g.setPen(line);
    g.setBrush(Qt::white);
    g.drawRect(outer);
    const QRect title(p.rect.left, p.rect.top, p.rect.width(), p.titleHeight);
    g.fillRect(title.adjusted(1, 1, 0, 0), colour);
    QFont bold = font;
    bold.setBold(true);
    g.setFont(bold);
    g.setPen(Qt::black);
    g.drawText(title.adjusted(8, 0, -140, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(p.title));
    g.setFont(font);
    // The index passed to buttonRect and compared with the hover state.
    const int index = static_cast<int>(&p - m_panels.data());
    for (int b : kButtons) {
        const QRect r = buttonRect(index, b);
        if (r.isNull()) continue;
        const bool hot = index == m_hoverPanel && b == m_hoverButton;
        g.setPen(line);
        g.setBrush(hot ? QColor(255, 255, 255) : colour.lighter(110));
        g.drawRect(r.adjusted(0, 0, -1, -1));
        g.setPen(Qt::black);
        // Button 4 gets a frame with no text.
        const char* symbol = b == 1 ? "－" : b == 2 ? "＋" : b == 8 ? "刷新" : "";
        g.drawText(r, Qt::AlignCenter, QString::fromUtf8(symbol));
    }
    if (!p.expanded()) return;

    // The inner area, inside the sides the panel asks for.
    const int innerLeft = p.rect.left + ((p.sides & core::SideLeft) ? 1 : 0);
    const int innerRight = p.rect.right - ((p.sides & core::SideRight) ? 1 : 0);
    const int innerBottom = p.rect.bottom - ((p.sides & core::SideBottom) ? 1 : 0);
    const int headerTop = p.rect.top + p.titleHeight;
    // A header band is drawn only when there are columns and headerHeight exceeds 4; otherwise the
    // grid starts under the title.
    const bool header = !p.columns.empty() && p.headerHeight > 4;
    const int gridTop = headerTop + (header ? p.headerHeight : 0);
    if (p.columns.empty()) return;

    // xs holds each column's left edge plus the right edge of the last one.
    std::vector<int> xs{innerLeft};
    for (const auto& c : p.columns) xs.push_back(xs.back() + c.width);

    if (header) {
        g.fillRect(QRect(innerLeft, headerTop, innerRight - innerLeft, p.headerHeight), colour.lighter(105));
        // In a two-level title the column's own text takes the lower half and the group takes the
        // upper half.
        const int half = p.headerHeight / 2;
        for (size_t i = 0; i < p.columns.size(); ++i) {
            const QString t = QString::fromStdString(p.columns[i].title);
            const int bar = t.indexOf('|');
            g.setPen(Qt::black);
            if (bar < 0) {
                g.drawText(QRect(xs[i], headerTop, p.columns[i].width, p.headerHeight), Qt::AlignCenter, t);
            } else {
                // A two-level title: the group band on top, spanning neighbours of the same group.
                const QString group = t.mid(bar + 1);
                g.drawText(QRect(xs[i], headerTop + half, p.columns[i].width, p.headerHeight - half), Qt::AlignCenter,
                           t.left(bar));
                // Only the first column of a run draws the group. For example, "收|金额", "支|金额",
                // "备注" draws 金额 once across xs[0] to xs[2].
                const bool starts = i == 0 || !QString::fromStdString(p.columns[i - 1].title).endsWith('|' + group);
                if (starts) {
                    size_t j = i;
                    while (j + 1 < p.columns.size() && QString::fromStdString(p.columns[j + 1].title).endsWith('|' + group))
                        ++j;
                    g.drawText(QRect(xs[i], headerTop, xs[j + 1] - xs[i], half), Qt::AlignCenter, group);
                    g.setPen(line);
                    g.drawLine(xs[i], headerTop + half, xs[j + 1], headerTop + half);
                }
            }
            // Dividers go between columns only, through the header band down to the grid top.
            if (i + 1 < p.columns.size()) {
                g.setPen(line);
                g.drawLine(xs[i + 1], headerTop, xs[i + 1], gridTop);
            }
        }
        g.setPen(line);
        g.drawLine(innerLeft, gridTop, innerRight, gridTop);
    }

    // The grid, then the cells: a merged cell covers the lines inside it.
    const int cols = static_cast<int>(p.columns.size());
    g.setPen(line);
    for (int c = 1; c < cols; ++c) g.drawLine(xs[c], gridTop, xs[c], innerBottom);
    // Row lines are drawn every rowHeight from the grid top to just above the inner bottom.
    for (int y = gridTop + p.rowHeight; y < innerBottom; y += p.rowHeight) g.drawLine(innerLeft, y, innerRight, y);
    for (int c = 0; c < cols; ++c) {
        const auto& col = p.columns[c];
        // Flagged columns follow the panel's align, where 2 centres, 3 aligns right and anything
        // else aligns left; other columns are centred. Flagged cells are filled dark, columns with
        // a nonzero kind take the panel colour, and the rest stay white.
        const int align = col.flag ? (p.align == 2 ? Qt::AlignHCenter : p.align == 3 ? Qt::AlignRight : Qt::AlignLeft)
                                   : Qt::AlignHCenter;
        for (const auto& run : core::ColumnRuns(p, c)) {
            const QRect cell(xs[c], gridTop + run.row * p.rowHeight, col.width, run.rows * p.rowHeight);
            if (col.flag)
                g.fillRect(cell.adjusted(1, 1, 0, 0), dark);
            else if (col.kind != 0)
                g.fillRect(cell.adjusted(1, 1, 0, 0), colour);
            g.setPen(Qt::black);
            // Cells are stored row-major, cols per row; a run's text is the one in its first row.
            const std::string& text = p.cells[static_cast<size_t>(run.row) * cols + c];
            g.drawText(cell.adjusted(1, 1, -1, -1), align | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(p.shownText(text)));
        }
    }
}
