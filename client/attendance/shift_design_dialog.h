/*
 * Declares the "班次设计" dialog with accessors to its two pages and tab widget, and OpenShiftDesign,
 * which builds, initialises and runs it modally.
 */
#pragma once
// "班次设计": the shifts page and the shift groups page.
#include <QDialog>

class ShiftsPage;
class ShiftGroupsPage;
class QTabWidget;

class ShiftDesignDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShiftDesignDialog(QWidget* parent = nullptr);
    bool OnInitDialog();

    ShiftsPage* shiftPage() const { return m_ban; }
    ShiftGroupsPage* groupPage() const { return m_group; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
    ShiftsPage* m_ban;
    ShiftGroupsPage* m_group;
};

void OpenShiftDesign(QWidget* parent);
