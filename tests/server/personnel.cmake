# Contracts, personnel changes, resignations and reinstatements against the real server.
dozuv_test(tst_personnel_server LINKS virud_core SOURCES tst_personnel.cpp)
add_dependencies(tst_personnel_server virud-server)
