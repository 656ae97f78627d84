/*
 * Defines the concrete record views and the table that creates them. Each constructor fixes the
 * view's type number, marks its command mask positions and, for some, replaces the base's modify
 * operation name and tip; loading, paging and the menus stay in the base. A few views override one
 * command: reinstatement from resignations opens the reinstatement type's form, three views open
 * their computation form with the checked ids, the base-salary view only answers with a tip, and
 * the daily attendance view adds punch output on click. recordViews lists every type with a
 * factory, so a view can be created from its class name or type number.
 */
#include "client/views/record_views.h"

#include "client/core/attendance_forms.h"
#include "client/core/context.h"
#include "client/shell/registry.h"
#include "net/message.h"

// The type must be set here, before the first show runs OnInitialUpdate, since the base then asks
// the server for the columns and query right of viewType_. Mask positions count from 1, so
// maskAt(0) or maskAt(51) is false whatever is marked.
EmployeeView::EmployeeView(QWidget* parent) : RecordView(parent) {
    viewType_ = 8;
    setMaskPositions({{1,4}});
    modifyOpName_ = QStringLiteral("修改人事信息 ");
    modifyTip_ = QStringLiteral("请选择职员");
}

// Only the operation name is replaced; the tip keeps the base's default, as in every view here
// except EmployeeView.
ScheduleView::ScheduleView(QWidget* parent) : RecordView(parent) {
    viewType_ = 9;
    setMaskPositions({{1,4}});
    modifyOpName_ = QStringLiteral("修改排班记录 ");
}

ResignationView::ResignationView(QWidget* parent) : RecordView(parent) {
    viewType_ = 11;
    setMaskPositions({{1,5},{8,13}});
    modifyOpName_ = QStringLiteral("修改离职记录 ");
}

