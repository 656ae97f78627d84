#pragma once
// "手动排班": a month grid in the calendar's colours painted with entries of the shift palette
// (the eraser first), saved as one schedule record for each chosen employee.
#include <QWidget>
#include <vector>

#include "client/core/schedule.h"

class RowListBase;
class QComboBox;
class QLineEdit;
class QPushButton;

class ManualSchedulePage : public QWidget {
    Q_OBJECT
public:
    // keyText: empty to add; the record key of the view's selected schedule to modify.
    // list: the schedule view's list, whose rows follow the save (may be null).
    ManualSchedulePage(int recordType, const QString& keyText, RowListBase* list, QWidget* parent = nullptr);
    bool OnInitDialog();

    const core::ScheduleGrid& cells() const { return m_cells; }
    const std::vector<core::PaletteEntry>& palette() const { return m_palette; }
    int currentEntry() const { return m_current; }
    QComboBox* yearCombo() const { return m_year; }
    QComboBox* monthCombo() const { return m_month; }
    QLineEdit* employeeEdit() const { return m_employees; }
    QPushButton* chooseButton() const { return m_choose; }
    QString keyText() const { return m_key; }
    void setEmployees(const QString& ids, const QString& names);

    static QRect cellRect(int index);
    static QRect headerRect(int index);
    QRect paletteRect(int index) const;

    void ShowMonth(int year, int month);
    void chooseEmployees();
    bool save();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void comboChanged();

    int m_type;
    QString m_key;
    RowListBase* m_list;
    core::ScheduleGrid m_cells;
    std::vector<core::PaletteEntry> m_palette;
    bool m_ready = false;
    int m_current = -1;
    int m_yearPos = -1, m_monthPos = -1;
    QPushButton* m_choose;
    QLineEdit* m_employees;
    QPushButton* m_save;
    QComboBox* m_year;
    QComboBox* m_month;
};
