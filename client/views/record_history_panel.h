#pragma once
// The history of one record as a table: newest first, one line per changed field with its
// caption, the old and the new value. Shown by the "修改记录" command of the record views and
// as a tab of the employee editor.
#include <QWidget>

#include "client/core/history.h"

class QTableWidget;
class QLabel;

class RecordHistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecordHistoryPanel(QWidget* parent = nullptr);
    // Asks the server; false once the failure has been reported.
    bool load(uint16_t viewType, int32_t recordId);
    QTableWidget* table() const { return m_table; }
    const std::vector<core::RecordChange>& changes() const { return m_changes; }

private:
    QTableWidget* m_table;
    QLabel* m_summary;
    std::vector<core::RecordChange> m_changes;
};
