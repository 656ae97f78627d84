#pragma once
// "选择模块": lists the server's modules and returns the chosen one.
#include <QDialog>

class EditableGrid;

class ViewChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit ViewChooserDialog(QWidget* parent = nullptr);
    int moduleId() const { return id_; }
    QString moduleName() const { return name_; }
    EditableGrid* list() const { return list_; }
    // Takes the selected row; false (and the dialog stays) when none is selected.
    bool choose();

private:
    EditableGrid* list_;
    int id_ = 0;
    QString name_;
};
