# The dormitory windows and the welfare form driven through their controls against the real server.
dozuv_qtest(tst_dormitory_gui LINKS dozuv_dormitory dozuv_payroll dozuv_controls dozuv_shell dozuv_client_core virud_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dormitory_gui.cpp)
if(TARGET virud-server)
  add_dependencies(tst_dormitory_gui virud-server)
endif()
