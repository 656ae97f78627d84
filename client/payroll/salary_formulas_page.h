/*
 * Declares the stored-formula tab for one record type: a read-only grid of base fields, a formula
 * grid, and edit boxes whose contents the add and modify actions send.
 */
#pragma once
// "物理字段计算公式": assignment lists over the stored fields, run in their execution order.
#include <QWidget>
#include <vector>

#include "client/core/payroll_forms.h"

class EditableGrid;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class SalaryFormulasPage : public QWidget {
    Q_OBJECT
public:
    SalaryFormulasPage(uint16_t type, QWidget* parent = nullptr);

    EditableGrid* baseList() const { return m_base; }
    EditableGrid* formulaList() const { return m_list; }
    QLineEdit* orderEdit() const { return m_order; }
    QLineEdit* modeEdit() const { return m_mode; }
    QLineEdit* descriptionEdit() const { return m_desc; }
    QPlainTextEdit* sqlEdit() const { return m_sql; }
    QPushButton* toggleButton() const { return m_toggle; }

    void selectFormula(int row);
    void addFormula();
    void modifyFormula();
    void deleteFormula();
    void toggleFormula();

private:
    // Fills both grids from the server; called once by the constructor.
    void load();
    void report(const core::FormIssue& issue);
    bool fill(const std::string& opName, net::FormulaRecord& r);
    void writeRow(int row, const std::string& enabled);

    // Record type passed to every load, save, delete and switch request.
    uint16_t m_type;
    EditableGrid* m_base;
    // Item data of each row is the formula's server id; column 0 holds the enabled text.
    EditableGrid* m_list;
    QLineEdit* m_highlight;
    QLineEdit* m_order;
    QLineEdit* m_mode;
    QLineEdit* m_desc;
    QPlainTextEdit* m_sql;
    QPushButton* m_toggle;
};
