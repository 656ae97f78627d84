# The report windows: designer keys and commands, preview paging, printing to PDF and the
# spreadsheet export (read back by tools nobody here wrote), and the designer, center and
# preview against the real server.
dozuv_qtest(tst_reports_gui LINKS dozuv_reports dozuv_views dozuv_controls dozuv_shell dozuv_client_core
  SOURCES tst_reports_gui.cpp)
