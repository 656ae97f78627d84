# The PostgreSQL backend: the SQLite texts translated, and (with VIRUD_TEST_POSTGRES set, as
# scripts/test does) the backend's reading and writing against a scratch cluster.
dozuv_test(tst_pg_dialect LINKS virud_core SOURCES tst_pg_dialect.cpp)
dozuv_test(tst_pg_backend LINKS virud_core SOURCES tst_pg_backend.cpp)
