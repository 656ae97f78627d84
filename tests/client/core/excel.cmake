# The workbook class against a reader and a writer we did not write (openpyxl), and the
# import's cell checks on workbooks in memory.
dozuv_test(tst_workbook LINKS dozuv_sheetio SOURCES tst_workbook.cpp tst_sheet_import.cpp)
