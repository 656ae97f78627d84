#pragma once
// "宿舍基础信息": the dormitory page in a tab dialog.
#include <QDialog>

class Page_DormitoryBase;
class QTabWidget;

class Dlg_Tpl_Dormitory : public QDialog {
    Q_OBJECT
public:
    explicit Dlg_Tpl_Dormitory(QWidget* parent = nullptr);
    bool OnInitDialog();
    Page_DormitoryBase* page() const { return m_page; }

private:
    QTabWidget* m_tabs;
    Page_DormitoryBase* m_page;
};

// The ribbon's "宿舍信息" and the dormitory view's add and change; checks the query right.
void OpenDormitoryInfo(QWidget* parent);
