# Qt targets are imported per directory: this folder needs its own lookup.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
set(CMAKE_AUTOMOC ON)
dozuv_qtest(tst_listctrl LINKS dozuv_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_listctrl.cpp)
dozuv_qtest(tst_views_server LINKS dozuv_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_views_server.cpp)
