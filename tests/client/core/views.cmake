dozuv_test(tst_views_core LINKS dozuv_client_core SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tst_rowtable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_fieldcheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_exfun.cpp)
dozuv_test(tst_attendance_forms LINKS dozuv_client_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_attendance_forms.cpp)
