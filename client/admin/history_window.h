#pragma once
// "修改记录(超)": every change the server recorded, filtered by user, table and time range, and
// exported to a workbook. For super administrators.
#include <QDialog>

#include "client/core/history.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget* parent = nullptr);
    // Fills the table list and the first page; false once the failure has been reported.
    bool load();
    // Runs the filter as the controls say.
    bool query();
    // Writes what is listed to a workbook and opens it; false when nothing was written.
    bool exportToWorkbook();

    QLineEdit* userEdit() const { return m_user; }
    QComboBox* tableBox() const { return m_table; }
    QCheckBox* rangeBox() const { return m_range; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QPushButton* queryButton() const { return m_query; }
    QPushButton* exportButton() const { return m_export; }
    QTableWidget* list() const { return m_list; }
    QLabel* summary() const { return m_summary; }
    const std::vector<core::HistoryEntry>& entries() const { return m_entries; }

private:
    QLineEdit* m_user;
    QComboBox* m_table;
    QCheckBox* m_range;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QPushButton* m_query;
    QPushButton* m_export;
    QTableWidget* m_list;
    QLabel* m_summary;
    std::vector<core::HistoryEntry> m_entries;
};

// The ribbon command: tells anyone but a super administrator that it is not theirs.
void OpenHistoryWindow(QWidget* parent);
