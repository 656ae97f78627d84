/*
 * Shows the change lines of one record in a seven-column read-only table, with a summary label
 * below. Each call to load refetches the lines, keeps them in m_changes and rebuilds the table in
 * the order received.
 */
#include "client/views/record_history_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

RecordHistoryPanel::RecordHistoryPanel(QWidget* parent)
    : QWidget(parent), m_table(new QTableWidget(this)), m_summary(new QLabel(this)) {
    m_table->setColumnCount(7);
    m_table->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("地址"),
                                        QStringLiteral("操作"), QStringLiteral("字段"), QStringLiteral("原值"),
                                        QStringLiteral("新值")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 140);
    m_table->setColumnWidth(2, 100);
    m_table->setColumnWidth(5, 120);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_table);
    lay->addWidget(m_summary);
}

bool RecordHistoryPanel::load(uint16_t viewType, int32_t recordId) {
    // Cleared first, so a failed fetch leaves an empty table and no summary.
    m_table->setRowCount(0);
    m_summary->clear();
    if (!core::FetchRecordHistory(core::clientContext(), viewType, recordId, m_changes)) return false;
    m_table->setRowCount(static_cast<int>(m_changes.size()));
    // The summary counts distinct entries, not lines. For example, three lines with entries 5, 5
    // and 7 give a count of 2.
    std::set<int32_t> entries;
    int row = 0;
    for (const auto& c : m_changes) {
        entries.insert(c.entry);
        // The cell order matches the header labels set in the constructor.
        const std::string cells[] = {c.time, c.user, c.address, c.kind, c.field, c.before, c.after};
        for (int col = 0; col < 7; ++col)
            m_table->setItem(row, col, new QTableWidgetItem(QString::fromStdString(cells[col])));
        ++row;
    }
    m_summary->setText(entries.empty() ? QStringLiteral("没有修改记录")
                                       : QStringLiteral("共 %1 条修改记录").arg(entries.size()));
    return true;
}
