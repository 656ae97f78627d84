/*
 * Defines each record view as a QXBastView subclass whose constructor only configures the base:
 * viewType_, the mask position pairs passed to setMaskPositions and, for most, the modifyOpName_
 * text. A few override commands. The leave view opens the reinstatement editor. The two attendance
 * views and the monthly salary view open their computation form with the checked rows. The daily
 * attendance view shows punches on a click, and the base salary view answers add and modify with a
 * tip. recordViews() ties each class name to its type and a factory, and registerViewsWindows()
 * hands that list to the shell.
 */
#include "client/views/recordviews.h"

#include "client/core/attendanceforms.h"
#include "client/core/context.h"
#include "client/shell/registry.h"
#include "net/message.h"

View_Employee::View_Employee(QWidget* parent) : QXBastView(parent) {
    // This number must equal the one given for this class in recordViews(): registration checks
    // the view right on the entry's number, while the commands in this file check rights on
    // viewType_.
    viewType_ = 8;
    // Every number in these pairs lies in 1 to 13, the positions ViewFunctionPane maps to its
    // packed buttons in kPacked order and shows only where maskAt is true.
    setMaskPositions({{1,4}});
    modifyOpName_ = QStringLiteral("修改人事信息 ");
    // Only this view sets modifyTip_; the others keep whatever the base gives it.
    modifyTip_ = QStringLiteral("请选择职员");
}

View_Paiban::View_Paiban(QWidget* parent) : QXBastView(parent) {
    viewType_ = 9;
    setMaskPositions({{1,4}});
    modifyOpName_ = QStringLiteral("修改排班记录 ");
}

View_LeaveApply::View_LeaveApply(QWidget* parent) : QXBastView(parent) {
    viewType_ = 11;
    setMaskPositions({{1,5},{8,13}});
    modifyOpName_ = QStringLiteral("修改离职记录 ");
}

