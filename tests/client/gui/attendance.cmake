# The attendance windows driven through their controls against the real server.
dozuv_qtest(tst_attendance_gui LINKS dozuv_attendance dozuv_output dozuv_shell dozuv_client_core virud_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_attendance_gui.cpp)
if(TARGET virud-server)
  add_dependencies(tst_attendance_gui virud-server)
endif()
