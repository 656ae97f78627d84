# The workbook class against a reader and a writer we did not write (openpyxl), and the
# import's cell checks on workbooks in memory.
dozuv_test(tst_excel LINKS dozuv_sheetio SOURCES tst_excel.cpp tst_sheetimport.cpp)
