// The attendance set-up: work calendar, shift design, scheduling and the HR parameters.
#include "client/attendance/calendar_dialog.h"
#include "client/attendance/shift_design_dialog.h"
#include "client/attendance/schedule_dialog.h"
#include "client/attendance/parameters_dialog.h"
#include "client/shell/registry.h"

void registerAttendanceSetup() {
    // The frame runs the rights and level checks of these commands before it calls them.
    shell::registerCommand(40059, OpenCalendar);
    shell::registerCommand(40068, OpenShiftDesign);
    shell::registerCommand(40056, OpenParameters);
    shell::registerRecordEditor(9, OpenScheduleEditor);
}
