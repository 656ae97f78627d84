#pragma once
// "离职信息": the resignation's fields, on the one page of the resignation form.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class ResignationPage : public QWidget {
    Q_OBJECT
public:
    // employeeRow: the form's employee line with its chooser.
    ResignationPage(QWidget* employeeRow, QDateEdit* date, QWidget* parent);

    QDateEdit* date;
    QComboBox* type;
    QComboBox* reason;
    QComboBox* positionJZ;
    QCheckBox* handover;
    QCheckBox* credit;
    QCheckBox* advance;
    QLineEdit* remark;
    QLineEdit* evaluation;
    QPushButton* saveButton;
    QPushButton* closeButton;
};
