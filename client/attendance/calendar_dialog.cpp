/*
 * Edits the company calendar one month at a time. The dialog draws a 6×7 grid of days, a weekday
 * header, a column of big or small week marks, and a legend of date types. OnInitDialog must run
 * first: it loads the years and types, sets m_laidOut, and shows the current month through
 * ShowMonth, which rebuilds m_cells and m_small from the server. Clicking a legend row selects the
 * current type, and clicking a day or weekday header then paints that type locally until save()
 * sends the month. Renaming, recolouring, adding and deleting types go to the server at once, and
 * the local legend changes only when that request succeeds.
 */
#include "client/attendance/calendar_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "client/attendance/setup_drawing.h"
#include "client/core/context.h"
#include "client/core/shift_form.h"
#include "client/shell/form_message.h"
#include "net/message.h"

namespace {

// Layout in pixels: seven 86 px day columns start at x=5 below a header band from y 80 to 105. The
// week column starts at x 607 and is 43 px wide, and the legend starts at x 650 with 22 px rows.
constexpr int kLeft = 5, kHeaderTop = 80, kHeaderBottom = 105, kDay = 86, kLegendRow = 22;
constexpr int kGridBottom = kHeaderBottom + 6 * kDay; // 621
constexpr int kWeekLeft = kLeft + 7 * kDay, kWeekWidth = kDay / 2;
constexpr int kLegendLeft = kWeekLeft + kWeekWidth;

const char* kHeaders[10] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六", "大小周", "日期类型", "颜色"};

core::ClientContext& ctx() { return core::clientContext(); }

} // namespace

// Indexes 0–6 are the weekday headers, 7 is the week column, and 8 and 9 are the legend's name and
// colour headers; for example, i=9 starts at x 650 + 86 = 736.
QRect CalendarDialog::headerRect(int i) {
    if (i < 7) return QRect(kLeft + i * kDay, kHeaderTop, kDay, kHeaderBottom - kHeaderTop);
    if (i == 7) return QRect(kWeekLeft, kHeaderTop, kWeekWidth, kHeaderBottom - kHeaderTop);
    return QRect(kLegendLeft + (i - 8) * kDay, kHeaderTop, kDay, kHeaderBottom - kHeaderTop);
}
// Cells run row by row, seven to a row; for example, i=8 is row 1, column 1, at x 91, y 191.
QRect CalendarDialog::cellRect(int i) { return QRect(kLeft + (i % 7) * kDay, kHeaderBottom + (i / 7) * kDay, kDay, kDay); }
QRect CalendarDialog::weekRect(int r) { return QRect(kWeekLeft, kHeaderBottom + r * kDay, kWeekWidth, kDay); }
// Legend row k sits 22·k px below the header band, with its name cell on the left and its colour
// cell in the next 86 px to the right.
QRect CalendarDialog::legendNameRect(int k) { return QRect(kLegendLeft, kHeaderBottom + k * kLegendRow, kDay, kLegendRow); }
QRect CalendarDialog::legendColourRect(int k) {
    return QRect(kLegendLeft + kDay, kHeaderBottom + k * kLegendRow, kDay, kLegendRow);
}

