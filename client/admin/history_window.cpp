/*
 * Shows the server's change records in a read-only seven-column table, filtered by user, table and
 * an optional date range, and can export them. load fills the table combo and runs the first
 * query. query rebuilds m_entries and the grid. exportToWorkbook writes m_entries, not the grid
 * cells, so it exports what the last successful query returned. OpenHistoryWindow gates the dialog
 * on ctx().level being 2.
 */
#include "client/admin/history_window.h"

#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/excel/workbook.h"
#include "net/message.h"

namespace {
// A short name for the shared client context used throughout this file.
core::ClientContext& ctx() { return core::clientContext(); }
} // namespace

// The date edits start disabled and default to the last month; toggling 时间范围 enables both
// together.
HistoryWindow::HistoryWindow(QWidget* parent)
    : QDialog(parent), m_user(new QLineEdit(this)), m_table(new QComboBox(this)),
      m_range(new QCheckBox(QStringLiteral("时间范围"), this)), m_from(new QDateEdit(this)), m_to(new QDateEdit(this)),
      m_query(new QPushButton(QStringLiteral("查询"), this)), m_export(new QPushButton(QStringLiteral("导出Excel"), this)),
      m_list(new QTableWidget(this)), m_summary(new QLabel(this)) {
    setWindowTitle(QStringLiteral("修改记录"));
    resize(1000, 560);
    m_user->setPlaceholderText(QStringLiteral("全部用户"));
    for (QDateEdit* d : {m_from, m_to}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    m_from->setDate(QDate::currentDate().addMonths(-1));
    m_to->setDate(QDate::currentDate());
    connect(m_range, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_range, &QCheckBox::toggled, m_to, &QWidget::setEnabled);

    // Seven columns, matching the seven cells of each row that HistorySheetRows produces.
    m_list->setColumnCount(7);
    QStringList header;
    for (const auto& h : core::HistorySheetHeader()) header << QString::fromStdString(h);
    m_list->setHorizontalHeaderLabels(header);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->setVisible(false);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 140);

    auto* filters = new QHBoxLayout;
    auto* userLabel = new QLabel(QStringLiteral("用户(&U)"), this);
    userLabel->setBuddy(m_user);
    auto* tableLabel = new QLabel(QStringLiteral("对象(&T)"), this);
    tableLabel->setBuddy(m_table);
    filters->addWidget(userLabel);
    filters->addWidget(m_user);
    filters->addWidget(tableLabel);
    filters->addWidget(m_table, 1);
    filters->addWidget(m_range);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(m_to);
    filters->addWidget(m_query);
    filters->addWidget(m_export);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(filters);
    lay->addWidget(m_list);
    lay->addWidget(m_summary);

    // 查询 is the default button, and Enter in the user box also queries, so typing a name and
    // pressing Enter searches.
    m_query->setDefault(true);
    connect(m_query, &QPushButton::clicked, this, [this] { query(); });
    connect(m_user, &QLineEdit::returnPressed, this, [this] { query(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportToWorkbook(); });
}

// Returns false without touching the combo when the table list cannot be fetched; otherwise the
// result is query's.
bool HistoryWindow::load() {
    std::vector<core::HistoryTable> tables;
    if (!core::FetchHistoryTables(ctx(), tables)) return false;
    m_table->clear();
    // 全部 carries an empty table name, which query passes as the table filter.
    m_table->addItem(QStringLiteral("全部"), QString());
    // Users know the tables by caption; two that share one are told apart by a number.
    std::map<std::string, int> seen;
    for (const auto& t : tables) {
        // The count is per caption. For example, two tables both captioned 员工 appear as "员工" and
        // "员工 (2)"; each keeps its own table name as data.
        const int n = ++seen[t.caption];
        m_table->addItem(QString::fromStdString(n == 1 ? t.caption : t.caption + " (" + std::to_string(n) + ")"),
                         QString::fromStdString(t.name));
    }
    return query();
}

// An unchecked range sends no dates at all; a blank user box sends an empty user after trimming.
bool HistoryWindow::query() {
    core::HistoryFilter f;
    f.user = m_user->text().trimmed().toStdString();
    f.table = m_table->currentData().toString().toStdString();
    if (m_range->isChecked()) {
        f.from = m_from->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        f.to = m_to->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    }
    // The grid is emptied before fetching, so a failure leaves the grid, the entries and the
    // summary all cleared and export has nothing to write.
    m_list->setRowCount(0);
    if (!core::FetchHistoryList(ctx(), f, m_entries)) {
        m_entries.clear();
        m_summary->clear();
        return false;
    }
    const auto rows = core::HistorySheetRows(m_entries);
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < 7; ++c) m_list->setItem(r, c, new QTableWidgetItem(QString::fromStdString(rows[r][c])));
    // Reaching kHistoryListCap means the server's limit may have cut the list, so the user is
    // asked to narrow the filter.
    m_summary->setText(m_entries.size() >= core::kHistoryListCap
                           ? QStringLiteral("只显示最近 %1 条, 请缩小范围").arg(m_entries.size())
                           : QStringLiteral("共 %1 条").arg(m_entries.size()));
    return true;
}

// Exports m_entries as a header row followed by one row per entry. It reports a tip and returns
// false when nothing is listed.
bool HistoryWindow::exportToWorkbook() {
    if (m_entries.empty()) {
        ctx().OutputMessage(net::MsgTip, "导出修改记录 没有可导出的记录");
        return false;
    }
    Workbook x("修改记录");
    x.SetSheetName("修改记录");
    // The text format is set after initialisation and before any cell is written.
    if (!x.InitExce()) return false;
    // Record ids and addresses are texts; a spreadsheet must not turn them into numbers.
    x.SetNumberFormatLocal("@");
    // Titles and widths are comma-joined in header order; Exporthead is told to split on ','.
    std::string titles, widths;
    const char* const width[] = {"140", "80", "100", "100", "70", "60", "480"};
    const auto header = core::HistorySheetHeader();
    for (size_t i = 0; i < header.size(); ++i) {
        titles += (i ? "," : "") + header[i];
        widths += std::string(i ? "," : "") + width[i];
    }
    x.Exporthead(titles, widths, false, ',');
    const auto rows = core::HistorySheetRows(m_entries);
    // Data starts at row 2 under the header, and columns are numbered from 1.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            x.SetItemVal(static_cast<uint16_t>(r + 2), static_cast<uint16_t>(c + 1), rows[r][c]);
    // A failed Show is reported with the workbook's own error text and counts as nothing written.
    if (!x.Show()) {
        ctx().OutputMessage(net::MsgError, "导出修改记录 " + x.errorText());
        return false;
    }
    ctx().OutputMessage(net::MsgSuccess, "导出修改记录 " + std::to_string(rows.size()) + " 条");
    return true;
}

void OpenHistoryWindow(QWidget* parent) {
    // Only level 2 may open it; anyone else gets a tip and no dialog.
    if (ctx().level != 2) {
        ctx().OutputMessage(net::MsgTip, "修改记录 需要超级管理员权限");
        return;
    }
    HistoryWindow w(parent);
    // The dialog opens only when the table list and the first query succeeded.
    if (w.load()) w.exec();
}
