/*
 * Declares the labour-contract dialog. Its date controls and probation box feed a
 * core::ContractForm, and save() sends one contract record for each chosen employee.
 */
#pragma once
// "添加\修改劳动合同": one labour contract written for each chosen employee.
#include "client/personnel/personnel_form_base.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

class ContractDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    ContractDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);

    QDateEdit* beginEdit() const { return m_begin; }
    QDateEdit* endEdit() const { return m_end; }
    QDateEdit* probEndEdit() const { return m_probEnd; }
    QCheckBox* probationBox() const { return m_probation; }
    QLineEdit* remarkEdit() const { return m_remark; }
    // Read-only access to the current contract state, including values computed from the dates.
    const core::ContractForm& form() const { return m_form; }
    // "保存"; the batch's outcome (stopped with nothing expected when a check failed).
    core::BatchResult save();

private:
    // Updates m_form from the changed date edit, redraws and reports the form's issue.
    void dateChanged(QDateEdit* which);
    // Copies m_form into every control with signals blocked.
    void showForm();

    // The dialog's state; controls are only a display of it, rewritten by showForm.
    core::ContractForm m_form;
    QDateEdit* m_begin;
    QDateEdit* m_end;
    QDateEdit* m_probEnd;
    QCheckBox* m_probation;
    QLineEdit* m_years;
    QLineEdit* m_months;
    QLineEdit* m_probMonths;
    QLineEdit* m_probDays;
    QLineEdit* m_remark;
};

void OpenContractEditor(QWidget* view, int mode, const QString& ids);