CalendarDialog::CalendarDialog(QWidget* parent)
    : QDialog(parent), m_year(new QComboBox(this)), m_month(new QComboBox(this)), m_rename(new QLineEdit(this)),
      m_save(new QPushButton(QStringLiteral("保存"), this)), m_kind(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("日历设置"));
    // The fixed size fits the legend's two columns plus a 10 px margin (832 px wide) and the six
    // grid rows plus 12 px (633 px high).
    setFixedSize(kLegendLeft + 2 * kDay + 10, kGridBottom + 12);
    m_year->setObjectName(QStringLiteral("year"));
    m_month->setObjectName(QStringLiteral("month"));
    m_year->setGeometry(kLeft + 10, 30, 90, 24);
    auto* y = new QLabel(QStringLiteral("年"), this);
    y->setGeometry(kLeft + 105, 30, 20, 24);
    m_month->setGeometry(kLeft + 130, 30, 60, 24);
    auto* m = new QLabel(QStringLiteral("月"), this);
    m->setGeometry(kLeft + 195, 30, 20, 24);
    for (int i = 1; i <= 12; ++i) m_month->addItem(QString::asprintf("%02d", i));
    m_save->setGeometry(kLegendLeft + kDay, 30, 80, 28);
    m_save->setDefault(false);
    m_save->setAutoDefault(false);
    m_rename->hide();
    // A type added from the legend's menu takes this kind; a company's own day is most often a
    // day off, hence the rest day first.
    auto* kindLabel = new QLabel(QStringLiteral("新类型为"), this);
    kindLabel->setGeometry(kLeft + 240, 30, 60, 24);
    m_kind->setObjectName(QStringLiteral("newTypeKind"));
    // Each item stores its kind as data, and the order 1, 0, 2 puts kind 1 first, so it is the
    // default choice.
    for (int k : {1, 0, 2}) m_kind->addItem(QString::fromUtf8(core::DateKindName(k)), k);
    m_kind->setGeometry(kLeft + 300, 30, 90, 24);
    kindLabel->setBuddy(m_kind);
    // Kept as a replaceable function so the delete question can be answered without a message box;
    // deleteDateType only asks if it is set.
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("删除日期类型"), q, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_year, &QComboBox::currentIndexChanged, this, [this] { comboChanged(); });
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { comboChanged(); });
    connect(m_rename, &QLineEdit::returnPressed, this, [this] { commitRename(); });
    shell::addMessageLine(this);
}

bool CalendarDialog::OnInitDialog() {
    m_rename->hide();
    std::vector<std::string> years;
    // If the years cannot be loaded, OnInitDialog returns false and OpenCalendar never shows the
    // dialog.
    if (!core::LoadCalendarYears(ctx(), years)) return false;
    {
        // Blocks the combos' signals while they are filled, so comboChanged does not load a month
        // before the remembered positions are set.
        QSignalBlocker a(m_year), b(m_month);
        for (const auto& y : years) m_year->addItem(QString::fromStdString(y));
        const QDate today = QDate::currentDate();
        m_year->setCurrentIndex(m_year->findText(QString::asprintf("%04d", today.year())));
        m_month->setCurrentIndex(today.month() - 1);
    }
    m_yearPos = m_year->currentIndex();
    m_monthPos = m_month->currentIndex();
    // If the types cannot be loaded, the dialog still opens, but m_laidOut stays false, so only
    // the header band is drawn and no month is loaded.
    if (!core::LoadDateTypes(ctx(), m_types)) return true;
    m_laidOut = true;
    // The month is passed as index + 1. If the current year is not in the loaded list, its index
    // is -1 and no month is shown until a year is picked.
    if (m_yearPos >= 0) ShowMonth(m_year->currentText().toInt(), m_monthPos + 1);
    return true;
}

void CalendarDialog::ShowMonth(int year, int month) {
    if (year < 1900 || month < 1 || month > 12 || !m_laidOut) return;
    const int first = core::BuildMonthGrid(year, month, m_cells);
    std::vector<std::string> days;
    // The week marks are reset before loading, so a month whose loads fail shows every week as
    // big.
    m_small.fill(false);
    // The week marks are asked for only once the month came: a failed month shows nothing more.
    if (core::LoadCalendarMonth(ctx(), year, month, days)) {
        core::ApplyMonthTypes(m_cells, first, days, m_types);
        std::string dates;
        if (core::LoadSmallWeeks(ctx(), year, month, dates)) core::ApplySmallWeeks(m_cells, dates, m_small);
    }
    update();
}

