# Fails unless the library's dynamic symbol table defines exactly the seven player entry points.
set(expected BASSMOD_Free BASSMOD_GetVolume BASSMOD_Init BASSMOD_MusicFree BASSMOD_MusicLoad BASSMOD_MusicPlay
    BASSMOD_SetVolume)
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
set(found)
foreach(name ${names})
  string(STRIP "${name}" name)
  list(APPEND found ${name})
endforeach()
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
