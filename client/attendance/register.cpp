#include "client/attendance/register.h"

#include "client/attendance/absence_dialog.h"
#include "client/attendance/attendance_calc_dialog.h"
#include "client/attendance/trip_dialog.h"
#include "client/shell/registry.h"
#include "client/views/record_view.h"

// One registration per area of the attendance module.
void registerAttendanceSetup();

void registerAttendanceWindows() {
    registerAttendanceSetup();
    for (int type : {31, 32, 33, 36})
        shell::registerRecordEditor(type, [type](QWidget* view, int mode, const QString& ids) {
            OpenAbsenceEditor(type, view, mode, ids);
        });
    shell::registerRecordEditor(34, OpenTripEditor);
    // "计算" of the daily and monthly views opens the computation page with their records.
    for (int type : {42, 50})
        shell::registerRecordEditor(type, [type](QWidget* view, int, const QString& ids) {
            OpenAttendancePage(view, type, ids);
        });
    // "补卡": the daily view hands over its chosen records; the punch view's rows are punches,
    // not days, so it opens the page for choosing employees.
    shell::registerCommand(CMD_PATCHCARD, [](QWidget* w) {
        auto* view = qobject_cast<RecordView*>(w);
        const bool days = view && view->viewType() == 42;
        OpenAttendancePage(w, 42, days ? QString::fromStdString(view->ChosenIdText()) : QString());
    });
}
