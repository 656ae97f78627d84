/*
 * Implements the report designer. It has a canvas that draws the page, rulers, header and footer
 * lines and the template's cells and turns mouse gestures into calls on the view's DesignModel.
 * Around the canvas, the view holds a toolbar, a report-level property grid and a cell property
 * grid. The model m_ holds the template and the selection. Edits go through it and end in
 * changed() and refreshCellPane, so the canvas repaints and the grid shows the current cell. While
 * the grids are filled from the model, loading_ is raised so their valueChanged handlers ignore
 * those writes, and file, report, name and yes/no choices go through replaceable callbacks.
 */
#include "client/reports/report_designer_view.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/controls/property_grid.h"
#include "client/core/context.h"
#include "client/core/report_requests.h"
#include "client/reports/data_source_dialog.h"
#include "client/reports/report_preview_dialog.h"
#include "client/reports/report_center_dialog.h"
#include "client/reports/report_actions.h"
#include "client/reports/report_painter.h"

using report::DesignCell;
using report::Rect;

namespace {

void out(int level, const QString& text) { core::clientContext().OutputMessage(level, text.toStdString()); }

// Each toolbar action stores its id as data and passes it to OnCommand.
enum Command {
    AddCell = 40088,
    AlignLeft = 40101,
    AlignRight = 40102,
    AlignTop = 40103,
    AlignBottom = 40104,
    ChainV = 40105,
    ChainH = 40106,
    SpaceH = 40107,
    SpaceV = 40108,
    SameWidth = 40109,
    SameHeight = 40110,
    SameSize = 40111,
    DataSourceCmd = 40130,
    ImportCmd = 40131,
    ExportCmd = 40114,
    OpenCmd = 40115,
    SaveCmd = 40116,
    PreviewCmd = 40117,
    SaveAsCmd = 40138,
    NewCmd = 40133,
};

// Indexed by a cell's statistic code 0 to 5. Index 0 is the empty choice, meaning no statistic.
const char* const kStatNames[] = {"", "总和", "个数", "平均值", "最小值", "最大值"};

} // namespace

// ---- The canvas ----

class DesignCanvas : public QWidget {
public:
    // The canvas reads and writes the view's model directly. It takes strong focus so that arrow
    // and shortcut keys reach the view through keyPressEvent.
    explicit DesignCanvas(ReportDesignerView* v) : QWidget(v), v_(v) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }
    // Sizes the canvas to the page plus a 100-pixel margin, so the scroll area can reach the
    // page's right and bottom edges.
    void sync() {
        const Rect& p = v_->m_.page;
        setMinimumSize(p.right + 100, p.bottom + 100);
        update();
    }
    bool addMode = false;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Key presses are forwarded to the view with their auto-repeat flag. Auto-repeated releases
    // are dropped, so keyUp runs once per real release and re-arms the one-action-per-press
    // shortcuts.
    void keyPressEvent(QKeyEvent* e) override { v_->keyDown(e->key(), e->modifiers(), e->isAutoRepeat()); }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (!e->isAutoRepeat()) v_->keyUp(e->key());
    }

private:
    // Idle lies between gestures. Press is a button-down that may turn into a click, a new cell
    // or, after some movement, a rubber band. Moving drags the selection, and Resizing drags one
    // handle of the current cell.
    enum Mode { Idle, Moving, Resizing, Band, Press };
    bool inPage(QPoint p) const { return v_->m_.page.contains(p.x(), p.y()); }
    void setCursorFor(QPoint p);
    ReportDesignerView* v_;
    Mode mode_ = Idle;
    // Holds the handle number from handleAt while resizing; it is 0 when no handle was hit.
    int handle_ = 0;
    // press_ is where the gesture began, last_ the previous move point used for step-by-step
    // dragging, and now_ the latest point, used to draw the band.
    QPoint press_, last_, now_;
};

