# Who each request answers, and hostile texts through every request that carries one.
dozuv_test(tst_security LINKS virud_core SOURCES tst_authz_matrix.cpp tst_injection.cpp)
