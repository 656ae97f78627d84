#pragma once
// The year and month drop-downs the payroll windows share: five years around this one, twelve
// months, this month chosen.
#include <QComboBox>
#include <QDate>

#include "client/core/payroll_forms.h"

inline void fillYearMonth(QComboBox* year, QComboBox* month) {
    const QDate today = QDate::currentDate();
    for (const auto& y : core::YearChoices(today.year())) year->addItem(QString::fromStdString(y));
    for (const auto& m : core::MonthChoices()) month->addItem(QString::fromStdString(m));
    year->setCurrentIndex(2);
    month->setCurrentIndex(today.month() - 1);
}
