# The PostgreSQL backend: the SQLite texts translated, and (with VIRUD_TEST_POSTGRES set, as
# scripts/test does) the backend's reading and writing against a scratch cluster.
dozuv_test(tst_pg_dialect LINKS virud_core SOURCES tst_pg_dialect.cpp)
dozuv_test(tst_pg_backend LINKS virud_core SOURCES tst_pg_backend.cpp)
# Server processes killed and restarted, and two of them on one database.
dozuv_test(tst_server_processes LINKS virud_core SOURCES tst_kill_restart.cpp tst_two_servers.cpp)
add_dependencies(tst_server_processes virud-server)
