/*
 * Declares the batch resignation form, whose save() returns SendBatchRecord's result, or a result
 * marked stopped when a check failed.
 */
#pragma once
// "添加\修改离职记录": one resignation written for each chosen employee.
#include "client/personnel/personnel_form_base.h"

class ResignationPage;

class ResignationDialog : public PersonnelFormBase {
    Q_OBJECT
public:
    ResignationDialog(RowListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);
    ResignationPage* page() const { return m_page; }
    core::BatchResult save();

private:
    ResignationPage* m_page;
};

void OpenLeaveEditor(QWidget* view, int mode, const QString& ids);