void DesignCanvas::paintEvent(QPaintEvent*) {
    report::DesignModel& m = v_->m_;
    QPainter p(this);
    p.fillRect(rect(), QColor(210, 228, 250));
    const Rect& pg = m.page;
    const QRect page(pg.left, pg.top, pg.width(), pg.height());
    p.fillRect(page, QColor(250, 250, 250));
    p.setPen(Qt::black);
    p.drawRect(page.adjusted(0, 0, -1, -1));
    p.setPen(QPen(QColor(150, 150, 150), 2));
    // Grey lines offset by 2 and 4 pixels give the page a shadow on its right and bottom sides.
    p.drawLine(page.right() + 2, page.top() + 2, page.right() + 2, page.bottom() + 2);
    p.drawLine(page.left() + 2, page.bottom() + 2, page.right() + 2, page.bottom() + 2);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.drawLine(page.right() + 4, page.top() + 4, page.right() + 4, page.bottom() + 4);
    p.drawLine(page.left() + 4, page.bottom() + 4, page.right() + 4, page.bottom() + 4);
    // Rulers.
    p.setPen(Qt::black);
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    // Ticks every 5 mm along the top edge, longer and labelled at each whole centimetre. The
    // offset is mm / 25.4 inches times the model's dpi: at 96 dpi, 10 mm is 960 / 25.4 = 37.8, cut
    // to 37 pixels.
    for (int mm = 5;; mm += 5) {
        const int x = pg.left + static_cast<int>(m.dpiX * mm / 25.4);
        if (x > pg.right) break;
        const bool cm = mm % 10 == 0;
        p.drawLine(x, pg.top - (cm ? 5 : 3), x, pg.top);
        if (cm) p.drawText(QRect(x - 20, pg.top - 25, 40, 20), Qt::AlignCenter, QStringLiteral("%1cm").arg(mm / 10));
    }
    // Uses the same scale down the left edge, with labels right-aligned just left of the page.
    for (int mm = 5;; mm += 5) {
        const int y = pg.top + static_cast<int>(m.dpiY * mm / 25.4);
        if (y > pg.bottom) break;
        const bool cm = mm % 10 == 0;
        p.drawLine(pg.left - (cm ? 5 : 3), y, pg.left, y);
        if (cm) p.drawText(QRect(pg.left - 45, y - 10, 40, 20), Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("%1cm").arg(mm / 10));
    }
    // Header and footer lines.
    const report::ReportSettings& s = m.tpl.settings;
    // The header line is drawn only from 10 pixels below the page top, and the footer line only
    // from 5 pixels above the page bottom. Smaller values are kept in the settings but not drawn.
    if (s.headerLine >= 1 || s.footerLine >= 1) {
        QPen dash(QColor(0, 120, 0));
        dash.setStyle(Qt::DashLine);
        if (s.headerLine >= 10) {
            const int y = pg.top + s.headerLine;
            p.setPen(dash);
            p.drawLine(pg.left, y, pg.right, y);
            p.setPen(QColor(180, 180, 180));
            // The label sits in a 200-pixel box that ends at the line, so the text rests just
            // above it.
            p.drawText(QRect(pg.left + 2, y - 200, 200, 200), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("页眉线"));
        }
        if (s.footerLine >= 5) {
            const int y = pg.bottom - s.footerLine;
            p.setPen(dash);
            p.drawLine(pg.left, y, pg.right, y);
            p.setPen(QColor(180, 180, 180));
            p.drawText(QRect(pg.left + 2, y - 200, 200, 200), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("页脚线"));
        }
    }
    // Cells.
    for (const DesignCell& c : m.tpl.cells) {
        const QRect r(c.rcCell.left, c.rcCell.top, c.rcCell.width(), c.rcCell.height());
        p.fillRect(r, reportui::ColorOf(c.crBack));
        // A border that is off is still drawn in light grey, so the cell's outline stays visible
        // while designing.
        auto edge = [&](bool on, QPoint a, QPoint b) {
            p.setPen(on ? QColor(Qt::black) : QColor(200, 200, 200));
            p.drawLine(a, b);
        };
        const int L = c.rcCell.left, T = c.rcCell.top, R = c.rcCell.right, B = c.rcCell.bottom;
        edge(c.bBorderLeft, {L, T}, {L, B});
        edge(c.bBorderTop, {L, T}, {R, T});
        edge(c.bBorderRight, {R, T}, {R, B});
        edge(c.bBorderBottom, {L, B}, {R, B});
        // Cells for which hasMarker holds get a small green triangle in the bottom-right corner. A
        // press that markerAt reports opens the field picker.
        if (report::DesignModel::hasMarker(c)) {
            QPolygon tri;
            tri << QPoint(R, B - 8) << QPoint(R, B) << QPoint(R - 8, B);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 80, 0));
            p.drawPolygon(tri);
            p.setBrush(Qt::NoBrush);
        }
        // A bound field's name is drawn in place of the static text, so the design shows which
        // field fills the cell.
        const std::string& t = !c.strField.empty() ? c.strField : c.strText;
        if (!t.empty()) {
            p.setFont(reportui::FontOf(c.lfFont));
            p.setPen(reportui::ColorOf(c.crText));
            // nAlign 1 centres and 2 right-aligns; any other value aligns left.
            const int h = c.nAlign == 1 ? Qt::AlignHCenter : c.nAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
            p.drawText(r.adjusted(1, 1, -1, -1), h | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(t));
        }
    }
    // Handles.
    p.setPen(Qt::black);
    // Each selected cell shows eight 6-pixel handles: filled for the current cell, outlined for
    // the others.
    for (size_t i = 0; i < m.tpl.cells.size(); ++i) {
        if (!m.tpl.cells[i].bSelected) continue;
        for (int h = 1; h <= 8; ++h) {
            const Rect hr = report::DesignModel::handleRect(m.tpl.cells[i].rcCell, h);
            const QRect q(hr.left, hr.top, 6, 6);
            if (static_cast<int>(i) == m.current)
                p.fillRect(q, Qt::black);
            else
                p.drawRect(q.adjusted(0, 0, -1, -1));
        }
    }
    // The band runs from the press point to the latest point. It is normalized, so dragging up or
    // left still gives a proper rectangle.
    if (mode_ == Band) {
        QPen pen(QColor(60, 60, 60));
        pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawRect(QRect(press_, now_).normalized());
    }
}

