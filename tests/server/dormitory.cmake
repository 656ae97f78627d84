# Dormitories: the fee computation on a fixture, and the requests through the real server.
dozuv_test(tst_dorm_fees LINKS virud_core SOURCES tst_dorm_fees.cpp)
dozuv_test(tst_dormitory_server LINKS virud_core SOURCES tst_dormitory.cpp)
add_dependencies(tst_dormitory_server virud-server)
