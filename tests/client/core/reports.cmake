# The report model, its file, the designer's rules, filling and paging, condition texts.
dozuv_test(tst_reports_core LINKS dozuv_client_core
  SOURCES tst_report_file.cpp tst_report_design.cpp tst_report_fill.cpp tst_report_condition.cpp)
