# Record views: filter conditions, view tables, handlers end to end.
dozuv_test(tst_condition LINKS virud_core SOURCES tst_condition.cpp)
