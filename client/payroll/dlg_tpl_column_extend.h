#pragma once
// "扩展": a record view's field extensions, its computed fields and, for views with stored
// formulas, the formulas, one tab each.
#include <QDialog>

class QTabWidget;
class Page_Extend_cal_column;
class Page_CalFormula;

class Dlg_Tpl_Column_Extend : public QDialog {
    Q_OBJECT
public:
    Dlg_Tpl_Column_Extend(uint16_t type, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return m_tabs; }
    Page_Extend_cal_column* computedPage() const { return m_computed; }
    Page_CalFormula* formulaPage() const { return m_formulas; } // nullptr without the formula flag

    // Record types whose view runs stored formulas (the monthly salary).
    static bool hasFormulas(uint16_t type) { return type == 72; }

private:
    QTabWidget* m_tabs;
    Page_Extend_cal_column* m_computed;
    Page_CalFormula* m_formulas = nullptr;
};

// The record view's "字段扩展": the dialog, then the view reloads its columns.
void OpenColumnExtend(QWidget* view);
