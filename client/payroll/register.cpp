/*
 * Binds each payroll editor to the record type number it handles and adds the column extension
 * command for record views.
 */
#include "client/payroll/register.h"

#include "client/payroll/piece_rate_dialog.h"
#include "client/payroll/salary_adjustment_dialog.h"
#include "client/payroll/salary_calc_dialog.h"
#include "client/payroll/salary_fields_dialog.h"
#include "client/payroll/welfare_dialog.h"
#include "client/shell/registry.h"
#include "client/views/record_view.h"

void registerPayrollWindows() {
    // The numbers match each editor's own kType (73, 71 and 70) and the salary view's 72.
    shell::registerRecordEditor(73, OpenSalaryAdjustmentEditor);
    shell::registerRecordEditor(71, OpenSapEditor);
    shell::registerRecordEditor(70, OpenWelfareEditor);
    shell::registerRecordEditor(72, OpenSalaryCalculation);
    // Every record view's "字段扩展" gets the computed fields and formulas beside the extensions.
    shell::registerCommand(CMD_EXTEND, OpenColumnExtend);
}