void DesignCanvas::setCursorFor(QPoint pt) {
    report::DesignModel& m = v_->m_;
    // Cursor shapes are tried in this order: outside the page, add mode, a field marker, inside a
    // selected cell (move), then a resize handle.
    if (!inPage(pt)) return setCursor(Qt::ArrowCursor);
    if (addMode) return setCursor(Qt::CrossCursor);
    if (m.markerAt(pt.x(), pt.y()) >= 0) return setCursor(Qt::PointingHandCursor);
    for (const DesignCell& c : m.tpl.cells)
        if (c.bSelected && c.rcCell.contains(pt.x(), pt.y())) return setCursor(Qt::SizeAllCursor);
    // The handle number picks the cursor: 1 and 6 get the falling diagonal, 3 and 4 the rising
    // diagonal, 2 and 5 vertical, 7 and 8 horizontal. 0, meaning no handle, gets the arrow.
    switch (m.handleAt(pt.x(), pt.y())) {
    case 1:
    case 6: return setCursor(Qt::SizeFDiagCursor);
    case 3:
    case 4: return setCursor(Qt::SizeBDiagCursor);
    case 2:
    case 5: return setCursor(Qt::SizeVerCursor);
    case 7:
    case 8: return setCursor(Qt::SizeHorCursor);
    default: setCursor(Qt::ArrowCursor);
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
    // Focus is taken on any press, so later keys reach the canvas.
    setFocus();
    if (e->button() != Qt::LeftButton) return;
    report::DesignModel& m = v_->m_;
    const QPoint pt = e->position().toPoint();
    // While the field picker is open, a left press only closes it and starts no gesture.
    if (v_->picker_->isVisible()) {
        v_->picker_->hide();
        return;
    }
    // A press outside the page clears the selection and leaves add mode.
    if (!inPage(pt)) {
        m.clearSelection();
        addMode = false;
        setCursor(Qt::ArrowCursor);
        v_->refreshCellPane();
        update();
        return;
    }
    press_ = last_ = now_ = pt;
    // In add mode the press is only recorded; the release creates the cell from the press point to
    // the release point.
    if (addMode) {
        mode_ = Press;
        return;
    }
    const int marker = m.markerAt(pt.x(), pt.y());
    if (marker >= 0) {
        v_->openPicker(marker);
        return;
    }
    // A press inside any selected cell drags the whole selection. This is tested before the
    // handles.
    for (const DesignCell& c : m.tpl.cells)
        if (c.bSelected && c.rcCell.contains(pt.x(), pt.y())) {
            mode_ = Moving;
            return;
        }
    handle_ = m.handleAt(pt.x(), pt.y());
    // A non-zero handle starts a resize. Anywhere else starts Press, which ends as a click or
    // becomes a band.
    mode_ = handle_ ? Resizing : Press;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    report::DesignModel& m = v_->m_;
    // Without the left button, or between gestures, a move only updates the cursor.
    if (!(e->buttons() & Qt::LeftButton) || mode_ == Idle) {
        setCursorFor(pt);
        return;
    }
    now_ = pt;
    switch (mode_) {
    case Moving:
        // Dragging applies the delta since the previous event, not since the press, and then
        // advances last_, so the cells follow the mouse step by step.
        m.dragSelected(pt.x() - last_.x(), pt.y() - last_.y());
        last_ = pt;
        break;
    case Resizing: m.resizeCurrent(handle_, pt.x(), pt.y()); break;
    case Press:
        // More than 2 pixels of Manhattan distance turns a plain press into a rubber band. Add
        // mode stays in Press, so the release still creates the cell.
        if (!addMode && (pt - press_).manhattanLength() > 2) mode_ = Band;
        break;
    default: break;
    }
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    report::DesignModel& m = v_->m_;
    const QPoint pt = e->position().toPoint();
    // The mode is read and reset to Idle first, so every path below ends the gesture.
    const Mode mode = mode_;
    mode_ = Idle;
    const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
    switch (mode) {
    case Moving:
    case Resizing:
        // A move or resize that ends at its press point is not counted as a change.
        if (press_ != pt) v_->changed();
        break;
    case Press:
        if (addMode) {
            m.addCell(press_.x(), press_.y(), pt.x(), pt.y());
            // Holding Shift on release keeps add mode on, so several cells can be drawn one after
            // another.
            if (!shift) addMode = false;
            v_->changed();
        } else {
            // A click without movement goes to the model's click, with Ctrl and Shift passed
            // along.
            m.click(pt.x(), pt.y(), ctrl, shift);
        }
        break;
    // The band corners are passed in press and release order, not sorted.
    case Band: m.rubberBand(Rect{press_.x(), press_.y(), pt.x(), pt.y()}); break;
    default: break;
    }
    // The cell pane is refreshed after every gesture, because the current cell or its coordinates
    // may have changed.
    v_->refreshCellPane();
    setCursorFor(pt);
    update();
}

// ---- The view ----

ReportDesignerView::ReportDesignerView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("报表设计器"));
    // The model uses the screen dpi that the preview reports, so rulers and millimetre sizes agree
    // with it.
    m_.dpiX = static_cast<int>(ReportPreviewDialog::screenDpiX());
    m_.dpiY = static_cast<int>(ReportPreviewDialog::screenDpiY());
    // layoutPage computes m_.page from the settings before anything is sized against it.
    m_.layoutPage();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tools_ = new QToolBar(QStringLiteral("工具栏"), this);
    struct Tool { int id; const char* text; };
    // Entries with a null text become separators. The button label is the text up to the first
    // space, so "左对齐 Shift+L" shows as 左对齐 and keeps the shortcut in its tooltip.
    const Tool tools[] = {{NewCmd, "新建报表"},     {OpenCmd, "打开报表"},     {SaveCmd, "保存"},
                          {SaveAsCmd, "另存"},       {ImportCmd, "导入报表"},   {ExportCmd, "导出报表"},
                          {0, nullptr},              {AddCell, "添加表格"},     {DataSourceCmd, "设置数据源"},
                          {PreviewCmd, "预览"},      {0, nullptr},              {AlignLeft, "左对齐 Shift+L"},
                          {AlignRight, "右对齐 Shift+R"}, {AlignTop, "上对齐 Shift+T"}, {AlignBottom, "下对齐 Shift + B"},
                          {ChainV, "垂直拼接 Shift + Y"}, {ChainH, "水平拼接 Shift + X"}, {SpaceH, "水平等距 Shift + W"},
                          {SpaceV, "垂直等距 Shift + H"}, {SameWidth, "等宽 Ctrl +W"}, {SameHeight, "等高 Ctrl + H"},
                          {SameSize, "全等 Shift + A"}};
    for (const Tool& t : tools) {
        if (!t.text) {
            tools_->addSeparator();
            continue;
        }
        const QString text = QString::fromUtf8(t.text);
        QAction* a = tools_->addAction(text.section(QLatin1Char(' '), 0, 0));
        a->setToolTip(text);
        a->setData(t.id);
        // Each action captures its own id and routes through OnCommand.
        connect(a, &QAction::triggered, this, [this, id = t.id] { OnCommand(id); });
    }
    layout->addWidget(tools_);
    auto* split = new QSplitter(this);
    scroll_ = new QScrollArea(split);
    // The canvas is created with the view as parent; setWidget then moves it into the scroll area.
    auto* canvas = new DesignCanvas(this);
    canvas_ = canvas;
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(true);
    split->addWidget(scroll_);
    auto* panes = new QSplitter(Qt::Vertical, split);
    // Adds a box with a bold title and a property grid to the vertical splitter and returns the
    // grid.
    auto pane = [&](const QString& title) {
        auto* box = new QWidget(panes);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(2, 2, 2, 2);
        auto* label = new QLabel(title, box);
        label->setStyleSheet(QStringLiteral("font-weight:bold;"));
        v->addWidget(label);
        auto* grid = new PropertyGrid(box);
        v->addWidget(grid);
        panes->addWidget(box);
        return grid;
    };
    design_ = pane(QStringLiteral("设计器属性"));
    cell_ = pane(QStringLiteral("表格属性"));
    split->addWidget(panes);
    split->setStretchFactor(0, 1);
    panes->setMinimumWidth(200);
    split->setSizes({800, 260});
    layout->addWidget(split);

    // Report-level properties.
    loading_ = true;
    // loading_ stays raised while the properties are created, so any valueChanged emitted during
    // setup is ignored by the handlers.
    const int paper = design_->addGroup(QStringLiteral("纸张大小"));
    dp_.paper = design_->addProperty(paper, QStringLiteral("默认设置"), PropertyGrid::Choice);
    // Paper choices carry code 0 for custom and 1 to 8 for A1 to A8. refreshDesignPane shows
    // settings.paper with the same mapping.
    design_->addChoice(dp_.paper, QStringLiteral("自定义"), 0);
    for (int i = 1; i <= 8; ++i) design_->addChoice(dp_.paper, QStringLiteral("A%1").arg(i), i);
    const int custom = design_->addGroup(QStringLiteral("自定义大小"));
    // X and Y hold the custom size in millimetres and are editable only while the paper code is 0.
    dp_.x = design_->addProperty(custom, QStringLiteral("X"), PropertyGrid::Text, QStringLiteral("自定义宽度(单位:mm毫米)"));
    dp_.y = design_->addProperty(custom, QStringLiteral("Y"), PropertyGrid::Text, QStringLiteral("自定义高度(单位:mm毫米)"));
    const int page = design_->addGroup(QStringLiteral("页面"));
    dp_.orientation = design_->addProperty(page, QStringLiteral("方向"), PropertyGrid::Choice, QStringLiteral("纸张方向"));
    design_->addChoice(dp_.orientation, QStringLiteral("竖向"), 0);
    design_->addChoice(dp_.orientation, QStringLiteral("横向"), 1);
    dp_.header = design_->addProperty(page, QStringLiteral("页眉线"), PropertyGrid::Text,
                                      QStringLiteral("页顶向下+ (单位:像素)"));
    dp_.footer = design_->addProperty(page, QStringLiteral("页脚线"), PropertyGrid::Text,
                                      QStringLiteral("纸张底向上- (单位:像素)"));
    dp_.headerShow = design_->addProperty(page, QStringLiteral("页眉显示"), PropertyGrid::Choice);
    // Display choices carry codes 1 and 2, and refreshDesignPane shows any code other than 2 as
    // the first choice.
    design_->addChoice(dp_.headerShow, QStringLiteral("首页显示"), 1);
    design_->addChoice(dp_.headerShow, QStringLiteral("多页显示"), 2);
    dp_.footerShow = design_->addProperty(page, QStringLiteral("页脚显示"), PropertyGrid::Choice);
    design_->addChoice(dp_.footerShow, QStringLiteral("尾页显示"), 1);
    design_->addChoice(dp_.footerShow, QStringLiteral("多页显示"), 2);
    dp_.autoHeight = design_->addProperty(page, QStringLiteral("自动高度"), PropertyGrid::Choice,
                                          QStringLiteral("绑定字段内容,如果超出表格容量则自动扩展高度"));
    design_->addChoice(dp_.autoHeight, QStringLiteral("否"), 0);
    design_->addChoice(dp_.autoHeight, QStringLiteral("是"), 1);
    dp_.mode = design_->addProperty(page, QStringLiteral("模式"), PropertyGrid::Choice,
                                    QStringLiteral("卡片模式：每条数据占用一页"));
    // Mode 1 is card mode and 2 report mode. refreshCellPane enables the statistic properties only
    // in mode 2.
    design_->addChoice(dp_.mode, QStringLiteral("卡片模式"), 1);
    design_->addChoice(dp_.mode, QStringLiteral("报表模式"), 2);
    dp_.name = design_->addProperty(page, QStringLiteral("报表名"), PropertyGrid::Text, QStringLiteral("中文描述"));
    // The zoom choice has no effect on the template, because applyDesignProperty returns as soon
    // as it sees it.
    dp_.zoom = design_->addProperty(page, QStringLiteral("视角放大"), PropertyGrid::Choice, QStringLiteral("放大陪率"));
    design_->addChoice(dp_.zoom, QStringLiteral("1"), 1);
    design_->addChoice(dp_.zoom, QStringLiteral("2"), 2);
    connect(design_, &PropertyGrid::valueChanged, this, &ReportDesignerView::applyDesignProperty);

    // Cell properties.
    const int show = cell_->addGroup(QStringLiteral("显示"));
    cp_.text = cell_->addProperty(show, QStringLiteral("显示内容"), PropertyGrid::Text);
    cp_.source = cell_->addProperty(show, QStringLiteral("数据源"), PropertyGrid::Choice);
    cp_.field = cell_->addProperty(show, QStringLiteral("绑定字段"), PropertyGrid::Choice);
    cp_.font = cell_->addProperty(show, QStringLiteral("字体"), PropertyGrid::TextWithButton);
    cp_.color = cell_->addProperty(show, QStringLiteral("字体颜色"), PropertyGrid::TextWithButton);
    cp_.back = cell_->addProperty(show, QStringLiteral("背景颜色"), PropertyGrid::TextWithButton);
    cp_.align = cell_->addProperty(show, QStringLiteral("字体对齐"), PropertyGrid::Choice);
    cell_->addChoice(cp_.align, QStringLiteral("居左"), 0);
    cell_->addChoice(cp_.align, QStringLiteral("居中"), 1);
    cell_->addChoice(cp_.align, QStringLiteral("居右"), 2);
    const int border = cell_->addGroup(QStringLiteral("边框"));
    // Yes carries code 1 and No code 0. applyCellProperty reads these by comparing the text with
    // 是, not by the code.
    auto yesNo = [&](int group, const QString& name) {
        const int h = cell_->addProperty(group, name, PropertyGrid::Choice);
        cell_->addChoice(h, QStringLiteral("是"), 1);
        cell_->addChoice(h, QStringLiteral("否"), 0);
        return h;
    };
    cp_.left = yesNo(border, QStringLiteral("显示左边框"));
    cp_.top = yesNo(border, QStringLiteral("显示顶边框"));
    cp_.right = yesNo(border, QStringLiteral("显示右边框"));
    cp_.bottom = yesNo(border, QStringLiteral("显示底边框"));
    const int stat = cell_->addGroup(QStringLiteral("统计"));
    cp_.merge = yesNo(stat, QStringLiteral("相同合并"));
    // Choice codes 0 to 5 follow the order of kStatNames.
    auto statProp = [&](const QString& name) {
        const int h = cell_->addProperty(stat, name, PropertyGrid::Choice);
        for (int i = 0; i <= 5; ++i) cell_->addChoice(h, QString::fromUtf8(kStatNames[i]), i);
        return h;
    };
    cp_.subtotal = statProp(QStringLiteral("合并小计"));
    cp_.pageStat = statProp(QStringLiteral("每页统计"));
    cp_.total = statProp(QStringLiteral("统计"));
    const int coords = cell_->addGroup(QStringLiteral("方格坐标"));
    // The coordinates are page-relative; applyCellProperty turns them back into canvas positions.
    cp_.cl = cell_->addProperty(coords, QStringLiteral("左边坐标"), PropertyGrid::Text);
    cp_.ct = cell_->addProperty(coords, QStringLiteral("上边坐标"), PropertyGrid::Text);
    cp_.cr = cell_->addProperty(coords, QStringLiteral("右边坐标"), PropertyGrid::Text);
    cp_.cb = cell_->addProperty(coords, QStringLiteral("下边坐标"), PropertyGrid::Text);
    connect(cell_, &PropertyGrid::valueChanged, this, &ReportDesignerView::applyCellProperty);
    connect(cell_, &PropertyGrid::buttonClicked, this, &ReportDesignerView::cellButton);
    loading_ = false;

    // The field picker floats over the canvas.
    picker_ = new QFrame(canvas_);
    // The picker is a child of the canvas, so openPicker places it in canvas coordinates and it
    // scrolls with the page.
    picker_->setObjectName(QStringLiteral("DesignColumnPicker"));
    static_cast<QFrame*>(picker_)->setFrameShape(QFrame::Box);
    picker_->setAutoFillBackground(true);
    auto* pv = new QVBoxLayout(picker_);
    pickerList_ = new QTreeWidget(picker_);
    pickerList_->setHeaderLabels({QStringLiteral("字段"), QStringLiteral("描述")});
    pickerList_->setRootIsDecorated(false);
    pv->addWidget(pickerList_);
    auto* ok = new QPushButton(QStringLiteral("确定"), picker_);
    pv->addWidget(ok);
    picker_->resize(260, 240);
    picker_->hide();
    // The chosen field goes only to pickerCell_, whose index is checked against the cell count
    // first. With no row chosen, nothing happens.
    auto choose = [this] {
        QTreeWidgetItem* it = pickerList_->currentItem();
        if (!it || pickerCell_ < 0 || pickerCell_ >= static_cast<int>(m_.tpl.cells.size())) return;
        m_.tpl.cells[pickerCell_].strField = it->text(0).toStdString();
        picker_->hide();
        canvas_->setFocus();
        refreshCellPane();
        changed();
    };
    connect(ok, &QPushButton::clicked, this, choose);
    connect(pickerList_, &QTreeWidget::itemDoubleClicked, this, choose);

    // Dialog-based defaults for the callbacks that the command handlers call, so each can be
    // replaced.
    chooseFile = [this](bool save) {
        const QString filter = QStringLiteral("报表文件 (*.rep)");
        return save ? QFileDialog::getSaveFileName(this, QStringLiteral("导出报表"), {}, filter)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("导入报表"), {}, filter);
    };
    // Opens the report center in chooser mode. The result is -1 when the list fails to load or the
    // dialog is not accepted.
    chooseReport = [this] {
        ReportCenterDialog center(this, true);
        if (!center.loadReports() || center.exec() != QDialog::Accepted) return -1;
        return center.chosenReport();
    };
    askName = [this](const QString& suggested) {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("另存"), QStringLiteral("新报表名"), QLineEdit::Normal,
                                                   suggested, &ok);
        // A cancelled dialog gives an empty name, which SaveAs treats as a cancel.
        return ok ? name.trimmed() : QString();
    };
    ask = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("提示"), q, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    // Both panes are filled and the canvas sized only after the page has been laid out.
    refreshDesignPane();
    refreshCellPane();
    canvas->sync();
}

