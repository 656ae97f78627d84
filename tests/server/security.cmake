# Who each request answers, and hostile texts through every request that carries one.
dozuv_test(tst_security LINKS virud_core SOURCES tst_authz_matrix.cpp tst_injection.cpp)
# Texts users write: long ones, endless ones, and their limits.
dozuv_test(tst_user_sql LINKS virud_core dozuv_client_core SOURCES tst_user_sql.cpp)
add_dependencies(tst_user_sql virud-server)
