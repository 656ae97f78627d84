/*
 * Draws seven weekday headers over a 6-by-7 grid of day cells at fixed pixel positions, with the
 * shift palette in columns to the right, and lets left clicks paint palette entries into the days.
 * OnInitDialog fills the year and month lists and loads the palette; for a given record key it
 * also fetches that record and lays it onto the grid. save turns the grid back into one record.
 * m_ready stays false until the palette loads and gates both cell painting and clicks, while
 * m_yearPos and m_monthPos hold the last shown selection.
 */
#include "client/attendance/manual_schedule_page.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "client/admin/employee_chooser_dialog.h"
#include "client/attendance/setup_drawing.h"
#include "client/controls/row_list_base.h"
#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "net/message.h"

namespace {

// Six rows of 80-pixel days start at y 95, so kBottom is 95 + 480 = 575.
constexpr int kLeft = 5, kHeaderTop = 75, kTop = 95, kDay = 80, kBottom = kTop + 6 * kDay; // 575
// kPaletteLeft is 5 + 560 = 565, just right of the Saturday column.
constexpr int kPaletteLeft = kLeft + 7 * kDay + 0, kPaletteWidth = 120, kEntry = 23;
// 480 / 23 rounds down to 20 entries per palette column, so entry 20 starts the second column.
constexpr int kPerColumn = (kBottom - kTop) / kEntry; // 20

// The first seven titles head the day columns, Sunday first; the last three head the palette
// columns.
const char* kHeaders[10] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六",
                            "班次/班组(1)", "班次/班组(2)", "班次/班组(3)"};

core::ClientContext& ctx() { return core::clientContext(); }

} // namespace

// Indices 0 to 6 give day headers and 7 to 9 give palette headers, e.g. 8 starts at x 565 + 120 =
// 685.
QRect ManualSchedulePage::headerRect(int i) {
    if (i < 7) return QRect(kLeft + i * kDay, kHeaderTop, kDay, kTop - kHeaderTop);
    return QRect(kPaletteLeft + (i - 7) * kPaletteWidth, kHeaderTop, kPaletteWidth, kTop - kHeaderTop);
}
// Cells run row by row: index 9 is column 2, row 1, at x 165, y 175.
QRect ManualSchedulePage::cellRect(int i) { return QRect(kLeft + (i % 7) * kDay, kTop + (i / 7) * kDay, kDay, kDay); }
// Entries run down a column first: index 21 is column 1, row 1, at x 685, y 118.
QRect ManualSchedulePage::paletteRect(int i) const {
    return QRect(kPaletteLeft + (i / kPerColumn) * kPaletteWidth, kTop + (i % kPerColumn) * kEntry, kPaletteWidth, kEntry);
}

ManualSchedulePage::ManualSchedulePage(int recordType, const QString& keyText, RowListBase* list, QWidget* parent)
    : QWidget(parent), m_type(recordType), m_key(keyText), m_list(list),
      m_choose(new QPushButton(QStringLiteral("员工选择"), this)), m_employees(new QLineEdit(this)),
      m_save(new QPushButton(QStringLiteral("保存排班"), this)), m_year(new QComboBox(this)),
      m_month(new QComboBox(this)) {
    setMinimumSize(kPaletteLeft + 3 * kPaletteWidth + 10, kBottom + 10);
    m_choose->setObjectName(QStringLiteral("choose"));
    m_employees->setObjectName(QStringLiteral("employees"));
    m_save->setObjectName(QStringLiteral("saveSchedule"));
    m_year->setObjectName(QStringLiteral("year"));
    m_month->setObjectName(QStringLiteral("month"));
    m_employees->setReadOnly(true);
    m_choose->setGeometry(kLeft, 10, 90, 28);
    m_employees->setGeometry(kLeft + 95, 12, 430, 24);
    m_year->setGeometry(kLeft + 540, 12, 80, 24);
    (new QLabel(QStringLiteral("年"), this))->setGeometry(kLeft + 624, 12, 18, 24);
    m_month->setGeometry(kLeft + 645, 12, 56, 24);
    (new QLabel(QStringLiteral("月"), this))->setGeometry(kLeft + 705, 12, 18, 24);
    m_save->setGeometry(kLeft + 730, 10, 90, 28);
    for (auto* b : {m_choose, m_save}) b->setAutoDefault(false);
    // Items 01 to 12 make the month's index one less than its number.
    for (int i = 1; i <= 12; ++i) m_month->addItem(QString::asprintf("%02d", i));
    connect(m_choose, &QPushButton::clicked, this, &ManualSchedulePage::chooseEmployees);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_year, &QComboBox::currentIndexChanged, this, [this] { comboChanged(); });
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { comboChanged(); });
}

