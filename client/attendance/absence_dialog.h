#pragma once
// The tab dialog of the absence form ("基础信息").
#include <QDialog>

class RowListBase;
class AbsencePage;

class AbsenceDialog : public QDialog {
    Q_OBJECT
public:
    AbsenceDialog(RowListBase* viewList, int viewType, int mode, const QString& keyText, QWidget* parent = nullptr);
    AbsencePage* page() const { return m_page; }

private:
    AbsencePage* m_page;
};

// The record editor of the leave, recess, overtime and holiday views.
void OpenAbsenceEditor(int viewType, QWidget* view, int mode, const QString& ids);
