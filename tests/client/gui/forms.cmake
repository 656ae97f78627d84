# The frame's start-up and panes, the record views' commands and the employee form, against
# the real server.
dozuv_qtest(tst_frame_panes LINKS dozuv_app dozuv_admin dozuv_views dozuv_output
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frame_panes.cpp)
dozuv_qtest(tst_views_commands LINKS dozuv_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_views_commands.cpp)
dozuv_qtest(tst_employee_form LINKS dozuv_personnel dozuv_output
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_employee_form.cpp)