// Every edit ends here: the model records the edit through touch and the canvas repaints.
void ReportDesignerView::changed() {
    m_.touch();
    canvas_->update();
}

void ReportDesignerView::refreshDesignPane() {
    // Writes the settings into the grid under loading_, so applyDesignProperty ignores these
    // writes. Each shown text matches a choice added in the constructor.
    loading_ = true;
    const report::ReportSettings& s = m_.tpl.settings;
    // Paper code 3, for example, shows as A3, and code 0 shows as 自定义.
    design_->setValue(dp_.paper, s.paper == 0 ? QStringLiteral("自定义") : QStringLiteral("A%1").arg(s.paper));
    design_->setValue(dp_.x, QString::number(s.customWidth));
    design_->setValue(dp_.y, QString::number(s.customHeight));
    // The custom width and height can be edited only for custom paper.
    design_->editorOf(dp_.x)->setEnabled(s.paper == 0);
    design_->editorOf(dp_.y)->setEnabled(s.paper == 0);
    design_->setValue(dp_.orientation, s.landscape ? QStringLiteral("横向") : QStringLiteral("竖向"));
    design_->setValue(dp_.header, QString::number(s.headerLine));
    design_->setValue(dp_.footer, QString::number(s.footerLine));
    design_->setValue(dp_.headerShow, s.headerDisplay == 2 ? QStringLiteral("多页显示") : QStringLiteral("首页显示"));
    design_->setValue(dp_.footerShow, s.footerDisplay == 2 ? QStringLiteral("多页显示") : QStringLiteral("尾页显示"));
    design_->setValue(dp_.autoHeight, s.autoHeight ? QStringLiteral("是") : QStringLiteral("否"));
    design_->setValue(dp_.mode, s.mode == 1 ? QStringLiteral("卡片模式") : QStringLiteral("报表模式"));
    design_->setValue(dp_.name, QString::fromStdString(s.reportName));
    loading_ = false;
    // The page is laid out again after each refresh, so a paper or orientation change also resizes
    // the canvas.
    m_.layoutPage();
    static_cast<DesignCanvas*>(canvas_)->sync();
}

