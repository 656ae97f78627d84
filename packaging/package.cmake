# Debian packages (scripts/package): the client with its menu entry, and the server with its
# system user, data folder, configuration file and systemd unit.
if(TARGET virud-server)
  install(TARGETS virud-server RUNTIME DESTINATION bin COMPONENT server)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/virud.conf DESTINATION /etc/virud
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT server)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/virud-server.service DESTINATION /lib/systemd/system COMPONENT server)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/README.TLS DESTINATION share/doc/virud-server COMPONENT server)
endif()
# Man pages made from each program's --help at build time (the unit names virud-server(8)).
function(dozuv_manpage target section summary seealso component)
  set(page ${CMAKE_BINARY_DIR}/man/${target}.${section})
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target} -DSECTION=${section}
            "-DSUMMARY=${summary}" "-DSEEALSO=${seealso}" -DOUT=${page} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manpage.cmake
    DEPENDS ${target} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manpage.cmake VERBATIM)
  add_custom_target(${target}-manpage ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION share/man/man${section} COMPONENT ${component})
endfunction()
if(TARGET virud-server)
  dozuv_manpage(virud-server 8 "HR server of the DOZUV client" "virud-load(1)" server)
endif()
if(TARGET virud-load)
  # The load generator goes with the server: an administrator measures a server with it.
  install(TARGETS virud-load RUNTIME DESTINATION bin COMPONENT server)
  dozuv_manpage(virud-load 1 "many simulated clients against a VIRud server" "virud-server(8)" server)
endif()
if(TARGET dozuv-client)
  install(TARGETS dozuv-client RUNTIME DESTINATION bin COMPONENT client)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/dozuv-client.desktop DESTINATION share/applications COMPONENT client)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/dozuv-client.svg DESTINATION share/icons/hicolor/scalable/apps
          COMPONENT client)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dozuv)
set(CPACK_PACKAGE_VENDOR "DOZUV")
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "DOZUV developers <dozuv@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME dozuv-client)
# The libraries come from shlibdeps; the windowing plugin, Chinese fonts and Qt's own
# translations are loaded at run time and no linker sees them.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-zenhei, qt6-translations-l10n")
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "HR desktop client of the VIRud server
 Staff records, attendance, payroll, dormitories and reports, over the VIRud protocol.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME virud-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "VIRud HR server
 Serves the DOZUV client from a SQLite or PostgreSQL database.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/prerm ${CMAKE_CURRENT_LIST_DIR}/postrm
    ${CMAKE_CURRENT_LIST_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
