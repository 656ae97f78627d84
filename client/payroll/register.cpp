#include "client/payroll/register.h"

#include "client/payroll/dlg_sapsalarypriece.h"
#include "client/payroll/dlg_sbaedit.h"
#include "client/payroll/dlg_tpl_cal.h"
#include "client/payroll/dlg_tpl_column_extend.h"
#include "client/payroll/dlg_welfare.h"
#include "client/shell/registry.h"
#include "client/views/qxbastview.h"

void registerPayrollWindows() {
    shell::registerRecordEditor(73, OpenSbaEditor);
    shell::registerRecordEditor(71, OpenSapEditor);
    shell::registerRecordEditor(70, OpenWelfareEditor);
    shell::registerRecordEditor(72, OpenSalaryCalculation);
    // Every record view's "字段扩展" gets the computed fields and formulas beside the extensions.
    shell::registerCommand(CMD_EXTEND, OpenColumnExtend);
}