void ReportDesignerView::applyDesignProperty(int prop) {
    // Skips the writes made while the panes are being filled.
    if (loading_) return;
    report::ReportSettings& s = m_.tpl.settings;
    const QString v = design_->value(prop);
    bool ok = true;
    // Numeric properties parse the trimmed text; ok turns false for text that is not an integer.
    const int n = v.trimmed().toInt(&ok);
    // Choice properties map the shown text back to its code. Sizes must be positive and line
    // offsets non-negative; a rejected entry falls through to the last branch, which puts the
    // value in force back.
    if (prop == dp_.paper) s.paper = design_->choiceCode(prop, v);
    else if (prop == dp_.x && ok && n > 0) s.customWidth = n;
    else if (prop == dp_.y && ok && n > 0) s.customHeight = n;
    else if (prop == dp_.orientation) s.landscape = static_cast<uint8_t>(design_->choiceCode(prop, v));
    else if (prop == dp_.header && ok && n >= 0) s.headerLine = n;
    else if (prop == dp_.footer && ok && n >= 0) s.footerLine = n;
    else if (prop == dp_.headerShow) s.headerDisplay = design_->choiceCode(prop, v);
    else if (prop == dp_.footerShow) s.footerDisplay = design_->choiceCode(prop, v);
    else if (prop == dp_.autoHeight) s.autoHeight = static_cast<uint8_t>(design_->choiceCode(prop, v));
    else if (prop == dp_.mode) s.mode = design_->choiceCode(prop, v);
    else if (prop == dp_.name) {
        // An unchanged name returns early, so merely leaving the field does not mark the template;
        // saving and exporting apply the name this way first.
        if (v.trimmed().toStdString() == s.reportName) return;
        s.reportName = v.trimmed().toStdString();
    } else if (prop == dp_.zoom) return;
    else {
        refreshDesignPane(); // an entry that is not a number goes back to the value in force
        return;
    }
    // An accepted change is recorded, and both panes are refreshed: the cell pane too, because the
    // mode enables or disables the statistics.
    m_.touch();
    refreshDesignPane();
    refreshCellPane();
}

// Rebuilds the field combo with an empty first entry and the columns of source dsId, and records
// dsId for applyCellProperty. loading_ is put back to its earlier value, because refreshCellPane
// calls this while already loading.
void ReportDesignerView::fillFieldChoices(int dsId) {
    fieldSource_ = dsId;
    auto* combo = qobject_cast<QComboBox*>(cell_->editorOf(cp_.field));
    if (!combo) return;
    const bool was = loading_;
    loading_ = true;
    combo->clear();
    combo->addItem(QString());
    for (const report::Columns& c : m_.tpl.columns)
        if (c.dataSourceId == dsId) combo->addItem(QString::fromStdString(c.name));
    loading_ = was;
}

