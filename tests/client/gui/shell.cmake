dozuv_qtest(tst_shell_output LINKS dozuv_output SOURCES tst_shell_output.cpp)
dozuv_qtest(tst_shell_login LINKS dozuv_app SOURCES tst_shell_login.cpp shell_fixture.h)
dozuv_qtest(tst_shell_frame LINKS dozuv_app SOURCES tst_shell_frame.cpp shell_fixture.h)
dozuv_qtest(tst_form_message LINKS dozuv_output SOURCES tst_form_message.cpp)
