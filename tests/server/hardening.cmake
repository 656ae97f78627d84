# Faults one client could cause to everyone: stalls, floods, stale rights, error texts, file modes.
dozuv_test(tst_hardening LINKS virud_core SOURCES tst_hardening.cpp)
add_dependencies(tst_hardening virud-server)
add_test(NAME demo_accounts_keep_databases COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_demo_accounts.sh
         ${PROJECT_SOURCE_DIR}/scripts/demo-accounts)
# A database that is full or down, as the user is told about it.
dozuv_test(tst_db_trouble LINKS virud_core SOURCES tst_db_trouble.cpp)
add_dependencies(tst_db_trouble virud-server)
