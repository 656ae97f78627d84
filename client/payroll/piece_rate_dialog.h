/*
 * Declares the piece-rate form, a PersonnelFormBase with accessors for its six input widgets and a
 * public save, so the form can be filled and saved without clicks. OpenSapEditor is the entry that
 * register.cpp binds to type 71.
 */
#pragma once
// "添加\保存计件薪资": one piece-rate record written for each chosen employee.
#include "client/personnel/personnel_form_base.h"

class QComboBox;
class QLineEdit;

class PieceRateDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    PieceRateDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);

    QLineEdit* quantityEdit() const { return m_quantity; }
    QLineEdit* priceEdit() const { return m_price; }
    QComboBox* itemBox() const { return m_item; }
    QComboBox* unitBox() const { return m_unit; }
    QDateEdit* dateEditor() const { return m_date; }
    QLineEdit* remarkEdit() const { return m_remark; }
    core::BatchResult save();

private:
    QLineEdit* m_quantity;
    QLineEdit* m_price;
    QComboBox* m_item;
    QComboBox* m_unit;
    QDateEdit* m_date;
    QLineEdit* m_remark;
};

void OpenSapEditor(QWidget* view, int mode, const QString& ids);
