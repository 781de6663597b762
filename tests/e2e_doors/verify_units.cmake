# The systemd units of contrib/systemd as systemd itself reads them: copied with
# the built vesk in ExecStart, then `systemd-analyze verify`, which must find
# nothing to say. -DANALYZE= -DVESK= -DUNITS= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(unit vesk.socket vesk@.service)
  file(READ ${UNITS}/${unit} text)
  string(REPLACE "/usr/local/bin/vesk" "${VESK}" text "${text}")
  file(WRITE ${WORK}/${unit} "${text}")
endforeach()
execute_process(COMMAND ${ANALYZE} verify ${WORK}/vesk.socket ${WORK}/vesk@.service
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify (status ${status}):\n${out}${err}")
endif()
