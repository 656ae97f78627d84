#pragma once
// "输入报表参数": the user builds a condition from the report's parameters before a preview.
#include <QDialog>
#include <vector>

#include "client/core/report_condition.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;

class ReportParametersDialog : public QDialog {
    Q_OBJECT
public:
    ReportParametersDialog(std::vector<report::Parameter> params, QWidget* parent = nullptr);

    QString conditionText() const { return condition_; }
    QTreeWidget* parameterList() const { return list_; }
    QListWidget* conditionBox() const { return box_; }
    QLineEdit* valueEdit(report::CondOp op) const;

    // Selects a parameter row (as a click does).
    void choose(int row);
    // An operator's "添加": false with the check message in the output pane.
    bool add(report::CondOp op);
    void addConnector(const QString& word); // "而且", "或者", "(", ")"
    // OK: false (and the dialog stays) when a required parameter is missing or a line is bad.
    bool finish();

private:
    std::vector<report::Parameter> params_;
    QTreeWidget* list_;
    QLabel* label_;
    QListWidget* box_;
    QLineEdit* equal_;
    QLineEdit* greater_;
    QLineEdit* less_;
    QLineEdit* set_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* contains_;
    QComboBox* truth_;
    int chosen_ = -1;
    QString condition_;
};
