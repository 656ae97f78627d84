#pragma once
// "选择模块": lists the server's modules and returns the chosen one.
#include <QDialog>

class DListCtrl;

class Chool_View : public QDialog {
    Q_OBJECT
public:
    explicit Chool_View(QWidget* parent = nullptr);
    int moduleId() const { return id_; }
    QString moduleName() const { return name_; }
    DListCtrl* list() const { return list_; }
    // Takes the selected row; false (and the dialog stays) when none is selected.
    bool choose();

private:
    DListCtrl* list_;
    int id_ = 0;
    QString name_;
};
