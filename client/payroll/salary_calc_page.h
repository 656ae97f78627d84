#pragma once
// "薪资计算 ": the month's salaries for chosen employees, everyone, or the records the view
// handed over; and the month's dormitory fees.
#include <QWidget>

#include "client/core/payroll_forms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class SalaryCalcPage : public QWidget {
    Q_OBJECT
public:
    // ids: the view's record key text, or empty to choose employees here.
    SalaryCalcPage(uint16_t type, const QString& ids, QWidget* parent = nullptr);

    QPushButton* chooseButton() const { return m_choose; }
    QLineEdit* namesEdit() const { return m_names; }
    QCheckBox* allBox() const { return m_all; }
    QComboBox* yearBox() const { return m_year; }
    QComboBox* monthBox() const { return m_month; }
    void setEmployees(const QString& ids, const QString& names);
    // "计算薪资" and "计算宿舍费用"; the reply status, or 0 when a check stopped it.
    int computeSalary();
    int computeDormitory();
    core::SalaryRequest request() const;

private:
    uint16_t m_type;
    bool m_records;
    QString m_ids;
    QPushButton* m_choose;
    QLineEdit* m_names;
    QCheckBox* m_all;
    QComboBox* m_year;
    QComboBox* m_month;
};
