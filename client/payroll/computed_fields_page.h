/*
 * Declares the page that edits a record type's computed fields. One grid lists the base fields and
 * another lists the computed ones, while line edits and text boxes hold the chosen field's name,
 * caption and formula. The public accessors and action methods let the grids' clicks, the page's
 * buttons or a caller drive the same steps.
 */
#pragma once
// "扩展计算字段": computed columns of a record type, defined by a formula over its base fields.
#include <QWidget>
#include <vector>

#include "client/core/payroll_forms.h"

class EditableGrid;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ComputedFieldsPage : public QWidget {
    Q_OBJECT
public:
    ComputedFieldsPage(uint16_t type, QWidget* parent = nullptr);

    EditableGrid* baseList() const { return m_base; }
    EditableGrid* extendedList() const { return m_extended; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* captionEdit() const { return m_caption; }
    QPlainTextEdit* formulaEdit() const { return m_formula; }
    QPlainTextEdit* chineseEdit() const { return m_chinese; }
    QPushButton* button(const QString& text) const;

    void insertBaseField(int row);         // a double-click on the base-field list
    void insertToken(const std::string& token);
    void wrap(const std::string& open, const std::string& close);
    void selectExtended(int row);
    void addField();
    void deleteField();
    void renameField();
    void recaptionField();
    void reformulateField();

private:
    void load();
    void refreshChinese();
    void report(const core::FormIssue& issue);
    // editState and applyEditState move the page's editing state out to a core::EditState value
    // and back from one.
    core::EditState editState() const;
    void applyEditState(const core::EditState& s);
    int32_t selectedId() const;

    // The record type passed to the constructor, which the page works on.
    uint16_t m_type;
    std::vector<core::BaseFieldRow> m_fields;
    EditableGrid* m_base;
    EditableGrid* m_extended;
    QLineEdit* m_name;
    QLineEdit* m_caption;
    QLineEdit* m_highlight;
    QPlainTextEdit* m_formula;
    QPlainTextEdit* m_chinese;
};