ReinstatementView::ReinstatementView(QWidget* parent) : RecordView(parent) {
    viewType_ = 16;
    setMaskPositions({{1,1},{3,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改复职记录 ");
}

// Views that set no operation name keep the base's defaults for both modify texts.
PunchView::PunchView(QWidget* parent) : RecordView(parent) {
    viewType_ = 17;
    setMaskPositions({{1,1},{7,7}});
}

LeaveView::LeaveView(QWidget* parent) : RecordView(parent) {
    viewType_ = 31;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改请假记录");
}

TimeOffView::TimeOffView(QWidget* parent) : RecordView(parent) {
    viewType_ = 32;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改休假记录");
}

OvertimeView::OvertimeView(QWidget* parent) : RecordView(parent) {
    viewType_ = 33;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改加班记录");
}

TripView::TripView(QWidget* parent) : RecordView(parent) {
    viewType_ = 34;
    setMaskPositions({{2,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改出差记录");
}

HolidayView::HolidayView(QWidget* parent) : RecordView(parent) {
    viewType_ = 36;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改放假记录");
}

DailyAttendanceView::DailyAttendanceView(QWidget* parent) : RecordView(parent) {
    viewType_ = 42;
    setMaskPositions({{1,1},{4,4},{6,7},{8,13}});
}

MonthlyAttendanceView::MonthlyAttendanceView(QWidget* parent) : RecordView(parent) {
    viewType_ = 50;
    setMaskPositions({{1,1},{6,6},{8,13}});
}

BaseSalaryView::BaseSalaryView(QWidget* parent) : RecordView(parent) {
    viewType_ = 69;
    setMaskPositions({{1,1},{3,3}});
}

WelfareView::WelfareView(QWidget* parent) : RecordView(parent) {
    viewType_ = 70;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改福利薪资记录 ");
}

PieceRateView::PieceRateView(QWidget* parent) : RecordView(parent) {
    viewType_ = 71;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改计件薪资记录 ");
}

MonthlySalaryView::MonthlySalaryView(QWidget* parent) : RecordView(parent) {
    viewType_ = 72;
    setMaskPositions({{1,1},{4,4},{6,6},{8,13}});
}

SalaryAdjustmentView::SalaryAdjustmentView(QWidget* parent) : RecordView(parent) {
    viewType_ = 73;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("调整基础薪资 ");
}

// An empty range list, so this constructor marks no position.
DormitoryView::DormitoryView(QWidget* parent) : RecordView(parent) {
    viewType_ = 76;
    setMaskPositions({});
}

MoveInView::MoveInView(QWidget* parent) : RecordView(parent) {
    viewType_ = 77;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改入住记录 ");
}

MoveOutView::MoveOutView(QWidget* parent) : RecordView(parent) {
    viewType_ = 78;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改宿舍搬离记录 ");
}

MeterReadingView::MeterReadingView(QWidget* parent) : RecordView(parent) {
    viewType_ = 80;
    setMaskPositions({{1,4},{8,13}});
}

DormitoryFeeView::DormitoryFeeView(QWidget* parent) : RecordView(parent) {
    viewType_ = 81;
    setMaskPositions({{1,1},{4,4},{8,13}});
}

PersonnelChangeView::PersonnelChangeView(QWidget* parent) : RecordView(parent) {
    viewType_ = 82;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改人事异动记录 ");
}

ContractView::ContractView(QWidget* parent) : RecordView(parent) {
    viewType_ = 83;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改劳动合同记录");
}

void ResignationView::Reinstate() {
    std::string msg;
    // The add right (operation 1) is checked on type 16, the reinstatement view's type, not on
    // this view's 11, because the form opened creates a record of that type.
    if (core::clientContext().CheckRight(16, 1, msg) == 0) {
        core::clientContext().OutputMessage(net::MsgTip, "没有添加复职记录权限");
        return;
    }
    // The resignation records to reinstate are the checked rows, else the marked row; with neither
    // the user gets a tip and no form opens.
    std::string ids = ChosenIdText();
    if (ids.empty()) {
        core::clientContext().OutputMessage(net::MsgTip, "请选择要复职的离职记录");
        return;
    }
    // The reinstatement form ("员工复职申请") is the reinstatement view's editor in add mode.
    shell::openRecordEditor(16, this, 1, QString::fromStdString(ids));
}

// The computation page gets the checked records: with none it computes for chosen employees.
static QString checkedIdText(const core::RowTable& table) {
    // Only the checked rows are asked for here, not the marked row that ChosenIdText would fall
    // back to, so an unchecked table gives an empty string.
    std::string ids;
    table.GetCheckedIds(ids);
    return QString::fromStdString(ids);
}

void DailyAttendanceView::Calculate() {
    // Without right 5 on this type the command ends with no message, unlike BaseSalaryView's tips.
    // openEditor gets 5 as its mode and does nothing more when no form has registered for type 42.
    if (!core::clientContext().HasRight(viewType_, 5)) return;
    // "日考勤计算" is a page of the module that computes; it registers itself as this type's form.
    openEditor(5, checkedIdText(table_));
}

void DailyAttendanceView::cellClicked(const QModelIndex& index) {
    RecordView::cellClicked(index);
    // The base's own click handling runs first; the row check keeps GetItemData from being asked
    // for a row past the end of the table when the index is invalid or stale.
    if (index.isValid() && index.row() < table_.rowCount())
        core::ShowPunches(core::clientContext(), GetItemData(index.row()));
}

void MonthlyAttendanceView::Calculate() {
    // Same steps as the daily view: right 5 on type 50, mode 5, the checked ids only.
    if (!core::clientContext().HasRight(viewType_, 5)) return;
    // "月考勤计算" is a page of the module that computes; it registers itself as this type's form.
    openEditor(5, checkedIdText(table_));
}

void MonthlySalaryView::Calculate() {
    if (!core::clientContext().HasRight(viewType_, 5)) return;
    // "月薪计算 " is a page of the module that computes; it registers itself as this type's form.
    // Checked salary rows are computed again for their own months.
    openEditor(5, checkedIdText(table_));
}

// The base salaries are made by the salary computation; the commands open nothing here, and
// the user is told where changes are made instead.
void BaseSalaryView::AddRecord() {
    // Nothing opens: with right 1 the user gets a tip, and without it the command does nothing at
    // all.
    if (core::clientContext().HasRight(viewType_, 1))
        core::clientContext().OutputMessage(net::MsgTip, "基础薪资不在此添加: 调整请在 薪资调整 中进行");
}
void BaseSalaryView::ModifyRecord() {
    // Modify checks right 3 instead of add's 1; otherwise it behaves like AddRecord above.
    if (core::clientContext().HasRight(viewType_, 3))
        core::clientContext().OutputMessage(net::MsgTip, "基础薪资不在此修改: 调整请在 薪资调整 中进行");
}

const std::vector<RecordViewEntry>& recordViews() {
    // A function-local static, built once on first call (its initialisation is thread-safe in
    // C++11) and returned by reference, so the entries live until program exit. Each type number
    // here must equal the viewType_ its constructor sets; the captureless lambdas convert to the
    // plain create pointers.
    static const std::vector<RecordViewEntry> all = {
        {"EmployeeView", 8, [](QWidget* p) -> RecordView* { return new EmployeeView(p); }},
        {"ScheduleView", 9, [](QWidget* p) -> RecordView* { return new ScheduleView(p); }},
        {"ResignationView", 11, [](QWidget* p) -> RecordView* { return new ResignationView(p); }},
        {"ReinstatementView", 16, [](QWidget* p) -> RecordView* { return new ReinstatementView(p); }},
        {"PunchView", 17, [](QWidget* p) -> RecordView* { return new PunchView(p); }},
        {"LeaveView", 31, [](QWidget* p) -> RecordView* { return new LeaveView(p); }},
        {"TimeOffView", 32, [](QWidget* p) -> RecordView* { return new TimeOffView(p); }},
        {"OvertimeView", 33, [](QWidget* p) -> RecordView* { return new OvertimeView(p); }},
        {"TripView", 34, [](QWidget* p) -> RecordView* { return new TripView(p); }},
        {"HolidayView", 36, [](QWidget* p) -> RecordView* { return new HolidayView(p); }},
        {"DailyAttendanceView", 42, [](QWidget* p) -> RecordView* { return new DailyAttendanceView(p); }},
        {"MonthlyAttendanceView", 50, [](QWidget* p) -> RecordView* { return new MonthlyAttendanceView(p); }},
        {"BaseSalaryView", 69, [](QWidget* p) -> RecordView* { return new BaseSalaryView(p); }},
        {"WelfareView", 70, [](QWidget* p) -> RecordView* { return new WelfareView(p); }},
        {"PieceRateView", 71, [](QWidget* p) -> RecordView* { return new PieceRateView(p); }},
        {"MonthlySalaryView", 72, [](QWidget* p) -> RecordView* { return new MonthlySalaryView(p); }},
        {"SalaryAdjustmentView", 73, [](QWidget* p) -> RecordView* { return new SalaryAdjustmentView(p); }},
        {"DormitoryView", 76, [](QWidget* p) -> RecordView* { return new DormitoryView(p); }},
        {"MoveInView", 77, [](QWidget* p) -> RecordView* { return new MoveInView(p); }},
        {"MoveOutView", 78, [](QWidget* p) -> RecordView* { return new MoveOutView(p); }},
        {"MeterReadingView", 80, [](QWidget* p) -> RecordView* { return new MeterReadingView(p); }},
        {"DormitoryFeeView", 81, [](QWidget* p) -> RecordView* { return new DormitoryFeeView(p); }},
        {"PersonnelChangeView", 82, [](QWidget* p) -> RecordView* { return new PersonnelChangeView(p); }},
        {"ContractView", 83, [](QWidget* p) -> RecordView* { return new ContractView(p); }},
    };
    return all;
}
