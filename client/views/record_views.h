/*
 * Declares one class per record view, each a RecordView with only a constructor unless it changes
 * a command: Reinstate for resignations, Calculate for the two attendance views and monthly
 * salary, add and modify for base salaries, plus a click handler for daily attendance.
 * RecordViewEntry pairs a class name and type number with a factory, and recordViews returns the
 * full list of them.
 */
#pragma once
// The record views: each states its table, its commands and its forms; the rest is the base.
#include "client/views/record_view.h"

class EmployeeView : public RecordView {
    Q_OBJECT
public:
    explicit EmployeeView(QWidget* parent = nullptr);
};

class ScheduleView : public RecordView {
    Q_OBJECT
public:
    explicit ScheduleView(QWidget* parent = nullptr);
};

class ResignationView : public RecordView {
    Q_OBJECT
public:
    explicit ResignationView(QWidget* parent = nullptr);
    // Opens the reinstatement form for the chosen resignation records, after checking the
    // reinstatement type's add right.
    void Reinstate() override;
};

class ReinstatementView : public RecordView {
    Q_OBJECT
public:
    explicit ReinstatementView(QWidget* parent = nullptr);
};

class PunchView : public RecordView {
    Q_OBJECT
public:
    explicit PunchView(QWidget* parent = nullptr);
};

class LeaveView : public RecordView {
    Q_OBJECT
public:
    explicit LeaveView(QWidget* parent = nullptr);
};

class TimeOffView : public RecordView {
    Q_OBJECT
public:
    explicit TimeOffView(QWidget* parent = nullptr);
};

class OvertimeView : public RecordView {
    Q_OBJECT
public:
    explicit OvertimeView(QWidget* parent = nullptr);
};

class TripView : public RecordView {
    Q_OBJECT
public:
    explicit TripView(QWidget* parent = nullptr);
};

class HolidayView : public RecordView {
    Q_OBJECT
public:
    explicit HolidayView(QWidget* parent = nullptr);
};

class DailyAttendanceView : public RecordView {
    Q_OBJECT
public:
    explicit DailyAttendanceView(QWidget* parent = nullptr);
    // Opens the computation form with the checked ids only, when right 5 on this type is held.
    void Calculate() override;

protected:
    // A row's punches go to the output pane, one line per day.
    void cellClicked(const QModelIndex& index) override;
};

class MonthlyAttendanceView : public RecordView {
    Q_OBJECT
public:
    explicit MonthlyAttendanceView(QWidget* parent = nullptr);
    void Calculate() override;
};

class BaseSalaryView : public RecordView {
    Q_OBJECT
public:
    explicit BaseSalaryView(QWidget* parent = nullptr);
    // Both only tell the user where base salaries are changed; neither opens a form.
    void AddRecord() override;
    void ModifyRecord() override;
    // Add and modify only check their rights here: nothing is missing.
    bool commandReady(int id) const override {
        // Reporting ready keeps RunCommand from answering that the form is not built, so the call
        // reaches AddRecord or ModifyRecord and its tip.
        return id == CMD_ADD || id == CMD_MODIFY || RecordView::commandReady(id);
    }
};

class WelfareView : public RecordView {
    Q_OBJECT
public:
    explicit WelfareView(QWidget* parent = nullptr);
};

class PieceRateView : public RecordView {
    Q_OBJECT
public:
    explicit PieceRateView(QWidget* parent = nullptr);
};

class MonthlySalaryView : public RecordView {
    Q_OBJECT
public:
    explicit MonthlySalaryView(QWidget* parent = nullptr);
    void Calculate() override;
};

class SalaryAdjustmentView : public RecordView {
    Q_OBJECT
public:
    explicit SalaryAdjustmentView(QWidget* parent = nullptr);
};

class DormitoryView : public RecordView {
    Q_OBJECT
public:
    explicit DormitoryView(QWidget* parent = nullptr);
};

class MoveInView : public RecordView {
    Q_OBJECT
public:
    explicit MoveInView(QWidget* parent = nullptr);
};

class MoveOutView : public RecordView {
    Q_OBJECT
public:
    explicit MoveOutView(QWidget* parent = nullptr);
};

class MeterReadingView : public RecordView {
    Q_OBJECT
public:
    explicit MeterReadingView(QWidget* parent = nullptr);
};

class DormitoryFeeView : public RecordView {
    Q_OBJECT
public:
    explicit DormitoryFeeView(QWidget* parent = nullptr);
};

class PersonnelChangeView : public RecordView {
    Q_OBJECT
public:
    explicit PersonnelChangeView(QWidget* parent = nullptr);
};

class ContractView : public RecordView {
    Q_OBJECT
public:
    explicit ContractView(QWidget* parent = nullptr);
};

// Class name, view type and factory of every record view, in ribbon order of the types.
struct RecordViewEntry {
    const char* className;
    // Must match the viewType_ the created view sets itself.
    int viewType;
    // Returns a new view of that class, built with the given parent.
    RecordView* (*create)(QWidget* parent);
};
// Returns the same list on every call; it is built once on first use.
const std::vector<RecordViewEntry>& recordViews();
