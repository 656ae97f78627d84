#pragma once
// "排班": manual month schedules, default schedules and employees' rest days.
#include <QDialog>

class RowListBase;
class ManualSchedulePage;
class DefaultSchedulePage;
class RestDaysPage;
class QTabWidget;

class ScheduleDialog : public QDialog {
    Q_OBJECT
public:
    // keyText empty to add, the selected record's key to modify.
    ScheduleDialog(int recordType, const QString& keyText, RowListBase* list, QWidget* parent = nullptr);
    bool OnInitDialog();

    QTabWidget* tabs() const { return m_tabs; }
    ManualSchedulePage* manualPage() const { return m_manual; }
    DefaultSchedulePage* defaultPage() const { return m_default; }
    RestDaysPage* restPage() const { return m_rest; }

private:
    QTabWidget* m_tabs;
    ManualSchedulePage* m_manual;
    DefaultSchedulePage* m_default;
    RestDaysPage* m_rest;
};

// The schedule view's add (mode 1) and modify (mode 3) commands.
void OpenScheduleEditor(QWidget* view, int mode, const QString& ids);
