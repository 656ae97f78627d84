# Attendance: the daily rules, the forms' records and the computation through the server.
dozuv_test(tst_attendance_engine LINKS virud_core SOURCES tst_attendance_engine.cpp)
dozuv_test(tst_attendance_server LINKS virud_core dozuv_client_core
  SOURCES tst_attendance_server.cpp)
add_dependencies(tst_attendance_server virud-server)
dozuv_test(tst_attendance_month LINKS virud_core SOURCES tst_attendance_month.cpp)
