# Dictionary page, user dialog and home-page rules without a display.
dozuv_test(tst_admin_core LINKS dozuv_client_core SOURCES tst_admin_rules.cpp)
