#pragma once
// "薪资调整": the pay items in force from an effective date, written for each chosen employee.
#include "client/personnel/personnel_form_base.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class SalaryAdjustmentDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    SalaryAdjustmentDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);

    // The amount edit of record position i (0..15, the record's order).
    QLineEdit* amountEdit(int i) const { return m_amounts[i]; }
    // The label button of reserved item 1..10.
    QPushButton* reservedLabel(int item) const { return m_reserved[item]; }
    QLineEdit* descriptionEdit() const { return m_description; }
    QDateEdit* dateEditor() const { return m_date; }
    QLineEdit* remarkEdit() const { return m_remark; }
    int selectedItem() const { return m_item; }
    // "扣款项": whether net pay subtracts the selected reserved item.
    QCheckBox* deductionBox() const { return m_deduction; }
    bool isDeduction(int item) const { return m_deductions[item]; }
    void selectItem(int item);
    // "修改描述"
    void describe();
    core::BatchResult save();

private:
    QLineEdit* m_amounts[16] = {};
    QPushButton* m_reserved[11] = {};
    QLineEdit* m_description;
    QCheckBox* m_deduction;
    bool m_deductions[11] = {};
    void showKind(int item);
    void changeKind(bool deduction);
    QDateEdit* m_date;
    QLineEdit* m_remark;
    int m_item = 0;
};

void OpenSalaryAdjustmentEditor(QWidget* view, int mode, const QString& ids);