void CalendarDialog::comboChanged() {
    const int y = m_year->currentIndex(), m = m_month->currentIndex();
    // Ignores a change back to the remembered positions. The month text "01"–"12" converts to
    // 1–12.
    if (y == m_yearPos && m == m_monthPos) return;
    if (y < 0 || m < 0) return;
    m_yearPos = y, m_monthPos = m;
    ShowMonth(m_year->currentText().toInt(), m_month->currentText().toInt());
}

// Returns the legend row under p, or -1 if there is none. onName is written only on a hit, to say
// whether the name cell or the colour cell was hit.
int CalendarDialog::legendAt(const QPoint& p, bool* onName) const {
    for (int k = 0; k < static_cast<int>(m_types.size()); ++k) {
        if (legendNameRect(k).contains(p)) {
            if (onName) *onName = true;
            return k;
        }
        if (legendColourRect(k).contains(p)) {
            if (onName) *onName = false;
            return k;
        }
    }
    return -1;
}

void CalendarDialog::mouseReleaseEvent(QMouseEvent* e) {
    QDialog::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    // A pending rename is committed first whenever the release lands outside the name being
    // edited, even when the click then selects or paints.
    if (m_editing >= 0 && !legendNameRect(m_editing).contains(p)) commitRename();
    const int k = legendAt(p);
    if (k >= 0) {
        m_current = k;
        update();
        return;
    }
    // Painting needs a selected type: without one, clicks on days and headers do nothing.
    if (m_current < 0) return;
    for (int i = 0; i < 42; ++i)
        if (cellRect(i).contains(p)) {
            // Days of the neighbouring months shown in the grid cannot be painted.
            if (m_cells[i].inMonth) {
                m_cells[i].type = m_current;
                update(cellRect(i));
            }
            return;
        }
    // A weekday header paints that column's in-month days in all six rows.
    for (int c = 0; c < 7; ++c)
        if (headerRect(c).contains(p)) {
            for (int r = 0; r < 6; ++r)
                if (m_cells[r * 7 + c].inMonth) m_cells[r * 7 + c].type = m_current;
            update();
            return;
        }
}

void CalendarDialog::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    for (int r = 0; r < 6; ++r)
        if (weekRect(r).contains(p)) {
            // A week mark toggles only for rows whose Saturday falls in this month, the same rows
            // that paint shows a mark for.
            if (core::RowSaturdayInMonth(m_cells, r)) {
                m_small[r] = !m_small[r];
                update(weekRect(r));
            }
            return;
        }
    bool onName = false;
    const int k = legendAt(p, &onName);
    if (k < 0) return;
    if (onName) beginRename(k);
    else recolour(k);
}

void CalendarDialog::beginRename(int k) {
    // The fixed types below kCalendarFixedTypes cannot be renamed.
    if (k < core::kCalendarFixedTypes || k >= static_cast<int>(m_types.size())) return;
    m_editing = k;
    m_rename->setGeometry(legendNameRect(k).adjusted(1, 1, -1, -1));
    m_rename->setText(QString::fromStdString(m_types[k].name));
    m_rename->show();
    m_rename->setFocus();
    m_rename->selectAll();
}

void CalendarDialog::commitRename() {
    if (m_editing < 0) return;
    const int k = m_editing;
    // m_editing is cleared before anything else, so a second trigger, such as Return followed by a
    // click outside, commits only once.
    m_editing = -1;
    const QString name = m_rename->text().trimmed();
    m_rename->hide();
    const std::string tooLong = core::NameTooLong(name.toStdString(), core::kDateTypeNameBytes, "类型名");
    // An empty or too-long name only gives a tip, and the old name stays. The local name changes
    // only after the server accepts the rename.
    if (name.isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "类型名不能为空");
    } else if (!tooLong.empty()) {
        ctx().OutputMessage(net::MsgTip, tooLong);
    } else if (k < static_cast<int>(m_types.size()) &&
               core::RenameDateType(ctx(), m_types[k].id, name.toStdString())) {
        m_types[k].name = name.toStdString();
    }
    update();
}