bool ManualSchedulePage::OnInitDialog() {
    const QDate today = QDate::currentDate();
    {
        // Blocked so that filling and selecting do not run comboChanged before the positions are
        // recorded.
        QSignalBlocker a(m_year), b(m_month);
        // Five years around the current one, so index 2 is this year.
        for (int y = today.year() - 2; y <= today.year() + 2; ++y) m_year->addItem(QString::asprintf("%04d", y));
        m_year->setCurrentIndex(2);
        m_month->setCurrentIndex(today.month() - 1);
    }
    m_yearPos = m_year->currentIndex(), m_monthPos = m_month->currentIndex();
    m_palette = core::NewPalette();
    // When the palette cannot load, m_ready stays false: the dialog still opens, but no cells are
    // drawn and clicks do nothing.
    if (!core::LoadPalette(ctx(), m_palette)) return true;
    m_ready = true;
    if (m_key.isEmpty()) {
        ShowMonth(today.year(), today.month());
        return true;
    }
    // A given record fixes the employees and the month; the disabled chooser also makes save use
    // mode 3.
    m_choose->setEnabled(false);
    m_year->setEnabled(false);
    m_month->setEnabled(false);
    // The grid stands before the fetch: a record that cannot be fetched (its message already
    // given) leaves an empty month on screen rather than cells without dates.
    ShowMonth(today.year(), today.month());
    std::string names;
    if (core::GetEmpNameList(ctx(), names, m_key.toStdString(), m_type)) m_employees->setText(QString::fromStdString(names));
    net::ScheduleRecord r{};
    // Only the first comma-separated id of the key is fetched, e.g. "12, 15" fetches 12.
    if (!core::FetchScheduleRecord(ctx(), m_key.section(QLatin1Char(','), 0, 0).trimmed().toInt(), r)) {
        update();
        return true;
    }
    {
        // Signals stay blocked so the record's month is shown once below rather than through
        // comboChanged; a year outside the listed five is appended first.
        QSignalBlocker a(m_year), b(m_month);
        m_month->setCurrentIndex(m_month->findText(QString::asprintf("%02d", r.month)));
        const QString y = QString::asprintf("%04d", r.year);
        if (m_year->findText(y) < 0) m_year->addItem(y);
        m_year->setCurrentIndex(m_year->findText(y));
    }
    // Positions are taken again because the selection changed with signals blocked.
    m_yearPos = m_year->currentIndex(), m_monthPos = m_month->currentIndex();
    ShowMonth(r.year, r.month);
    // Runs after ShowMonth has rebuilt m_cells for the record's month, so the record's entries
    // land on those days.
    core::ApplyScheduleRecord(m_cells, m_palette, r);
    update();
    return true;
}

void ManualSchedulePage::setEmployees(const QString& ids, const QString& names) {
    m_key = ids;
    m_employees->setText(names);
}

void ManualSchedulePage::chooseEmployees() {
    EmployeeChooserDialog dlg(this);
    if (dlg.exec() == QDialog::Accepted) setEmployees(dlg.chosenIds(), dlg.chosenNames());
}

void ManualSchedulePage::ShowMonth(int year, int month) {
    if (year < 1900 || month < 1 || month > 12) return;
    core::BuildScheduleGrid(year, month, m_cells);
    std::vector<std::pair<std::string, std::string>> colours;
    // If the calendar colours cannot be loaded, the cells keep what BuildScheduleGrid gave them.
    if (core::LoadDayColours(ctx(), year, month, colours)) core::ApplyDayColours(m_cells, colours);
    update();
}

void ManualSchedulePage::comboChanged() {
    const int y = m_year->currentIndex(), m = m_month->currentIndex();
    // Nothing happens for an unchanged selection or an empty list.
    if ((y == m_yearPos && m == m_monthPos) || y < 0 || m < 0) return;
    m_yearPos = y, m_monthPos = m;
    if (ctx().clearOutput) ctx().clearOutput();
    ShowMonth(m_year->currentText().toInt(), m_month->currentText().toInt());
}

