# Calendar grid, segment checks, schedule record, rest days, HR parameters.
dozuv_test(tst_attendance_setup_core LINKS dozuv_client_core SOURCES tst_attendance_setup.cpp)
