# The change history: entries per kind of write, their rights and departments, end to end.
dozuv_test(tst_history_server LINKS virud_core SOURCES tst_history.cpp)
add_dependencies(tst_history_server virud-server)
