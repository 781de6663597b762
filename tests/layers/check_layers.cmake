# Each code folder may include only itself and the folders below it:
# util < console < ansi, widgets < shell, and the player stands alone. Run as
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
# Fails with one line per include that runs up or across the layers.
cmake_minimum_required(VERSION 3.20)
set(allowed_util util)
set(allowed_console console util)
set(allowed_ansi ansi console util)
set(allowed_widgets widgets console util)
set(allowed_shell shell widgets ansi console util)
set(allowed_player player)

set(faults "")
foreach(folder util console ansi widgets shell player)
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
      if(NOT target IN_LIST allowed_${folder})
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND faults "${name}: ${folder} may not include ${target}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that break the layers:\n${faults}")
endif()
