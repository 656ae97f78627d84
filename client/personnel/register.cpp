#include "client/personnel/register.h"

#include "client/personnel/dlg_compact.h"
#include "client/personnel/dlg_pecedit.h"
#include "client/personnel/dlg_releasepositon.h"
#include "client/personnel/dlg_tpl_emp.h"
#include "client/personnel/dlg_tpl_lea.h"
#include "client/shell/registry.h"

void registerPersonnelWindows() {
    shell::registerRecordEditor(8, OpenEmployeeEditor);
    shell::registerRecordEditor(83, OpenCompactEditor);
    shell::registerRecordEditor(82, OpenPecEditor);
    shell::registerRecordEditor(11, OpenLeaveEditor);
    shell::registerRecordEditor(16, OpenReleaseEditor);
}
