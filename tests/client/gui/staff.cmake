# Organization tree, department editor, choosers and the employee editor against the real server.
dozuv_qtest(tst_staff_gui LINKS dozuv_personnel dozuv_admin dozuv_controls dozuv_shell dozuv_client_core
  SOURCES tst_staff_gui.cpp)
if(TARGET virud-server)
  add_dependencies(tst_staff_gui virud-server)
endif()
