# Report templates, their data, the report center, data sources and the SQL editor against the
# real server, through the client's request routines.
dozuv_test(tst_reports_server LINKS virud_core dozuv_client_core SOURCES tst_reports.cpp)
add_dependencies(tst_reports_server virud-server)
