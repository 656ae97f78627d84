#pragma once
// "设置员工休息日": rest on chosen weekdays (big and small weeks apart if asked), on day numbers
// of every month, or on the last N days of every month.
#include <QWidget>
#include <array>
#include <functional>

class EditableGrid;
class QCheckBox;
class QLineEdit;

class RestDaysPage : public QWidget {
    Q_OBJECT
public:
    explicit RestDaysPage(QWidget* parent = nullptr);

    EditableGrid* list() const { return m_list; }
    QCheckBox* weekdayBox(int day) const { return m_days[day]; } // 0 Sunday .. 6 Saturday
    QCheckBox* bigSmallBox() const { return m_bigSmall; }
    QCheckBox* noHoursBox() const { return m_noHours; }
    QLineEdit* dayEdit() const { return m_day; }
    QLineEdit* dayListEdit() const { return m_dayList; }
    QLineEdit* lastDaysEdit() const { return m_lastDays; }
    void setEmployees(const QString& ids, const QString& names);

    void chooseEmployees();
    void saveWeekly();
    void addDay();
    void clearDays();
    void saveMonthDays();
    void saveLastDays();
    void refreshList();
    void clearRest();

    std::function<bool(const QString&)> confirm; // asks before rest settings are cleared

private:
    bool needEmployees(const char* tip);
    int lestDayCalot() const;

    QString m_ids;
    QLineEdit* m_employees;
    std::array<QCheckBox*, 7> m_days{};
    QCheckBox* m_bigSmall;
    QCheckBox* m_noHours;
    QLineEdit* m_day;
    QLineEdit* m_dayList;
    QLineEdit* m_lastDays;
    EditableGrid* m_list;
};
