#pragma once
// "选择员工": searches the staff, collects ticked rows into a running selection and hands the
// chosen ids and names back to the form that opened it.
#include <QDialog>

#include "client/core/chooser.h"

class EditableGrid;
class QComboBox;
class QLabel;
class QLineEdit;

class EmployeeChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit EmployeeChooserDialog(QWidget* parent = nullptr);

    QString chosenIds() const { return QString::fromStdString(m_selection.ids); }
    QString chosenNames() const { return QString::fromStdString(m_selection.names); }
    const core::ChooserSelection& selection() const { return m_selection; }

    EditableGrid* list() const { return m_list; }
    // The selection as the user sees it: "已选 N 人" and the names with their job numbers.
    QString chosenLine() const;
    QLineEdit* idsEdit() const { return m_ids; }
    QLineEdit* jobNumsEdit() const { return m_jobNums; }
    QLineEdit* namesEdit() const { return m_names; }
    QComboBox* sexCombo() const { return m_sex; }
    QComboBox* positionCombo() const { return m_position; }
    QComboBox* stateCombo() const { return m_state; }
    void setDepartment(int32_t id, const QString& name);
    core::ChooserSearch search() const;

    // The buttons.
    int refresh(); // the chain's result, 1 ok
    void collect();
    void checkAll();
    void invertChecks();
    void clearConditions();
    void clearSelection();
    void chooseDepartment();

private:
    void showSelection();

    core::ChooserSelection m_selection;
    int32_t m_departmentId = 0;
    QLabel* m_chosenCount;
    QLineEdit* m_chosen;
    QLineEdit* m_ids;
    QLineEdit* m_jobNums;
    QLineEdit* m_names;
    QLineEdit* m_department;
    QComboBox* m_sex;
    QComboBox* m_position;
    QComboBox* m_state;
    EditableGrid* m_list;
};
