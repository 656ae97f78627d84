/*
 * Declares the resignation dialog: a personnel form around one page, whose save() sends one record
 * for each chosen employee.
 */
#pragma once
// "添加\修改离职记录": one resignation written for each chosen employee.
#include "client/personnel/personnelformbase.h"

class Page_Lea_BaseInfo;

class Dlg_Tpl_Lea : public PersonnelFormBase {
    Q_OBJECT
public:
    Dlg_Tpl_Lea(DListBase* viewList, uint16_t viewType, int mode, const QString& ids, QWidget* parent = nullptr);
    Page_Lea_BaseInfo* page() const { return m_page; }
    core::BatchResult save();

private:
    Page_Lea_BaseInfo* m_page;
};

void OpenLeaveEditor(QWidget* view, int mode, const QString& ids);
