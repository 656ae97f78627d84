# Payroll: the formula grammar, the salary computation on a small fixture, and the payroll
# requests through the real server.
dozuv_test(tst_formula LINKS virud_core SOURCES tst_formula.cpp)
dozuv_test(tst_salary LINKS virud_core SOURCES tst_salary.cpp)
dozuv_test(tst_payroll_server LINKS virud_core dozuv_client_core SOURCES tst_payroll_server.cpp)
add_dependencies(tst_payroll_server virud-server)