void CalendarDialog::recolour(int k) {
    // Colours are stored with red in the low byte, green next and blue in bits 16–23; for example,
    // red 255, green 0, blue 128 is 0x8000FF.
    const uint32_t c = m_types[k].colour;
    QColorDialog dlg(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted) return;
    const QColor q = dlg.selectedColor();
    const uint32_t colour = uint32_t(q.red()) | (uint32_t(q.green()) << 8) | (uint32_t(q.blue()) << 16);
    if (core::RecolourDateType(ctx(), m_types[k].id, colour)) {
        m_types[k].colour = colour;
        update();
    }
}

void CalendarDialog::contextMenuEvent(QContextMenuEvent* e) {
    const QPoint p = e->pos();
    bool onName = false;
    const int k = legendAt(p, &onName);
    QMenu menu(this);
    menu.setTitle(QStringLiteral("日期类型"));
    QAction* add = menu.addAction(QStringLiteral("添加"));
    QAction* del = menu.addAction(QStringLiteral("删除"));
    QPoint at = p;
    // A name cell offers only "删除" for that type. The empty legend area below the last type offers
    // only "添加", and anywhere else no menu opens.
    if (k >= 0 && onName) {
        m_target = k;
        add->setEnabled(false);
        at = legendNameRect(k).topLeft();
    } else {
        const int n = static_cast<int>(m_types.size());
        // The empty area runs from just below the last of n types down to the grid's bottom; for
        // example, with n=3 it spans y 171 to 620.
        const QRect empty(kLegendLeft, kHeaderBottom + n * kLegendRow, 2 * kDay,
                          kGridBottom - (kHeaderBottom + n * kLegendRow));
        if (!empty.contains(p)) return;
        del->setEnabled(false);
    }
    QAction* chosen = menu.exec(mapToGlobal(at));
    if (chosen == add) addDateType();
    else if (chosen == del) deleteDateType(m_target);
}

void CalendarDialog::addDateType() {
    const int n = static_cast<int>(m_types.size());
    // The new row must end inside the grid: 105 + 22·(n+1) ≤ 621 allows at most 23 types, so with
    // 23 types the next one is refused.
    if (legendNameRect(n).bottom() + 1 > kGridBottom) {
        ctx().OutputMessage(net::MsgTip, "日期类型已达上限");
        return;
    }
    if (!ctx().HasRight(3, 3)) return;
    if (ctx().clearOutput) ctx().clearOutput();
    const int kind = m_kind->currentData().toInt();
    const int32_t id = core::AddDateType(ctx(), kind);
    if (id < 0) return;
    // A new type appears locally only once the server returns an id. It is named "未定义", has colour
    // 0 and takes the kind chosen in "新类型为".
    m_types.push_back({id, "未定义", 0, kind});
    update();
}

void CalendarDialog::deleteDateType(int k) {
    if (k < 0 || k >= static_cast<int>(m_types.size())) return;
    int days = 0;
    // Counts only this month's days of the type, to tell the user how many visible days lose their
    // type.
    for (const auto& c : m_cells) days += c.inMonth && c.type == k;
    QString q = QStringLiteral("删除日期类型“%1”(%2)?").arg(QString::fromStdString(m_types[k].name),
                                                              QString::fromUtf8(core::DateKindName(m_types[k].kind)));
    q += days > 0 ? QStringLiteral("\n本月有 %1 天是此类型,所有月份中这些天都将没有日期类型。").arg(days)
                  : QStringLiteral("\n所有月份中此类型的天都将没有日期类型。");
    if (confirm && !confirm(q)) return;
    // The type is removed locally only after the server deletes it. The selection index then moves
    // down when it was above k, so it keeps pointing at the same type.
    if (!core::DeleteDateType(ctx(), m_types[k].id)) return;
    core::RemoveDateType(m_types, m_cells, k);
    if (m_current == k) m_current = -1;
    else if (m_current > k) --m_current;
    m_target = -1;
    update();
}

