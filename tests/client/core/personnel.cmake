# The personnel forms' rules, records and requests, without windows or a server.
dozuv_test(tst_personnel_core LINKS dozuv_client_core SOURCES tst_personnel_forms.cpp)
