# Attendance set-up: the grammars of shift segments, rest rules and parameters, and the set-up
# saved and read back through a real server with the client's request routines.
dozuv_test(tst_attendance_setup_server LINKS virud_core dozuv_client_core SOURCES tst_attendance_setup.cpp)
add_dependencies(tst_attendance_setup_server virud-server)
