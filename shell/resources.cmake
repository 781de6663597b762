# vesk_resources: every file of resources/ built into the program under the
# upper-case stem of its name (resources/logo_asc.ans becomes LOGO_ASC), plus the
# player library built by this project as BASSMODL.
#
# The bytes go in with the assembler's .incbin, so a large module costs no
# compile time and arrives byte for byte; a generated table names each one.
# The assembler file depends on every resource, so a changed file rebuilds it,
# and the glob is re-checked on every build, so a new file is picked up.

set(vesk_resource_dir ${PROJECT_SOURCE_DIR}/resources)

# The whole issue: the screens, the texts, the modules and the player library.
# Five of them no code reads, and they are carried so that the program holds the
# issue's whole table under the same names: ANSI and ANSI_ASC (the issue's
# advertisement for its board) and ARTICLE (the reading room's article frame)
# are art of the issue that no menu opens; TRACKS is the issue's music page, showing the panel
# the tracks menu draws over the screen it is opened on (both come from one source,
# tools/screens/src/tracks_panel.pce: the screen through the composer, the menu through the
# table it generates, shell/tracks_panel_art.inc); DUMMY is the
# fourteen-byte filler text of the table.
set(vesk_required_resources
  ABOUT ABOUT_ASC ANSI ANSI_ASC ARTICLE ARTICLES ARTICLES_ASC ARTICLE_HDR ARTICLE_HDR_ASC
  EDIT EDIT_ASC HELP LOGO LOGO_ASC MENU MENU_ASC TRACKS TUTORS TUTORS_ASC
  ABOUTTXT ASMTUT BITGR COLORAMA CROSS CROSSDOS DDHEX DOSAPPS DUMMY EDITORIAL ENIGMAIN
  FIRE FIREPI FLOPPIES FSBBS LINES NEWS TRELWINER PHREAK PYTHONBBS WEBAPPS ZIPSLIP
  MUSIC1 MUSIC2 MUSIC3 MUSIC4 MUSIC5 BASSMODL)

option(VESK_ALLOW_MISSING_RESOURCES
  "Build a program without some of its resources (a warning instead of an error)" OFF)

