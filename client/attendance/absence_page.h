#pragma once
// Leave, recess, overtime and company holidays: one form for the chosen employees, with the
// shift each of their shift groups works while the absence lasts.
#include <QWidget>

#include "client/core/attendance_forms.h"

class RowListBase;
class EditableGrid;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

class AbsencePage : public QWidget {
    Q_OBJECT
public:
    // viewList: the opening view's list, refreshed after a save; mode 1 add, 3 modify.
    AbsencePage(RowListBase* viewList, int viewType, int mode, const QString& keyText, QWidget* parent = nullptr);
    // The form's title ("请假单" ...), with "修改" in front when modifying.
    QString title() const { return m_title; }
    bool initialised() const { return m_ok; }

    // User actions, also reached by tests.
    void chooseEmployees();
    void setEmployees(const QString& ids, const QString& names);
    void groupSelected(int row);
    void memberSelected(int row);
    void updateDuration();
    bool save();

    QComboBox* typeCombo() const { return m_type; }
    QDateTimeEdit* startEdit() const { return m_start; }
    QDateTimeEdit* endEdit() const { return m_end; }
    QLineEdit* daysEdit() const { return m_days; }
    QLineEdit* minutesEdit() const { return m_minutes; }
    QLineEdit* remarkEdit() const { return m_remark; }
    QLineEdit* employeeEdit() const { return m_employees; }
    QPushButton* chooseButton() const { return m_choose; }
    EditableGrid* groupList() const { return m_groups; }
    EditableGrid* memberList() const { return m_members; }
    core::AbsenceInput input() const;

private:
    bool init();
    void loadGroups();

    RowListBase* m_view;
    int m_viewType, m_mode;
    QString m_key, m_title;
    bool m_ok = false;
    QLineEdit* m_employees;
    QPushButton* m_choose;
    QComboBox* m_type;
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_end;
    QLineEdit* m_days;
    QLineEdit* m_minutes;
    QLineEdit* m_remark;
    EditableGrid* m_groups;
    EditableGrid* m_members;
};
