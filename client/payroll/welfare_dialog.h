/*
 * Declares the dialog that writes one welfare payment of a month for each chosen employee; the
 * accessors expose its input controls and save() sends the batch.
 */
#pragma once
// "添加\修改福利薪资": one welfare payment of a month written for each chosen employee.
#include "client/personnel/personnel_form_base.h"

class QComboBox;
class QLineEdit;

class WelfareDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    WelfareDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);

    QLineEdit* amountEdit() const { return m_amount; }
    QComboBox* yearBox() const { return m_year; }
    QComboBox* monthBox() const { return m_month; }
    QComboBox* typeBox() const { return m_type; }
    QLineEdit* remarkEdit() const { return m_remark; }
    core::BatchResult save();

private:
    QLineEdit* m_amount;
    QComboBox* m_year;
    QComboBox* m_month;
    QComboBox* m_type;
    QLineEdit* m_remark;
};

// Opens the welfare dialog modally over the view, only when its setup succeeded.
void OpenWelfareEditor(QWidget* view, int mode, const QString& ids);
