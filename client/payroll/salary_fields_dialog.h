#pragma once
// "扩展": a record view's field extensions, its computed fields and, for views with stored
// formulas, the formulas, one tab each.
#include <QDialog>

class QTabWidget;
class ComputedFieldsPage;
class SalaryFormulasPage;

class SalaryFieldsDialog : public QDialog {
    Q_OBJECT
public:
    SalaryFieldsDialog(uint16_t type, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return m_tabs; }
    ComputedFieldsPage* computedPage() const { return m_computed; }
    SalaryFormulasPage* formulaPage() const { return m_formulas; } // nullptr without the formula flag

    // Record types whose view runs stored formulas (the monthly salary).
    static bool hasFormulas(uint16_t type) { return type == 72; }

private:
    QTabWidget* m_tabs;
    ComputedFieldsPage* m_computed;
    SalaryFormulasPage* m_formulas = nullptr;
};

// The record view's "字段扩展": the dialog, then the view reloads its columns.
void OpenColumnExtend(QWidget* view);
