#pragma once
// Registers the payroll forms as the editors of their record views.
void registerPayrollWindows();
