/*
 * Keeps the HR parameter values in m_values and reaches each parameter's control by its 1-based
 * number. edit and combo read slot no - 1 of arrays sized core::kHrParameters, while check, radio
 * and period return the check boxes, the two radio buttons and the three period rows.
 */
#pragma once
// "EHR参数设置": the 37 numbered HR parameters and the three counting periods.
#include <QWidget>
#include <array>

#include "client/core/hr_parameters.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class HrParametersPage : public QWidget {
    Q_OBJECT
public:
    explicit HrParametersPage(QWidget* parent = nullptr);
    bool OnInitDialog();

    const core::HrValues& values() const { return m_values; }
    // The control of a value edited as text or chosen from a list (nullptr for the others).
    QLineEdit* edit(int no) const { return m_edits[no - 1]; }
    // There is no range check: no must be 1 to core::kHrParameters, since 0 reads before the
    // array.
    QComboBox* combo(int no) const { return m_combos[no - 1]; }
    QCheckBox* check(int no, int which = 0) const;
    // Any value other than 0 returns m_after.
    QRadioButton* radio(int which) const { return which == 0 ? m_before : m_after; }
    struct PeriodRow {
        QCheckBox *enabled, *endValid;
        QLineEdit *startHour, *startMinute, *endHour, *endMinute;
    };
    // i must be 0, 1 or 2; it is not checked.
    const PeriodRow& period(int i) const { return m_periods[i]; }

    void showValues();
    void takeValues();
    bool save();

private:
    QWidget* valueEdit(int no, int maxLength);
    QWidget* valueCombo(int no, int from, int to);
    void convertClicked(int which);

    core::HrValues m_values;
    // Value-initialised, so every parameter without a text edit or list keeps nullptr in its slot.
    std::array<QLineEdit*, core::kHrParameters> m_edits{};
    std::array<QComboBox*, core::kHrParameters> m_combos{};
    QCheckBox* m_convert[2]{};
    QCheckBox* m_rest = nullptr;    // 18
    QCheckBox* m_holiday = nullptr; // 19
    QCheckBox* m_mark = nullptr;    // 21
    QCheckBox* m_workday = nullptr; // 24
    QRadioButton* m_before = nullptr;
    QRadioButton* m_after = nullptr;
    std::array<PeriodRow, 3> m_periods{};
};
