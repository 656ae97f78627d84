#pragma once
// The employee dialog that the employee view opens for "添加" and "修改".
#include <QDialog>

class RowListBase;
class EmployeeBasicsPage;
class RecordHistoryPanel;

class EmployeeDialog : public QDialog {
    Q_OBJECT
public:
    // employeeId <= 0 adds a new employee.
    EmployeeDialog(RowListBase* viewList, int32_t employeeId, QWidget* parent = nullptr);
    EmployeeBasicsPage* baseinfo() const { return m_base; }
    bool opened() const { return m_opened; }
    // The "修改记录" tab (none while adding).
    RecordHistoryPanel* history() const { return m_history; }

private:
    static constexpr uint16_t kEmployeeView = 8;
    EmployeeBasicsPage* m_base;
    RecordHistoryPanel* m_history = nullptr;
    bool m_historyLoaded = false;
    bool m_opened;
};

// The record editor of the employee view: mode 1 add, 3 modify (ids: the chosen employees).
void OpenEmployeeEditor(QWidget* view, int mode, const QString& ids);