View_ReleasePosition::View_ReleasePosition(QWidget* parent) : QXBastView(parent) {
    viewType_ = 16;
    setMaskPositions({{1,1},{3,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改复职记录 ");
}

View_CardData::View_CardData(QWidget* parent) : QXBastView(parent) {
    viewType_ = 17;
    // No modifyOpName_ is set here, nor in View_Attendance, View_Attendance_month,
    // View_SabSalaryBase, View_SamSalaryMonth, View_Dormitory, View_WemWaterEletricity or
    // View_WecWaterEletricityCost.
    setMaskPositions({{1,1},{7,7}});
}

View_AskForLeave::View_AskForLeave(QWidget* parent) : QXBastView(parent) {
    viewType_ = 31;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改请假记录");
}

View_Recess::View_Recess(QWidget* parent) : QXBastView(parent) {
    viewType_ = 32;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改休假记录");
}

View_Overtime::View_Overtime(QWidget* parent) : QXBastView(parent) {
    viewType_ = 33;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改加班记录");
}

View_Evection::View_Evection(QWidget* parent) : QXBastView(parent) {
    viewType_ = 34;
    setMaskPositions({{2,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改出差记录");
}

View_Vacation::View_Vacation(QWidget* parent) : QXBastView(parent) {
    viewType_ = 36;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改放假记录");
}

View_Attendance::View_Attendance(QWidget* parent) : QXBastView(parent) {
    viewType_ = 42;
    setMaskPositions({{1,1},{4,4},{6,7},{8,13}});
}

View_Attendance_month::View_Attendance_month(QWidget* parent) : QXBastView(parent) {
    viewType_ = 50;
    setMaskPositions({{1,1},{6,6},{8,13}});
}

View_SabSalaryBase::View_SabSalaryBase(QWidget* parent) : QXBastView(parent) {
    viewType_ = 69;
    setMaskPositions({{1,1},{3,3}});
}

View_Welfare::View_Welfare(QWidget* parent) : QXBastView(parent) {
    viewType_ = 70;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改福利薪资记录 ");
}

View_sapSalaryPiece::View_sapSalaryPiece(QWidget* parent) : QXBastView(parent) {
    viewType_ = 71;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改计件薪资记录 ");
}

View_SamSalaryMonth::View_SamSalaryMonth(QWidget* parent) : QXBastView(parent) {
    viewType_ = 72;
    setMaskPositions({{1,1},{4,4},{6,6},{8,13}});
}

View_SbaSalaryBaseAjust::View_SbaSalaryBaseAjust(QWidget* parent) : QXBastView(parent) {
    viewType_ = 73;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("调整基础薪资 ");
}

View_Dormitory::View_Dormitory(QWidget* parent) : QXBastView(parent) {
    viewType_ = 76;
    // An empty list is passed; this is the only view given no mask pairs.
    setMaskPositions({});
}

View_DpiDorputIn::View_DpiDorputIn(QWidget* parent) : QXBastView(parent) {
    viewType_ = 77;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改入住记录 ");
}

View_DptDorputout::View_DptDorputout(QWidget* parent) : QXBastView(parent) {
    viewType_ = 78;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改宿舍搬离记录 ");
}

View_WemWaterEletricity::View_WemWaterEletricity(QWidget* parent) : QXBastView(parent) {
    viewType_ = 80;
    setMaskPositions({{1,4},{8,13}});
}

View_WecWaterEletricityCost::View_WecWaterEletricityCost(QWidget* parent) : QXBastView(parent) {
    viewType_ = 81;
    setMaskPositions({{1,1},{4,4},{8,13}});
}

View_PesonChange::View_PesonChange(QWidget* parent) : QXBastView(parent) {
    viewType_ = 82;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改人事异动记录 ");
}

View_Compact::View_Compact(QWidget* parent) : QXBastView(parent) {
    viewType_ = 83;
    setMaskPositions({{1,4},{8,13}});
    modifyOpName_ = QStringLiteral("修改劳动合同记录");
}

void View_LeaveApply::Reinstate() {
    std::string msg;
    // Right 1 is checked on type 16, the reinstatement view's type, not on this view's own type,
    // because the record made here belongs to that view; 1 is the number
    // View_SabSalaryBase::AddRecord checks for adding, and a return of 0 means refused.
    if (core::clientContext().CheckRight(16, 1, msg) == 0) {
        core::clientContext().OutputMessage(net::MsgTip, "没有添加复职记录权限");
        return;
    }
    // An empty result means no row is chosen, so the form would have no leave record to start from
    // and is not opened.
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
    std::string ids;
    // ids starts empty, so with no row checked the page receives an empty string.
    table.GetCheckedIds(ids);
    return QString::fromStdString(ids);
}

void View_Attendance::Calculate() {
    // Without right 5 on this type nothing further happens; otherwise openEditor is called with
    // form 5 and the checked ids, the same right and form number every Calculate here uses.
    if (!core::clientContext().HasRight(viewType_, 5)) return;
    // "日考勤计算" is a page of the module that computes; it registers itself as this type's form.
    openEditor(5, checkedIdText(table_));
}

void View_Attendance::cellClicked(const QModelIndex& index) {
    // The base's click handling runs first, so selection behaves as in the other views and the
    // punches come in addition.
    QXBastView::cellClicked(index);
    // An invalid index or a row past the table (a click on row 10 of a 10-row table) shows
    // nothing; otherwise the row's item data is passed to ShowPunches.
    if (index.isValid() && index.row() < table_.rowCount())
        core::ShowPunches(core::clientContext(), GetItemData(index.row()));
}

void View_Attendance_month::Calculate() {
    // Same right check and form number as the daily view; only the form registered for this type
    // differs.
    if (!core::clientContext().HasRight(viewType_, 5)) return;
    // "月考勤计算" is a page of the module that computes; it registers itself as this type's form.
    openEditor(5, checkedIdText(table_));
}

void View_SamSalaryMonth::Calculate() {
    // Same right check and form number as the attendance views, resolved against this view's type.
    if (!core::clientContext().HasRight(viewType_, 5)) return;
    // "月薪计算 " is a page of the module that computes; it registers itself as this type's form.
    // Checked salary rows are computed again for their own months.
    openEditor(5, checkedIdText(table_));
}

// The base salaries are made by the salary computation; the commands open nothing here, and
// the user is told where changes are made instead.
void View_SabSalaryBase::AddRecord() {
    // Without right 1 nothing is shown; with it the user gets the tip and no form opens, while
    // commandReady keeps the add button enabled.
    if (core::clientContext().HasRight(viewType_, 1))
        core::clientContext().OutputMessage(net::MsgTip, "基础薪资不在此添加: 调整请在 薪资调整 中进行");
}
void View_SabSalaryBase::ModifyRecord() {
    // Same as AddRecord, but on right 3, the number checked for modifying.
    if (core::clientContext().HasRight(viewType_, 3))
        core::clientContext().OutputMessage(net::MsgTip, "基础薪资不在此修改: 调整请在 薪资调整 中进行");
}

const std::vector<RecordViewEntry>& recordViews() {
    // Built once on first call and returned by reference, so the class-name literals and factory
    // pointers stay valid for the program's life; each factory returns a new view that, when the
    // parent is not null, Qt's parent then owns.
    static const std::vector<RecordViewEntry> all = {
        {"View_Employee", 8, [](QWidget* p) -> QXBastView* { return new View_Employee(p); }},
        {"View_Paiban", 9, [](QWidget* p) -> QXBastView* { return new View_Paiban(p); }},
        {"View_LeaveApply", 11, [](QWidget* p) -> QXBastView* { return new View_LeaveApply(p); }},
        {"View_ReleasePosition", 16, [](QWidget* p) -> QXBastView* { return new View_ReleasePosition(p); }},
        {"View_CardData", 17, [](QWidget* p) -> QXBastView* { return new View_CardData(p); }},
        {"View_AskForLeave", 31, [](QWidget* p) -> QXBastView* { return new View_AskForLeave(p); }},
        {"View_Recess", 32, [](QWidget* p) -> QXBastView* { return new View_Recess(p); }},
        {"View_Overtime", 33, [](QWidget* p) -> QXBastView* { return new View_Overtime(p); }},
        {"View_Evection", 34, [](QWidget* p) -> QXBastView* { return new View_Evection(p); }},
        {"View_Vacation", 36, [](QWidget* p) -> QXBastView* { return new View_Vacation(p); }},
        {"View_Attendance", 42, [](QWidget* p) -> QXBastView* { return new View_Attendance(p); }},
        {"View_Attendance_month", 50, [](QWidget* p) -> QXBastView* { return new View_Attendance_month(p); }},
        {"View_SabSalaryBase", 69, [](QWidget* p) -> QXBastView* { return new View_SabSalaryBase(p); }},
        {"View_Welfare", 70, [](QWidget* p) -> QXBastView* { return new View_Welfare(p); }},
        {"View_sapSalaryPiece", 71, [](QWidget* p) -> QXBastView* { return new View_sapSalaryPiece(p); }},
        {"View_SamSalaryMonth", 72, [](QWidget* p) -> QXBastView* { return new View_SamSalaryMonth(p); }},
        {"View_SbaSalaryBaseAjust", 73, [](QWidget* p) -> QXBastView* { return new View_SbaSalaryBaseAjust(p); }},
        {"View_Dormitory", 76, [](QWidget* p) -> QXBastView* { return new View_Dormitory(p); }},
        {"View_DpiDorputIn", 77, [](QWidget* p) -> QXBastView* { return new View_DpiDorputIn(p); }},
        {"View_DptDorputout", 78, [](QWidget* p) -> QXBastView* { return new View_DptDorputout(p); }},
        {"View_WemWaterEletricity", 80, [](QWidget* p) -> QXBastView* { return new View_WemWaterEletricity(p); }},
        {"View_WecWaterEletricityCost", 81, [](QWidget* p) -> QXBastView* { return new View_WecWaterEletricityCost(p); }},
        {"View_PesonChange", 82, [](QWidget* p) -> QXBastView* { return new View_PesonChange(p); }},
        {"View_Compact", 83, [](QWidget* p) -> QXBastView* { return new View_Compact(p); }},
    };
    return all;
}
