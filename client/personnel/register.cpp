/*
 * Gives the shell one opener function per view type, which it calls for the add and modify actions
 * of that view: 8 employees, 83 contracts, 82 personnel changes, 11 and 16 the other two record
 * forms.
 */
#include "client/personnel/register.h"

#include "client/personnel/contract_dialog.h"
#include "client/personnel/personnel_change_dialog.h"
#include "client/personnel/reinstatement_dialog.h"
#include "client/personnel/employee_dialog.h"
#include "client/personnel/resignation_dialog.h"
#include "client/shell/registry.h"

void registerPersonnelWindows() {
    shell::registerRecordEditor(8, OpenEmployeeEditor);
    shell::registerRecordEditor(83, OpenContractEditor);
    shell::registerRecordEditor(82, OpenPersonnelChangeEditor);
    shell::registerRecordEditor(11, OpenLeaveEditor);
    shell::registerRecordEditor(16, OpenReleaseEditor);
}
