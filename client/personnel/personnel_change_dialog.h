/*
 * Declares the personnel change form on top of PersonnelFormBase, with accessors for its widgets
 * and the department id it will write.
 */
#pragma once
// "添加、修改异动记录": one personnel change written for each chosen employee.
#include "client/personnel/personnel_form_base.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class PersonnelChangeDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    PersonnelChangeDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);

    QDateEdit* dateEdit() const { return m_date; }
    QComboBox* typeCombo() const { return m_type; }
    QComboBox* positionCombo() const { return m_position; }
    QLineEdit* departmentEdit() const { return m_department; }
    QLineEdit* remarkEdit() const { return m_remark; }
    // The id is what is saved; the path only fills the read-only line.
    void setDepartment(int32_t id, const QString& path);
    int32_t departmentId() const { return m_depId; }
    // Returns the batch outcome; stopped is set when the input was rejected before sending.
    core::BatchResult save();

private:
    // 0 until a department is chosen or read from a record.
    int32_t m_depId = 0;
    QLineEdit* m_department;
    QPushButton* m_chooseDep;
    QDateEdit* m_date;
    QComboBox* m_type;
    QComboBox* m_position;
    QLineEdit* m_remark;
};

void OpenPersonnelChangeEditor(QWidget* view, int mode, const QString& ids);
