# The change history's views: the record views' command, the employee editor's tab, the list.
dozuv_qtest(tst_history_gui LINKS dozuv_personnel dozuv_admin dozuv_views dozuv_excel dozuv_controls dozuv_shell
  dozuv_client_core virud_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_history_gui.cpp)
