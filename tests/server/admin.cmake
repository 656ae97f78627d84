# Users and rights, the department filter, dictionaries and the home page, end to end.
dozuv_test(tst_admin_server LINKS virud_core SOURCES tst_admin.cpp)
add_dependencies(tst_admin_server virud-server)
