#pragma once
// The tab dialog of the absence form ("基础信息").
#include <QDialog>

class DListBase;
class Page_Afleave_add;

class Dlg_Tpl_Afleave : public QDialog {
    Q_OBJECT
public:
    Dlg_Tpl_Afleave(DListBase* viewList, int viewType, int mode, const QString& keyText, QWidget* parent = nullptr);
    Page_Afleave_add* page() const { return m_page; }

private:
    Page_Afleave_add* m_page;
};

// The record editor of the leave, recess, overtime and holiday views.
void OpenAbsenceEditor(int viewType, QWidget* view, int mode, const QString& ids);
