# The payroll and dormitory windows driven through their controls against the real server.
dozuv_qtest(tst_payroll_gui LINKS dozuv_payroll dozuv_dormitory dozuv_views dozuv_controls dozuv_shell dozuv_client_core virud_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_payroll_gui.cpp)
