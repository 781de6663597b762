# Installation and the Debian package. `cmake --install` puts the program in
# bin, the manual page in share/man/man1, the guide in share/doc/vesk and the
# systemd units of contrib/systemd, when there are any, in lib/systemd/system
# (their ExecStart naming the installed program);
# `cpack -G DEB` (or the package target) makes vesk_VERSION_ARCH.deb of the
# same files under /usr.

# The manual page, with the project's version filled in and compressed as
# Debian wants it (-n: no name or time stamp inside, so the bytes depend on the
# text alone). Building the program builds it, so an install after building
# just the program finds it.
find_program(VESK_GZIP gzip REQUIRED)
set(vesk_manual_page ${CMAKE_CURRENT_BINARY_DIR}/packaging/vesk.1)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/vesk.1.in ${vesk_manual_page} @ONLY)
add_custom_command(OUTPUT ${vesk_manual_page}.gz
  COMMAND ${VESK_GZIP} -9nf -k ${vesk_manual_page}
  DEPENDS ${vesk_manual_page}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(vesk_manual ALL DEPENDS ${vesk_manual_page}.gz)
add_dependencies(vesk vesk_manual)
install(FILES ${vesk_manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The guide, with the picture it shows at the place its link names.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/main-menu.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

file(GLOB vesk_systemd_units CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/contrib/systemd/*.socket
  ${CMAKE_CURRENT_SOURCE_DIR}/contrib/systemd/*.service)
if(vesk_systemd_units)
  # The units start the program where this installation puts it.
  install(CODE "set(VESK_SYSTEMD_UNITS \"${vesk_systemd_units}\")
set(VESK_UNIT_WORK_DIR \"${CMAKE_CURRENT_BINARY_DIR}/packaging/units\")
set(VESK_BINDIR \"${CMAKE_INSTALL_BINDIR}\")")
  install(SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_units.cmake)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vesk hq")
set(CPACK_PACKAGE_CONTACT "vesk hq <sysop@vesk.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic magazine for the text terminal, with ANSI art and tracker music")
set(CPACK_PACKAGE_DESCRIPTION
  "vesk is an electronic magazine in the tradition of the bulletin-board scene's\n"
  "disk magazines: one executable carries a whole issue, with ANSI art screens\n"
  "and their plain-ASCII twins, articles and tutorials, and five tracker modules\n"
  "with the player that plays them. It runs full-screen on an 80x25 terminal, in\n"
  "a local terminal, over ssh, or for the callers of a BBS as a door or over\n"
  "telnet.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vesk.example")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The packages that the installed files link with...
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ...and those of the music player, which travels inside the program and is
# only written out and loaded when it runs, so that scan never sees it.
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/packaging/player_depends_config.cmake CONTENT
  "set(VESK_PROGRAM \"$<TARGET_FILE:vesk>\")
set(VESK_PLAYER_LIBRARY \"$<TARGET_FILE:vesk_player>\")
set(VESK_SCRATCH_DIR \"${CMAKE_CURRENT_BINARY_DIR}/packaging\")
include(\"${CMAKE_CURRENT_SOURCE_DIR}/packaging/player_depends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/player_depends_config.cmake)
include(CPack)
