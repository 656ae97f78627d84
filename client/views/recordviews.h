/*
 * Declares the record view classes and RecordViewEntry, the list entry through which they are
 * registered. Each class adds a constructor; a few also override QXBastView commands such as
 * Calculate, Reinstate, AddRecord or cellClicked, and recordViews() in the source returns one
 * entry per class.
 */
#pragma once
// The record views: each states its table, its commands and its forms; the rest is the base.
#include "client/views/qxbastview.h"

class View_Employee : public QXBastView {
    Q_OBJECT
public:
    explicit View_Employee(QWidget* parent = nullptr);
};

class View_Paiban : public QXBastView {
    Q_OBJECT
public:
    explicit View_Paiban(QWidget* parent = nullptr);
};

class View_LeaveApply : public QXBastView {
    Q_OBJECT
public:
    explicit View_LeaveApply(QWidget* parent = nullptr);
    // Opens the reinstatement view's editor for the chosen leave records, after checking the add
    // right on that view's type.
    void Reinstate() override;
};

class View_ReleasePosition : public QXBastView {
    Q_OBJECT
public:
    explicit View_ReleasePosition(QWidget* parent = nullptr);
};

class View_CardData : public QXBastView {
    Q_OBJECT
public:
    explicit View_CardData(QWidget* parent = nullptr);
};

class View_AskForLeave : public QXBastView {
    Q_OBJECT
public:
    explicit View_AskForLeave(QWidget* parent = nullptr);
};

class View_Recess : public QXBastView {
    Q_OBJECT
public:
    explicit View_Recess(QWidget* parent = nullptr);
};

class View_Overtime : public QXBastView {
    Q_OBJECT
public:
    explicit View_Overtime(QWidget* parent = nullptr);
};

class View_Evection : public QXBastView {
    Q_OBJECT
public:
    explicit View_Evection(QWidget* parent = nullptr);
};

class View_Vacation : public QXBastView {
    Q_OBJECT
public:
    explicit View_Vacation(QWidget* parent = nullptr);
};

class View_Attendance : public QXBastView {
    Q_OBJECT
public:
    explicit View_Attendance(QWidget* parent = nullptr);
    // Opens the daily computation form with the checked row ids, given right 5 on this view's
    // type.
    void Calculate() override;

protected:
    // A row's punches go to the output pane, one line per day.
    void cellClicked(const QModelIndex& index) override;
};

class View_Attendance_month : public QXBastView {
    Q_OBJECT
public:
    explicit View_Attendance_month(QWidget* parent = nullptr);
    // Same as View_Attendance::Calculate, for the monthly form.
    void Calculate() override;
};

class View_SabSalaryBase : public QXBastView {
    Q_OBJECT
public:
    explicit View_SabSalaryBase(QWidget* parent = nullptr);
    void AddRecord() override;
    void ModifyRecord() override;
    // Add and modify only check their rights here: nothing is missing.
    bool commandReady(int id) const override {
        // Without these two ids the base would decide; returning true keeps the pane's add and
        // modify buttons enabled with no not-yet-provided tip, so the user can reach the message
        // saying where changes are made.
        return id == CMD_ADD || id == CMD_MODIFY || QXBastView::commandReady(id);
    }
};

class View_Welfare : public QXBastView {
    Q_OBJECT
public:
    explicit View_Welfare(QWidget* parent = nullptr);
};

class View_sapSalaryPiece : public QXBastView {
    Q_OBJECT
public:
    explicit View_sapSalaryPiece(QWidget* parent = nullptr);
};

class View_SamSalaryMonth : public QXBastView {
    Q_OBJECT
public:
    explicit View_SamSalaryMonth(QWidget* parent = nullptr);
    // Opens the monthly salary form with the checked ids, given right 5.
    void Calculate() override;
};

class View_SbaSalaryBaseAjust : public QXBastView {
    Q_OBJECT
public:
    explicit View_SbaSalaryBaseAjust(QWidget* parent = nullptr);
};

class View_Dormitory : public QXBastView {
    Q_OBJECT
public:
    explicit View_Dormitory(QWidget* parent = nullptr);
};

class View_DpiDorputIn : public QXBastView {
    Q_OBJECT
public:
    explicit View_DpiDorputIn(QWidget* parent = nullptr);
};

class View_DptDorputout : public QXBastView {
    Q_OBJECT
public:
    explicit View_DptDorputout(QWidget* parent = nullptr);
};

class View_WemWaterEletricity : public QXBastView {
    Q_OBJECT
public:
    explicit View_WemWaterEletricity(QWidget* parent = nullptr);
};

class View_WecWaterEletricityCost : public QXBastView {
    Q_OBJECT
public:
    explicit View_WecWaterEletricityCost(QWidget* parent = nullptr);
};

class View_PesonChange : public QXBastView {
    Q_OBJECT
public:
    explicit View_PesonChange(QWidget* parent = nullptr);
};

class View_Compact : public QXBastView {
    Q_OBJECT
public:
    explicit View_Compact(QWidget* parent = nullptr);
};

// Class name, view type and factory of every record view, in ribbon order of the types.
struct RecordViewEntry {
    // Latin-1 name under which the shell gets both the view's factory and its view right.
    const char* className;
    // Type whose right 4 is checked before the view opens; kept equal to the view's viewType_.
    int viewType;
    // Plain function pointer; the entries use captureless lambdas, which convert to it.
    QXBastView* (*create)(QWidget* parent);
};
// Returns the same static list on every call.
const std::vector<RecordViewEntry>& recordViews();
