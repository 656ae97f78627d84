# Record views: filter conditions, view tables, handlers end to end.
dozuv_test(tst_condition LINKS virud_core SOURCES tst_condition.cpp)
dozuv_test(tst_views LINKS virud_core SOURCES tst_views.cpp)
add_dependencies(tst_views virud-server)
