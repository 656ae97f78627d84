dozuv_qtest(tst_listctrl LINKS dozuv_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_listctrl.cpp)
dozuv_qtest(tst_views_server LINKS dozuv_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_views_server.cpp)
