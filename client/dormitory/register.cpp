#include "client/dormitory/register.h"

#include "client/dormitory/dlg_doredit.h"
#include "client/dormitory/dlg_dorout.h"
#include "client/dormitory/dlg_tpl_dormitory.h"
#include "client/dormitory/dlg_wem.h"
#include "client/shell/registry.h"

void registerDormitoryWindows() {
    shell::registerCommand(40143, [](QWidget* frame) { OpenDormitoryInfo(frame); });
    shell::registerRecordEditor(77, OpenMoveInEditor);
    shell::registerRecordEditor(78, OpenMoveOutEditor);
    // The readings form serves both the add and the change of the view: a change opens the
    // chosen reading's room and month.
    shell::registerRecordEditor(80, OpenMeterReadings);
}
