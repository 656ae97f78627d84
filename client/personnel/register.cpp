#include "client/personnel/register.h"

#include "client/personnel/dlg_tpl_emp.h"
#include "client/shell/registry.h"

void registerPersonnelWindows() { shell::registerRecordEditor(8, OpenEmployeeEditor); }