void ReportDesignerView::refreshCellPane() {
    loading_ = true;
    // Each source's id is stored as item data, with -1 for the empty entry, which means no source.
    auto* sources = qobject_cast<QComboBox*>(cell_->editorOf(cp_.source));
    sources->clear();
    sources->addItem(QString(), -1);
    for (const report::DataSource& d : m_.tpl.sources)
        sources->addItem(QString::fromStdString(d.description), d.id);
    const bool have = m_.current >= 0 && m_.current < static_cast<int>(m_.tpl.cells.size());
    // Every cell property is enabled only while there is a current cell.
    for (int p = 0; p < cell_->propertyCount(); ++p) cell_->editorOf(p)->setEnabled(have);
    if (have) {
        const DesignCell& c = m_.tpl.cells[m_.current];
        cell_->setValue(cp_.text, QString::fromStdString(c.strText));
        // A cell whose source id is not in the list shows the empty entry.
        const int si = sources->findData(c.nDataSourceId);
        sources->setCurrentIndex(si < 0 ? 0 : si);
        fillFieldChoices(c.nDataSourceId);
        cell_->setValue(cp_.field, QString::fromStdString(c.strField));
        // The field can be chosen only when the cell has a source.
        cell_->editorOf(cp_.field)->setEnabled(c.nDataSourceId >= 0);
        const QFont f = reportui::FontOf(c.lfFont);
        // The font shows as "family,height", with the height in the template font's own units.
        cell_->setValue(cp_.font, QStringLiteral("%1,%2").arg(f.family()).arg(c.lfFont.height));
        cell_->setValue(cp_.color, reportui::ColorOf(c.crText).name());
        cell_->setValue(cp_.back, reportui::ColorOf(c.crBack).name());
        cell_->setValue(cp_.align, c.nAlign == 1 ? QStringLiteral("居中") : c.nAlign == 2 ? QStringLiteral("居右")
                                                                                      : QStringLiteral("居左"));
        auto yn = [](int v) { return v ? QStringLiteral("是") : QStringLiteral("否"); };
        cell_->setValue(cp_.left, yn(c.bBorderLeft));
        cell_->setValue(cp_.top, yn(c.bBorderTop));
        cell_->setValue(cp_.right, yn(c.bBorderRight));
        cell_->setValue(cp_.bottom, yn(c.bBorderBottom));
        cell_->setValue(cp_.merge, yn(c.bMergeSame));
        // Codes outside 0 to 5 are clamped before kStatNames is indexed.
        cell_->setValue(cp_.subtotal, QString::fromUtf8(kStatNames[std::clamp(c.nSubtotalFunc, 0, 5)]));
        cell_->setValue(cp_.pageStat, QString::fromUtf8(kStatNames[std::clamp(c.nPageStatFunc, 0, 5)]));
        cell_->setValue(cp_.total, QString::fromUtf8(kStatNames[std::clamp(c.nTotalFunc, 0, 5)]));
        // Shown relative to the page, so a cell whose left edge is 20 pixels right of the page
        // edge shows 20.
        cell_->setValue(cp_.cl, QString::number(c.rcCell.left - m_.page.left));
        cell_->setValue(cp_.ct, QString::number(c.rcCell.top - m_.page.top));
        cell_->setValue(cp_.cr, QString::number(c.rcCell.right - m_.page.left));
        cell_->setValue(cp_.cb, QString::number(c.rcCell.bottom - m_.page.top));
        // Statistics can be set only in report mode, code 2.
        const bool reportMode = m_.tpl.settings.mode == 2;
        for (int p : {cp_.subtotal, cp_.pageStat, cp_.total}) cell_->editorOf(p)->setEnabled(reportMode);
    }
    loading_ = false;
}

void ReportDesignerView::applyCellProperty(int prop) {
    // Ignores writes made while filling the panes, and edits when there is no current cell.
    if (loading_ || m_.current < 0) return;
    const QString v = cell_->value(prop);
    const std::vector<int> sel = m_.selected();
    if (sel.empty()) return;
    // Changes apply to every selected cell, not only to the current one.
    auto each = [&](auto fn) {
        for (int i : sel) fn(m_.tpl.cells[i]);
    };
    if (prop == cp_.text) {
        const std::string t = v.toStdString();
        // Text equal to the current cell's returns early, so entering it again does not mark the
        // template.
        if (t == m_.tpl.cells[m_.current].strText) return;
        each([&](DesignCell& c) { c.strText = t; });
    } else if (prop == cp_.source) {
        auto* sources = qobject_cast<QComboBox*>(cell_->editorOf(cp_.source));
        const int ds = sources->currentData().toInt();
        each([&](DesignCell& c) {
            // A cell whose source changes loses its field, because fields belong to a source.
            // Choosing the same source again keeps the field.
            if (c.nDataSourceId != ds) c.strField.clear();
            c.nDataSourceId = ds;
        });
    } else if (prop == cp_.field) {
        const std::string f = v.toStdString();
        each([&](DesignCell& c) {
            // The field is set only on cells whose source matches the one the field list was built
            // for; other selected cells keep theirs.
            if (c.nDataSourceId == fieldSource_) c.strField = f;
        });
    } else if (prop == cp_.align) {
        const int a = cell_->choiceCode(prop, v);
        each([&](DesignCell& c) { c.nAlign = a; });
    } else if (prop == cp_.left || prop == cp_.top || prop == cp_.right || prop == cp_.bottom || prop == cp_.merge) {
        // Yes and no are read from the text.
        const uint8_t on = v == QStringLiteral("是");
        each([&](DesignCell& c) {
            // One reference picks the flag for the edited property: a border side, or the merge
            // flag.
            uint8_t& f = prop == cp_.left ? c.bBorderLeft : prop == cp_.top ? c.bBorderTop : prop == cp_.right ? c.bBorderRight
                                                         : prop == cp_.bottom ? c.bBorderBottom : c.bMergeSame;
            f = on;
        });
    } else if (prop == cp_.subtotal || prop == cp_.pageStat || prop == cp_.total) {
        const int f = cell_->choiceCode(prop, v);
        each([&](DesignCell& c) { (prop == cp_.subtotal ? c.nSubtotalFunc : prop == cp_.pageStat ? c.nPageStatFunc : c.nTotalFunc) = f; });
    } else if (prop == cp_.cl || prop == cp_.ct || prop == cp_.cr || prop == cp_.cb) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        // A non-numeric entry is dropped by refreshing the pane back to the model's values.
        if (!ok) return refreshCellPane();
        const bool horizontal = prop == cp_.cl || prop == cp_.cr;
        // Page-relative input is turned back into a canvas position, and positions off the page
        // are refused. Example: with page.left 50, an entry of 30 gives 80.
        const int at = (horizontal ? m_.page.left : m_.page.top) + n;
        if (horizontal ? (at < m_.page.left || at > m_.page.right) : (at < m_.page.top || at > m_.page.bottom))
            return refreshCellPane();
        each([&](DesignCell& c) {
            Rect& r = c.rcCell;
            // A side moves only if the cell keeps a positive size; a left edge at or past the
            // right edge is ignored for that cell.
            if (prop == cp_.cl && at < r.right) r.left = at;
            if (prop == cp_.cr && at > r.left) r.right = at;
            if (prop == cp_.ct && at < r.bottom) r.top = at;
            if (prop == cp_.cb && at > r.top) r.bottom = at;
        });
    } else {
        return;
    }
    changed();
    refreshCellPane();
}

