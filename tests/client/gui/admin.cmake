# Dictionary page, user and rights dialog and home page against the real server.
dozuv_qtest(tst_admin_gui LINKS dozuv_admin dozuv_controls dozuv_shell dozuv_client_core virud_core
  SOURCES tst_admin_gui.cpp)
if(TARGET virud-server)
  add_dependencies(tst_admin_gui virud-server)
endif()