bool CalendarDialog::save() {
    // Nothing is sent without a chosen year and month; the grid, types and week marks go as one
    // month.
    if (m_year->currentIndex() < 0 || m_month->currentIndex() < 0) return false;
    return core::SaveCalendarMonth(ctx(), m_year->currentText().toStdString(), m_month->currentText().toStdString(),
                                   m_cells, m_types, m_small);
}

void CalendarDialog::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.fillRect(rect(), QColor(250, 250, 250));
    const QPen grid(QColor(150, 150, 150), 1);
    g.setPen(grid);
    for (int i = 0; i < 10; ++i) {
        const QRect r = headerRect(i);
        g.fillRect(r, QColor(100, 170, 250));
        g.drawRect(r.adjusted(0, 0, -1, -1));
        setup::drawCentred(g, r, QString::fromUtf8(kHeaders[i]), 12, Qt::black);
    }
    // Before initialisation succeeds, only the header band is drawn.
    if (!m_laidOut) return;
    for (int i = 0; i < 42; ++i) {
        const auto& c = m_cells[i];
        const QRect r = cellRect(i);
        // A day is coloured only when it is in the month and its type index is inside the legend;
        // all other days are grey.
        const bool typed = c.inMonth && c.type >= 0 && c.type < static_cast<int>(m_types.size());
        g.fillRect(r, typed ? setup::colourOf(m_types[c.type].colour) : QColor(240, 240, 240));
        g.setPen(grid);
        g.drawRect(r.adjusted(0, 0, -1, -1));
        // The number takes the top two thirds and the type name the rest; for example, an 86 px
        // cell gives 56 px for the number and 30 px for the name.
        const int third = r.height() / 3;
        setup::drawCentred(g, QRect(r.left(), r.top(), r.width(), 2 * third), QString::number(c.day()), 24,
                           c.inMonth ? Qt::black : QColor(160, 160, 160));
        if (typed)
            setup::drawFitted(g, QRect(r.left(), r.top() + 2 * third, r.width(), r.height() - 2 * third),
                              QString::fromStdString(m_types[c.type].name), 12, Qt::black);
    }
    for (int row = 0; row < 6; ++row) {
        const QRect r = weekRect(row);
        g.fillRect(r, QColor(240, 240, 240));
        g.setPen(grid);
        g.drawRect(r.adjusted(0, 0, -1, -1));
        if (core::RowSaturdayInMonth(m_cells, row))
            setup::drawCentred(g, r, m_small[row] ? QStringLiteral("小") : QStringLiteral("大"), 12, Qt::black);
    }
    for (int k = 0; k < static_cast<int>(m_types.size()); ++k) {
        const QRect n = legendNameRect(k), c = legendColourRect(k);
        g.fillRect(c, setup::colourOf(m_types[k].colour));
        // The kind stands in the colour cell, in a colour that reads on the fill.
        const QColor fill = setup::colourOf(m_types[k].colour);
        setup::drawCentred(g, c, QString::fromUtf8(core::DateKindName(m_types[k].kind)), 12,
                           fill.lightness() < 128 ? Qt::white : Qt::black);
        // The name being edited is not drawn, because the line edit covers that cell.
        if (k != m_editing) {
            g.fillRect(n, QColor(210, 200, 220));
            setup::drawLeftFitted(g, n, QString::fromStdString(m_types[k].name), 12);
        }
        g.setPen(grid);
        g.drawRect(n.adjusted(0, 0, -1, -1));
        g.drawRect(c.adjusted(0, 0, -1, -1));
        // The selected type is framed in blue around both its name and colour cells.
        if (k == m_current) {
            g.setPen(QPen(QColor(0, 0, 250), 1));
            g.drawRect(n.united(c).adjusted(2, 2, -3, -3));
        }
    }
}

void OpenCalendar(QWidget* parent) {
    CalendarDialog dlg(parent);
    // The dialog is shown only if the years loaded.
    if (dlg.OnInitDialog()) dlg.exec();
}
