# Payroll forms without their windows: formula texts and limits, the computations' checks, the records.
dozuv_test(tst_payroll_forms LINKS dozuv_client_core SOURCES tst_payroll_forms.cpp)
