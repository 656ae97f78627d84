/*
 * Declares the field-extension dialog for one view type: the source combo and the field list feed
 * AddField, and DeleteField trims the extended grid.
 */
#pragma once
// Field extension: fields of related tables ("扩展源") added to a view.
#include <QDialog>

class EditableGrid;
class QComboBox;
class QLineEdit;
class QListWidget;

class FieldExtensionDialog : public QDialog {
    Q_OBJECT
public:
    FieldExtensionDialog(uint16_t viewType, QWidget* parent = nullptr);
    EditableGrid* extended() const { return extended_; }
    QComboBox* sources() const { return sources_; }
    QListWidget* fields() const { return fields_; }
    void AddField();
    void DeleteField();

private:
    void loadFields();
    // The view type that every fetch, add and remove is made for.
    uint16_t type_;
    QComboBox* sources_;
    QListWidget* fields_;
    QLineEdit* search_;
    EditableGrid* extended_;
};
