/*
 * Declares the field-extension dialog. The source combo and the field list feed AddField, and
 * DeleteField trims the extended grid.
 */
#pragma once
// Field extension: fields of related tables ("扩展源") added to a view.
#include <QDialog>

class DListCtrl;
class QComboBox;
class QLineEdit;
class QListWidget;

class Page_BaseColumn : public QDialog {
    Q_OBJECT
public:
    Page_BaseColumn(uint16_t viewType, QWidget* parent = nullptr);
    DListCtrl* extended() const { return extended_; }
    QComboBox* sources() const { return sources_; }
    QListWidget* fields() const { return fields_; }
    void AddField();
    void DeleteField();

private:
    void loadFields();
    // The view type that every request of the dialog carries.
    uint16_t type_;
    QComboBox* sources_;
    QListWidget* fields_;
    QLineEdit* search_;
    DListCtrl* extended_;
};
