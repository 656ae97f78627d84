dozuv_qtest(tst_editable_grid LINKS dozuv_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_editable_grid.cpp)
dozuv_qtest(tst_views_server LINKS dozuv_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_views_server.cpp)
