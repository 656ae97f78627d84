#pragma once
// The reinstatement of one resignation: "员工复职申请" when it is added from the resignation
// view, "复职信息修改" when the reinstatement view modifies it. Both know the record by the
// resignation's id.
#include "client/personnel/personnel_form_base.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class ReinstatementDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    ReinstatementDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);

    // The read-only texts before the resignation: id, job number, name, department, position.
    QLineEdit* beforeEdit(int i) const { return m_before[i]; }
    QLineEdit* jobNumEdit() const { return m_jobNum; }
    QLineEdit* departmentEdit() const { return m_depName; }
    QDateEdit* dateEdit() const { return m_date; }
    QComboBox* positionCombo() const { return m_position; }
    QLineEdit* remarkEdit() const { return m_remark; }
    void setDepartment(int32_t id, const QString& name);
    // "保存": the reply status (the resignation's id once saved, negative when refused), or 0
    // when a check stopped it before anything was sent.
    int save();

private:
    int32_t m_id = 0; // the resignation's id
    int32_t m_depId = 0;
    QLineEdit* m_before[5];
    QLineEdit* m_jobNum;
    QLineEdit* m_depName;
    QPushButton* m_chooseDep;
    QDateEdit* m_date;
    QComboBox* m_position;
    QLineEdit* m_remark;
};

void OpenReleaseEditor(QWidget* view, int mode, const QString& ids);
