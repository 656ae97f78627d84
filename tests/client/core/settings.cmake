# The view settings dialogs' request routines against the real server.
dozuv_test(tst_settings_pages LINKS dozuv_client_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_pages.cpp)
if(TARGET virud-server)
  add_dependencies(tst_settings_pages virud-server)
endif()