// Handles the buttons of the font and colour properties. Each dialog starts from the current
// cell's value, and the result is written to every selected cell.
void ReportDesignerView::cellButton(int prop) {
    if (m_.current < 0) return;
    DesignCell& cur = m_.tpl.cells[m_.current];
    if (prop == cp_.font) {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, reportui::FontOf(cur.lfFont), this, QStringLiteral("字体"));
        if (!ok) return;
        report::LogFont lf = cur.lfFont;
        lf.setFace(f.family().toStdString());
        // The pixel size is used when the font has one. Otherwise points are converted with the
        // model's vertical dpi: 9 pt at 96 dpi gives 9 * 96 / 72 = 12.
        lf.height = f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(f.pointSizeF() * m_.dpiY / 72.0);
        // Weight 700 for bold, 400 otherwise.
        lf.weight = f.bold() ? 700 : 400;
        lf.italic = f.italic();
        lf.underline = f.underline();
        lf.strikeOut = f.strikeOut();
        for (int i : m_.selected()) m_.tpl.cells[i].lfFont = lf;
    } else {
        const bool text = prop == cp_.color;
        // The text colour button edits crText; any other button edits crBack. An invalid colour
        // means the dialog was cancelled.
        const QColor c = QColorDialog::getColor(reportui::ColorOf(text ? cur.crText : cur.crBack), this);
        if (!c.isValid()) return;
        for (int i : m_.selected()) (text ? m_.tpl.cells[i].crText : m_.tpl.cells[i].crBack) = reportui::ColorRefOf(c);
    }
    changed();
    refreshCellPane();
}

// Remembers the cell that choose() writes to.
void ReportDesignerView::openPicker(int cell) {
    pickerCell_ = cell;
    const DesignCell& c = m_.tpl.cells[cell];
    // The list is rebuilt only when the cell's source differs from the last one shown. Setting
    // pickerSource_ to -2 elsewhere forces a rebuild after the template or its sources change.
    if (pickerSource_ != c.nDataSourceId) {
        pickerList_->clear();
        for (const report::Columns& col : m_.tpl.columns)
            if (col.dataSourceId == c.nDataSourceId)
                new QTreeWidgetItem(pickerList_, {QString::fromStdString(col.name), QString::fromStdString(col.description)});
        pickerSource_ = c.nDataSourceId;
    }
    // Below the cell, moved left or up to stay inside the visible area.
    QPoint at(c.rcCell.left, c.rcCell.bottom + 2);
    const QRect visible = canvas_->visibleRegion().boundingRect();
    // Example: visible right 800, picker width 260 and cell left 700 give x = max(visible left,
    // 540) = 540.
    if (at.x() + picker_->width() > visible.right()) at.setX(std::max(visible.left(), visible.right() - picker_->width()));
    // A picker that would run past the bottom is put above the cell instead, but not above the
    // visible top.
    if (at.y() + picker_->height() > visible.bottom())
        at.setY(std::max(visible.top(), c.rcCell.top - picker_->height() - 2));
    picker_->move(at);
    picker_->show();
    picker_->raise();
    // Focus goes to the list, so the keyboard can pick a field right away.
    pickerList_->setFocus();
}

void ReportDesignerView::keyDown(int key, Qt::KeyboardModifiers mods, bool autoRepeat) {
    if (key == Qt::Key_Control) ctrl_ = true;
    if (key == Qt::Key_Shift) shift_ = true;
    // Ctrl and Shift count as held when either the tracked key state or the event's modifiers say
    // so.
    const bool ctrl = ctrl_ || (mods & Qt::ControlModifier), shift = shift_ || (mods & Qt::ShiftModifier);
    bool did = false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        // Arrow keys move the selection one pixel; with Shift they resize it one pixel instead.
        did = shift ? m_.resizeSelected(dx, dy) : m_.moveSelected(dx, dy);
        break;
    }
    case Qt::Key_Delete: did = m_.deleteSelected(); break;
    default: break;
    }
    // Letter shortcuts run only when nothing above acted and Ctrl or Shift is held. Ctrl wins when
    // both are held.
    if (!did && key >= Qt::Key_A && key <= Qt::Key_Z && (ctrl || shift)) {
        // One action per key press, whatever the auto-repeat does.
        const int slot = key - Qt::Key_A;
        // handled_ has one slot per letter A to Z. It is set on the first press and cleared in
        // keyUp, so holding a letter fires its action once until release.
        if (autoRepeat || handled_[slot]) return;
        handled_[slot] = true;
        if (ctrl) {
            switch (key) {
            // Copy changes nothing in the template, so it is not counted as a change.
            case Qt::Key_C: m_.copy(); break;
            case Qt::Key_X: did = m_.cut(); break;
            case Qt::Key_V: did = m_.paste(); break;
            // Select all changes only the selection: it repaints but does not mark the template.
            case Qt::Key_A: m_.selectAll(); canvas_->update(); break;
            case Qt::Key_W: did = m_.equalWidth(); break;
            case Qt::Key_H: did = m_.equalHeight(); break;
            default: break;
            }
        } else {
            switch (key) {
            case Qt::Key_L: did = m_.alignLeft(); break;
            case Qt::Key_R: did = m_.alignRight(); break;
            case Qt::Key_T: did = m_.alignTop(); break;
            case Qt::Key_B: did = m_.alignBottom(); break;
            case Qt::Key_Y: did = m_.chainVertical(); break;
            case Qt::Key_X: did = m_.chainHorizontal(); break;
            case Qt::Key_W: did = m_.spaceHorizontal(); break;
            case Qt::Key_H: did = m_.spaceVertical(); break;
            case Qt::Key_A: did = m_.equalSize(); break;
            default: break;
            }
        }
    }
    // Any change refreshes the cell pane and records the edit.
    if (did) {
        refreshCellPane();
        changed();
    }
}

void ReportDesignerView::keyUp(int key) {
    if (key == Qt::Key_Control) ctrl_ = false;
    if (key == Qt::Key_Shift) shift_ = false;
    // Releasing a letter re-arms its shortcut.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) handled_[key - Qt::Key_A] = false;
}

