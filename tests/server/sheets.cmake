# Spreadsheet export templates and the import of staff, through the client's routines against
# the real server.
dozuv_test(tst_sheets_server LINKS virud_core dozuv_sheetio SOURCES tst_sheets.cpp)
add_dependencies(tst_sheets_server virud-server)
