# What an administrator runs the server with: the configuration file, and copies of the
# database taken while it serves.
dozuv_test(tst_ops LINKS virud_core SOURCES tst_ops.cpp)
add_dependencies(tst_ops virud-server)