void ReportDesignerView::OnCommand(int id) {
    bool did = false;
    switch (id) {
    case AddCell:
        // Only arms the canvas; the next press and release on the page create the cell.
        static_cast<DesignCanvas*>(canvas_)->addMode = true;
        canvas_->setCursor(Qt::CrossCursor);
        return;
    case AlignLeft: did = m_.alignLeft(); break;
    case AlignRight: did = m_.alignRight(); break;
    case AlignTop: did = m_.alignTop(); break;
    case AlignBottom: did = m_.alignBottom(); break;
    case ChainV: did = m_.chainVertical(); break;
    case ChainH: did = m_.chainHorizontal(); break;
    case SpaceH: did = m_.spaceHorizontal(); break;
    case SpaceV: did = m_.spaceVertical(); break;
    case SameWidth: did = m_.equalWidth(); break;
    case SameHeight: did = m_.equalHeight(); break;
    case SameSize: did = m_.equalSize(); break;
    case DataSourceCmd: SetDataSource(); return;
    case ImportCmd: {
        const QString f = chooseFile(false);
        if (!f.isEmpty()) ImportTemplate(f);
        return;
    }
    case ExportCmd: {
        const QString f = chooseFile(true);
        if (!f.isEmpty()) ExportTemplate(f);
        return;
    }
    case OpenCmd: OpenTemplate(); return;
    case SaveCmd: SaveTemplate(); return;
    case PreviewCmd: Preview(); return;
    case SaveAsCmd: SaveAs(); return;
    case NewCmd: NewReport(); return;
    default: return;
    }
    if (did) {
        refreshCellPane();
        changed();
    }
}

// Resets the model to an empty template and clears modified, so a fresh template does not prompt
// for saving. pickerSource_ = -2 makes the picker rebuild its list next time.
void ReportDesignerView::NewTemplate() {
    m_.newTemplate();
    m_.tpl.settings.modified = false;
    pickerSource_ = -2;
    refreshDesignPane();
    refreshCellPane();
    canvas_->update();
}

void ReportDesignerView::NewReport() {
    // As "打开报表" does: changes are not dropped without asking.
    if (m_.tpl.settings.modified && ask(QStringLiteral("报表已经改动过是否先保存?"))) SaveTemplate();
    NewTemplate();
}

bool ReportDesignerView::SaveTemplate() {
    auto& ctx = core::clientContext();
    // Without the right nothing is saved and false is returned. An unmodified template counts as
    // saved without any request.
    if (!ctx.HasRight(0x3a, 3)) return false;
    if (!m_.tpl.settings.modified) return true;
    applyDesignProperty(dp_.name); // a name still in its editor counts
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int r = report::SaveTemplate(ctx.conn, m_.tpl);
    QApplication::restoreOverrideCursor();
    // Only a result of 1 counts as saved.
    return r == 1;
}

void ReportDesignerView::SaveAs() {
    if (!core::clientContext().HasRight(0x3a, 3)) return;
    applyDesignProperty(dp_.name);
    auto& s = m_.tpl.settings;
    // A copy under the same name is refused ("报表名重复"): the copy is named first.
    const QString name = askName(QString::fromStdString(s.reportName) + QStringLiteral(" 副本"));
    if (name.isEmpty()) return;
    // The original id, name and modified flag are kept so that a failed save can put them back and
    // leave the designer on the original.
    const int32_t keepId = s.reportId;
    const std::string keepName = s.reportName;
    const bool keepModified = s.modified;
    // Id -1 is the unsaved state that import produces and that Preview refuses.
    s.reportId = -1;
    s.reportName = name.toStdString();
    // modified is forced on, because SaveTemplate returns at once for an unmodified template.
    s.modified = true;
    refreshDesignPane(); // the name pane shows the copy's name, which saving reads back
    // The designer now holds the copy: later saves go to it, not to the original.
    if (SaveTemplate()) return;
    s.reportId = keepId;
    s.reportName = keepName;
    s.modified = keepModified;
    refreshDesignPane();
}

bool ReportDesignerView::LoadTemplate(int reportId) {
    // The template is cleared before loading, so whatever the request returns is not mixed with
    // the previous report.
    NewTemplate();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int r = report::LoadTemplate(core::clientContext().conn, reportId, m_.tpl);
    QApplication::restoreOverrideCursor();
    // Selection flags that came with the loaded cells are cleared, and no cell is current.
    for (DesignCell& c : m_.tpl.cells) c.bSelected = 0;
    m_.current = -1;
    refreshDesignPane();
    refreshCellPane();
    canvas_->update();
    return r == 1;
}

void ReportDesignerView::OpenTemplate() {
    // Offers to save unsaved changes before the chooser opens.
    if (m_.tpl.settings.modified && ask(QStringLiteral("报表已经改动过是否先保存?"))) SaveTemplate();
    const int id = chooseReport();
    if (id >= 0) LoadTemplate(id);
}

void ReportDesignerView::Preview() {
    // The preview reads the saved report from the server, so unsaved edits and a template never
    // saved are both refused with a tip.
    if (m_.tpl.settings.modified) {
        out(net::MsgTip, QStringLiteral("请先保存保存(数据已改动)"));
        return;
    }
    if (m_.tpl.settings.reportId < 0) {
        out(net::MsgTip, QStringLiteral("请先保存报表"));
        return;
    }
    reportui::PreviewReport(this, m_.tpl.settings.reportId);
}

bool ReportDesignerView::ImportTemplate(const QString& chosen) {
    const QString op = QStringLiteral("导入报表模板 ");
    // The chosen name is passed through RepFileName, and the result is checked for read access.
    const std::string path = report::RepFileName(chosen.toStdString());
    if (::access(path.c_str(), R_OK) != 0) {
        out(net::MsgTip, op + QStringLiteral("文件不存在"));
        return false;
    }
    // The current template is replaced even when reading then fails; the panes show whatever was
    // read.
    NewTemplate();
    const int r = report::ReadRepFile(path, m_.tpl.settings, m_.tpl.cells);
    for (DesignCell& c : m_.tpl.cells) c.bSelected = 0;
    // An imported template is linked to no server report and starts unmodified.
    m_.tpl.settings.reportId = -1;
    m_.tpl.settings.modified = false;
    refreshDesignPane();
    refreshCellPane();
    canvas_->update();
    if (r != 1) {
        out(net::MsgError, op + QStringLiteral("读取文件时遇到错误"));
        return false;
    }
    out(net::MsgSuccess, op);
    return true;
}

bool ReportDesignerView::ExportTemplate(const QString& chosen) {
    const QString op = QStringLiteral("导出报表模板到文件 ");
    // A name still in its editor is applied first, so the exported file carries it.
    applyDesignProperty(dp_.name);
    const std::string path = report::RepFileName(chosen.toStdString());
    if (!report::WriteRepFile(path, m_.tpl.settings, m_.tpl.cells)) {
        out(net::MsgError, op + QStringLiteral("写入文件时遇到错误"));
        return false;
    }
    out(net::MsgSuccess, op);
    return true;
}

void ReportDesignerView::SetDataSource() {
    // The dialog edits m_.tpl in place, and templateChanged says whether to record the edit. The
    // picker list and the cell pane are rebuilt, because sources and columns may have changed.
    DataSourceDialog dlg(m_.tpl, this);
    dlg.load();
    dlg.exec();
    if (dlg.templateChanged()) m_.touch();
    pickerSource_ = -2;
    refreshCellPane();
    canvas_->update();
}
