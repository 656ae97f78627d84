#pragma once
// "日历设置": one month of the work calendar drawn as a 6 x 7 grid from Sunday, the big/small
// week marks beside it and the legend of date types, which paints days when clicked.
#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "client/core/calendar.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalendarDialog(QWidget* parent = nullptr);
    // false when the year list could not be loaded: the dialog is not to be shown.
    bool OnInitDialog();

    // The month shown and what the user did to it, for the windows' tests.
    const core::CalendarGrid& cells() const { return m_cells; }
    const std::vector<core::DateType>& dateTypes() const { return m_types; }
    const std::array<bool, 6>& smallWeeks() const { return m_small; }
    int currentType() const { return m_current; }
    QComboBox* yearCombo() const { return m_year; }
    QComboBox* monthCombo() const { return m_month; }
    QLineEdit* renameEdit() const { return m_rename; }
    QComboBox* kindCombo() const { return m_kind; }
    // Asked before a date type goes; a message box unless a test puts its own answer here.
    std::function<bool(const QString&)> confirm;

    // Geometry of the drawn elements (client pixels).
    static QRect cellRect(int index);
    static QRect headerRect(int index);
    static QRect weekRect(int row);
    static QRect legendNameRect(int index);
    static QRect legendColourRect(int index);

    // The actions behind the mouse, callable as the user would trigger them.
    void ShowMonth(int year, int month);
    void addDateType();
    void deleteDateType(int index);
    void beginRename(int index);
    void commitRename();
    bool save();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void comboChanged();
    void recolour(int index);
    int legendAt(const QPoint& p, bool* onName = nullptr) const;

    core::CalendarGrid m_cells;
    std::vector<core::DateType> m_types;
    std::array<bool, 6> m_small{};
    bool m_laidOut = false;
    int m_yearPos = -1, m_monthPos = -1;
    int m_current = -1, m_target = -1, m_editing = -1;
    QComboBox* m_year;
    QComboBox* m_month;
    QLineEdit* m_rename;
    QPushButton* m_save;
    QComboBox* m_kind; // what a type added next is to the attendance computation
};

// The ribbon command: right check, then the dialog.
void OpenCalendar(QWidget* parent);
