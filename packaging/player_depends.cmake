# Read by cpack: adds to the package's dependencies the run-time packages of the
# music player library that the program carries inside itself (libopenmpt and
# SDL2, through their Debian packages), as dpkg-shlibdeps finds them. Those the
# program itself needs, and cpack's own scan finds, are left to that scan, so
# no package is named twice.
# In: VESK_PROGRAM, VESK_PLAYER_LIBRARY, VESK_SCRATCH_DIR.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(VESK_SHLIBDEPS dpkg-shlibdeps)
if(NOT VESK_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to find the packages "
                      "that the music player links with")
endif()

# dpkg-shlibdeps runs in a folder that looks like a source package.
string(RANDOM LENGTH 8 vesk_tag)
set(vesk_work ${VESK_SCRATCH_DIR}/shlibdeps-${vesk_tag})
file(MAKE_DIRECTORY ${vesk_work}/debian)
file(WRITE ${vesk_work}/debian/control "")

# The packages that `binary` needs, as a list of "name (>= version)" entries.
function(vesk_shlib_depends binary out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${VESK_SHLIBDEPS} -O ${binary}
    WORKING_DIRECTORY ${vesk_work}
    OUTPUT_VARIABLE found
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${vesk_work})
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${binary}:\n${errors}")
  endif()
  string(REGEX REPLACE "^.*Depends=" "" found "${found}")
  string(REPLACE ", " ";" found "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

vesk_shlib_depends(${VESK_PROGRAM} vesk_program_depends)
vesk_shlib_depends(${VESK_PLAYER_LIBRARY} vesk_player_depends)
file(REMOVE_RECURSE ${vesk_work})

# A package the program already names is left to cpack's scan, whatever
# version the player asks of it (an instrumented build names libstdc++6 with
# two different versions).
set(vesk_program_names "")
foreach(entry IN LISTS vesk_program_depends)
  string(REGEX REPLACE " .*$" "" name "${entry}")
  list(APPEND vesk_program_names "${name}")
endforeach()
set(vesk_player_only "")
foreach(entry IN LISTS vesk_player_depends)
  string(REGEX REPLACE " .*$" "" name "${entry}")
  # list(FIND), not IN_LIST: cpack reads this file without the project's policies.
  list(FIND vesk_program_names "${name}" at)
  if(at EQUAL -1)
    list(APPEND vesk_player_only "${entry}")
  endif()
endforeach()
set(vesk_player_depends "${vesk_player_only}")
if(NOT vesk_player_depends MATCHES "libopenmpt" OR NOT vesk_player_depends MATCHES "libsdl2")
  message(FATAL_ERROR "The music player's packages were not found: '${vesk_player_depends}'")
endif()
list(JOIN vesk_player_depends ", " vesk_player_depends)
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${vesk_player_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${vesk_player_depends}")
endif()
