dozuv_test(tst_views_core LINKS dozuv_client_core SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tst_row_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_field_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_record_requests.cpp)
dozuv_test(tst_attendance_forms LINKS dozuv_client_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_attendance_forms.cpp)
