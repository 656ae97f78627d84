#pragma once
// "修改记录": the chosen record's history, opened from a record view's context menu.
#include <QDialog>

class RecordHistoryPanel;

class RecordHistoryDialog : public QDialog {
    Q_OBJECT
public:
    RecordHistoryDialog(uint16_t viewType, int32_t recordId, QWidget* parent = nullptr);
    RecordHistoryPanel* panel() const { return m_panel; }
    bool loaded() const { return m_loaded; }

private:
    RecordHistoryPanel* m_panel;
    bool m_loaded = false;
};
