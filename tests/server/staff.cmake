# Organization, staff records, photos, the employee chooser and dictionaries: end to end
# against the real server, and the demo staff checked in a fresh database.
dozuv_test(tst_staff_server LINKS virud_core SOURCES tst_staff.cpp tst_staff_seed.cpp)
add_dependencies(tst_staff_server virud-server)
