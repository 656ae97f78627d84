#pragma once
// The computations of the monthly salary view, one page each.
#include <QDialog>

class QTabWidget;
class SalaryCalcPage;

class SalaryCalcDialog : public QDialog {
    Q_OBJECT
public:
    SalaryCalcDialog(uint16_t type, const QString& ids, QWidget* parent = nullptr);
    SalaryCalcPage* salaryPage() const { return m_salary; }

private:
    QTabWidget* m_tabs;
    SalaryCalcPage* m_salary;
};

// The monthly salary view's "计算" (mode 5); ids: the records it hands over, if any.
void OpenSalaryCalculation(QWidget* view, int mode, const QString& ids);
