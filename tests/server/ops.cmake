# What an administrator runs the server with: the configuration file, copies of the database
# taken while it serves, and the load generator's check that concurrent writes all land.
dozuv_test(tst_ops LINKS virud_core SOURCES tst_ops.cpp)
add_dependencies(tst_ops virud-server)
if(DOZUV_BUILD_BENCH)
  add_dependencies(tst_ops virud-load)
endif()
