#include "client/dormitory/register.h"

#include "client/dormitory/move_in_dialog.h"
#include "client/dormitory/move_out_dialog.h"
#include "client/dormitory/dormitory_dialog.h"
#include "client/dormitory/meter_reading_dialog.h"
#include "client/shell/registry.h"

void registerDormitoryWindows() {
    shell::registerCommand(40143, [](QWidget* frame) { OpenDormitoryInfo(frame); });
    shell::registerRecordEditor(77, OpenMoveInEditor);
    shell::registerRecordEditor(78, OpenMoveOutEditor);
    // The readings form serves both the add and the change of the view: a change opens the
    // chosen reading's room and month.
    shell::registerRecordEditor(80, OpenMeterReadings);
}