file(GLOB vesk_resource_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${vesk_resource_dir}/*)
list(SORT vesk_resource_files)

set(vesk_resource_names)
set(vesk_resource_paths)
foreach(path IN LISTS vesk_resource_files)
  get_filename_component(file_name ${path} NAME)
  if(file_name MATCHES "^\\.")
    continue()  # editor and version-control leftovers
  endif()
  get_filename_component(stem ${path} NAME_WE)
  string(TOUPPER "${stem}" name)
  if(NOT name MATCHES "^[A-Z0-9_]+$")
    message(FATAL_ERROR "Resource file ${path}: its name must be letters, digits and _ before the extension")
  endif()
  if(name IN_LIST vesk_resource_names)
    message(FATAL_ERROR "Resource ${name} is given by two files in ${vesk_resource_dir}; keep one")
  endif()
  list(APPEND vesk_resource_names ${name})
  list(APPEND vesk_resource_paths ${path})
endforeach()

set(vesk_resource_depends ${vesk_resource_paths})
if(TARGET vesk_player)
  if(BASSMODL IN_LIST vesk_resource_names)
    message(FATAL_ERROR "Resource BASSMODL is the player library built from player/; "
                        "remove the bassmodl file from ${vesk_resource_dir}")
  endif()
  # A copy at a fixed place, remade whenever the library is relinked, so the
  # assembler file can name it and depend on it like any other resource.
  set(vesk_player_copy ${CMAKE_CURRENT_BINARY_DIR}/resources/bassmodl.so)
  add_custom_command(OUTPUT ${vesk_player_copy}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vesk_player> ${vesk_player_copy}
    DEPENDS vesk_player
    COMMENT "Taking the player library in as resource BASSMODL"
    VERBATIM)
  list(APPEND vesk_resource_names BASSMODL)
  list(APPEND vesk_resource_paths ${vesk_player_copy})
  list(APPEND vesk_resource_depends ${vesk_player_copy})
endif()

set(vesk_missing_resources)
foreach(name IN LISTS vesk_required_resources)
  if(name STREQUAL "BASSMODL" AND NOT name IN_LIST vesk_resource_names)
    list(APPEND vesk_missing_resources "  BASSMODL (the player library, target vesk_player of player/)")
  elseif(NOT name IN_LIST vesk_resource_names)
    string(TOLOWER ${name} file_stem)
    list(APPEND vesk_missing_resources "  ${name} (a file named ${file_stem}.<ext> in ${vesk_resource_dir})")
  endif()
endforeach()
if(vesk_missing_resources)
  list(JOIN vesk_missing_resources "\n" missing_lines)
  if(VESK_ALLOW_MISSING_RESOURCES)
    message(WARNING "Building without these resources:\n${missing_lines}")
  else()
    message(FATAL_ERROR "These resources are missing, so the magazine cannot be built:\n${missing_lines}\n"
                        "(-DVESK_ALLOW_MISSING_RESOURCES=ON builds without them)")
  endif()
endif()

# The assembler file (the bytes) and the C++ table (the names).
set(asm_text "/* Generated from the files of resources/; do not edit. */\n")
string(APPEND asm_text "  .section .rodata.vesk_resources,\"a\"\n")
set(table_externs "")
set(table_rows "")
list(LENGTH vesk_resource_names vesk_resource_count)
set(index 0)
foreach(name path IN ZIP_LISTS vesk_resource_names vesk_resource_paths)
  string(REPLACE "\\" "\\\\" quoted_path "${path}")
  string(REPLACE "\"" "\\\"" quoted_path "${quoted_path}")
  string(APPEND asm_text
    "  .balign 16\n"
    "  .globl vesk_resource_${index}_start\n  .hidden vesk_resource_${index}_start\n"
    "vesk_resource_${index}_start:\n"
    "  .incbin \"${quoted_path}\"\n"
    "  .globl vesk_resource_${index}_end\n  .hidden vesk_resource_${index}_end\n"
    "vesk_resource_${index}_end:\n")
  string(APPEND table_externs
    "extern const unsigned char vesk_resource_${index}_start[];\n"
    "extern const unsigned char vesk_resource_${index}_end[];\n")
  string(APPEND table_rows "    {\"${name}\", vesk_resource_${index}_start, vesk_resource_${index}_end},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND asm_text "  .section .note.GNU-stack,\"\",%progbits\n")

if(vesk_resource_count EQUAL 0)
  set(table_rows "    {\"\", nullptr, nullptr},\n")
endif()
set(table_text "// Generated from the files of resources/; do not edit.\n#include \"shell/resources.h\"\n\n")
string(APPEND table_text "extern \"C\" {\n${table_externs}}\n\n")
string(APPEND table_text "const TResourceEntry ResourceTable[] = {\n${table_rows}};\n")
string(APPEND table_text "const std::size_t ResourceCount = ${vesk_resource_count};\n")

# Written through a copy so that an unchanged table keeps its time stamp.
set(vesk_resource_gen ${CMAKE_CURRENT_BINARY_DIR}/resources)
file(WRITE ${vesk_resource_gen}/resource_data.S.new "${asm_text}")
file(WRITE ${vesk_resource_gen}/resource_table.cpp.new "${table_text}")
configure_file(${vesk_resource_gen}/resource_data.S.new ${vesk_resource_gen}/resource_data.S COPYONLY)
configure_file(${vesk_resource_gen}/resource_table.cpp.new ${vesk_resource_gen}/resource_table.cpp COPYONLY)

add_library(vesk_resources STATIC
  ${vesk_resource_gen}/resource_data.S
  ${vesk_resource_gen}/resource_table.cpp)
set_source_files_properties(${vesk_resource_gen}/resource_data.S PROPERTIES
  OBJECT_DEPENDS "${vesk_resource_depends}")
target_link_libraries(vesk_resources PUBLIC vesk_util)