void ManualSchedulePage::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !m_ready) return;
    const QPoint p = e->position().toPoint();
    // Palette hits come first and only change the current entry.
    for (int i = 0; i < static_cast<int>(m_palette.size()); ++i)
        if (paletteRect(i).contains(p)) {
            m_current = i;
            update();
            return;
        }
    // Until an entry is chosen, clicks on days and headers do nothing.
    if (m_current < 0) return;
    if (p.x() >= kLeft && p.x() < kLeft + 7 * kDay && p.y() >= kTop && p.y() < kBottom) {
        // E.g. a click at (170, 180) gives row (180 - 95) / 80 = 1 and column (170 - 5) / 80 = 2,
        // so cell 9.
        const int i = (p.y() - kTop) / kDay * 7 + (p.x() - kLeft) / kDay;
        // Days of the neighbouring months are not part of the record, so they take no entry.
        if (m_cells[i].inMonth && m_cells[i].palette != m_current) {
            m_cells[i].palette = m_current;
            update(cellRect(i));
        }
        return;
    }
    // A click on a day header paints every in-month day of that weekday column.
    if (p.y() >= kHeaderTop && p.y() < kTop && p.x() >= kLeft && p.x() < kLeft + 7 * kDay) {
        const int c = (p.x() - kLeft) / kDay;
        for (int r = 0; r < 6; ++r)
            if (m_cells[r * 7 + c].inMonth) m_cells[r * 7 + c].palette = m_current;
        update();
    }
}

bool ManualSchedulePage::save() {
    // The mode is 1 while employees can still be chosen and 3 for a record opened by key.
    const int mode = m_choose->isEnabled() ? 1 : 3;
    if (m_key.isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "请选择要排班的员工");
        return false;
    }
    if (m_year->currentIndex() < 0) {
        ctx().OutputMessage(net::MsgTip, "请选择年份");
        return false;
    }
    if (m_month->currentIndex() < 0) {
        ctx().OutputMessage(net::MsgTip, "请选择月份");
        return false;
    }
    const auto r = core::BuildScheduleRecord(m_cells, m_palette, m_year->currentText().toInt(),
                                             m_month->currentText().toInt());
    // The list's table goes along when there is a list, and the list is redrawn whatever the
    // result; only a result of 1 counts as saved.
    const int ok = core::SaveScheduleRecord(ctx(), mode, m_key.toStdString(), r, m_list ? &m_list->table() : nullptr);
    if (m_list) m_list->refresh();
    return ok == 1;
}

void ManualSchedulePage::paintEvent(QPaintEvent*) {
    QPainter g(this);
    const QPen grid(QColor(150, 150, 150), 1);
    for (int i = 0; i < 10; ++i) {
        const QRect r = headerRect(i);
        g.fillRect(r, QColor(100, 170, 250));
        g.setPen(grid);
        g.drawRect(r.adjusted(0, 0, -1, -1));
        setup::drawCentred(g, r, QString::fromUtf8(kHeaders[i]), 12, Qt::black);
    }
    if (!m_ready) return;
    for (int i = 0; i < 42; ++i) {
        const auto& c = m_cells[i];
        const QRect r = cellRect(i);
        // Days outside the month are grey whatever their colour.
        g.fillRect(r, c.inMonth ? setup::colourOf(c.colour) : QColor(240, 240, 240));
        g.setPen(grid);
        g.drawRect(r.adjusted(0, 0, -1, -1));
        // With 80-pixel cells, the number takes the top 52 pixels and the entry name the last 28.
        const int third = r.height() / 3;
        // The day number comes from characters 6 and 7 of the date, so 05 is drawn as 5.
        if (c.date.size() >= 8)
            setup::drawCentred(g, QRect(r.left(), r.top(), r.width(), 2 * third),
                               QString::number(QString::fromStdString(c.date.substr(6, 2)).toInt()), 24,
                               c.inMonth ? Qt::black : QColor(160, 160, 160));
        // Cells holding entry 0 show no name, and out-of-range entries are skipped.
        if (c.palette > 0 && c.palette < static_cast<int>(m_palette.size()))
            setup::drawFitted(g, QRect(r.left(), r.top() + 2 * third, r.width(), r.height() - 2 * third),
                              QString::fromStdString(m_palette[c.palette].name), 12, Qt::black);
    }
    for (int i = 0; i < static_cast<int>(m_palette.size()); ++i) {
        const QRect r = paletteRect(i).adjusted(1, 1, -1, -1);
        // The current entry is red; the others take one of two shades depending on whether their
        // id is at most 1000.
        const QColor fill = i == m_current                 ? QColor(220, 100, 100)
                            : m_palette[i].id <= 1000 ? QColor(200, 190, 230)
                                                      : QColor(150, 140, 180);
        g.fillRect(r, fill);
        setup::drawLeftFitted(g, r, QString::fromStdString(m_palette[i].name), 12);
    }
}
