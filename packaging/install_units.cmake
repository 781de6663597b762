# Run by `cmake --install` and cpack: installs the systemd units with the
# program of their ExecStart lines at the place this installation gives it
# (/usr/bin/vesk in the package, PREFIX/bin/vesk otherwise); the rest of each
# unit is installed as it stands.
# In: VESK_SYSTEMD_UNITS, VESK_UNIT_WORK_DIR, VESK_BINDIR.
file(MAKE_DIRECTORY ${VESK_UNIT_WORK_DIR})
foreach(unit IN LISTS VESK_SYSTEMD_UNITS)
  get_filename_component(name ${unit} NAME)
  file(READ ${unit} text)
  string(REGEX REPLACE "(^|\n)ExecStart=[^ \n]*/vesk( |\n)" "\\1ExecStart=${CMAKE_INSTALL_PREFIX}/${VESK_BINDIR}/vesk\\2"
         text "${text}")
  file(WRITE ${VESK_UNIT_WORK_DIR}/${name} "${text}")
  file(INSTALL ${VESK_UNIT_WORK_DIR}/${name} DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
