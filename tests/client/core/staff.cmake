dozuv_test(tst_staff_core LINKS dozuv_client_core
  SOURCES tst_organization_tree.cpp tst_chooser.cpp tst_employee_record.cpp tst_photo.cpp)
