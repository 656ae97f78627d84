#pragma once
// "宿舍基础信息": the dormitory page in a tab dialog.
#include <QDialog>

class DormitoryPage;
class QTabWidget;

class DormitoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit DormitoryDialog(QWidget* parent = nullptr);
    bool OnInitDialog();
    DormitoryPage* page() const { return m_page; }

private:
    QTabWidget* m_tabs;
    DormitoryPage* m_page;
};

// The ribbon's "宿舍信息" and the dormitory view's add and change; checks the query right.
void OpenDormitoryInfo(QWidget* parent);
