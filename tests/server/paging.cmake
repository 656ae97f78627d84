# The paged query's rows and totals against the plain query, for every view.
dozuv_test(tst_paged_equality LINKS virud_core SOURCES tst_paged_equality.cpp)
