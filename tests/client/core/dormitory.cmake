# The dormitory windows' rules and requests, without windows or a server.
dozuv_test(tst_dormitory_core LINKS dozuv_client_core SOURCES tst_dormitory_core.cpp)
