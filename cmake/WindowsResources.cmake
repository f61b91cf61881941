# The Windows form of cmake/Resources.cmake: the same resource lists ("TYPE ID path" a line)
# become one .rc file per executable, compiled by windres into the module's resources, and a
# registrar that hands each (type, id) from the module (FindResourceW, LoadResource,
# LockResource) to the platform's resource table before main runs, so lookups by type and id
# are the same as on Linux and tests can still register and remove their own.
#
#   mrvq_add_win_resources(<target> LISTS <list-file>... [RC <rc-file>...] [DEPENDS <targets>...])
#
# RC names .rc files whose text goes first (the icon, version information, the manifest); list
# the targets that make generated files after DEPENDS.
#
# Type names that are rc keywords (ICON: the program's PNG icon on Linux) are carried under
# another type name ("PNG_" in front) and registered back under their own.
set(MRVQ_RC_KEYWORDS ACCELERATORS BITMAP CURSOR DIALOG DIALOGEX FONT HTML ICON MENU MENUEX
    MESSAGETABLE RCDATA STRINGTABLE VERSIONINFO)

function(mrvq_add_win_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LISTS;RC;DEPENDS")
  set(rc "")
  foreach(extra IN LISTS ARG_RC)
    file(READ ${extra} text)
    string(APPEND rc "${text}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${extra})
  endforeach()
  set(regs "")
  set(deps "")
  foreach(listfile IN LISTS ARG_LISTS)
    get_filename_component(listdir ${listfile} DIRECTORY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listfile})
    file(STRINGS ${listfile} lines)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line STREQUAL "" OR line MATCHES "^#")
        continue()
      endif()
      string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+([0-9]+)[ \t]+(.+)$" ok "${line}")
      if(NOT ok)
        message(FATAL_ERROR "${listfile}: bad resource line: ${line}")
      endif()
      set(type ${CMAKE_MATCH_1})
      set(id ${CMAKE_MATCH_2})
      set(path ${CMAKE_MATCH_3})
      if(path MATCHES "^\\$BUILD/(.*)$")
        set(path ${CMAKE_BINARY_DIR}/${CMAKE_MATCH_1})
      elseif(NOT IS_ABSOLUTE ${path})
        set(path ${listdir}/${path})
      endif()
      string(TOUPPER ${type} upper)
      set(rctype ${type})
      if(upper IN_LIST MRVQ_RC_KEYWORDS)
        set(rctype PNG_${type})
      endif()
      string(APPEND rc "${id} ${rctype} \"${path}\"\n")
      string(APPEND regs "    Register(\"${type}\", ${id}, \"${rctype}\");\n")
      list(APPEND deps ${path})
    endforeach()
  endforeach()
  set(rcfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  file(CONFIGURE OUTPUT ${rcfile} CONTENT "// Generated; do not edit.\n${rc}" @ONLY)
  target_sources(${target} PRIVATE ${rcfile})
  # The registrar, when the lists name anything to register.
  if(NOT regs STREQUAL "")
    set(regfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
    file(CONFIGURE OUTPUT ${regfile} CONTENT "// Generated; do not edit.
#include \"platform/Resources.h\"
#include \"platform/win32/api/Shell.h\"

namespace {
void Register(const char* type, int id, const char* rcType) {
  const w32::ResourceView bytes = w32::ModuleResource(rcType, id);
  if (bytes.data != nullptr) platform::RegisterResource(type, id, {bytes.data, bytes.size});
}
struct Registrar {
  Registrar() {
${regs}  }
} registrar;
}  // namespace
" @ONLY)
    target_sources(${target} PRIVATE ${regfile})
  endif()
  set_source_files_properties(${rcfile} PROPERTIES OBJECT_DEPENDS "${deps}")
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()

# The program's icon as an .ico, made from the PNG the Linux build carries.
set(MRVQ_PROGRAM_ICO ${CMAKE_BINARY_DIR}/generated/program.ico)
add_custom_command(OUTPUT ${MRVQ_PROGRAM_ICO}
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/windows/png-to-ico.sh
          ${CMAKE_SOURCE_DIR}/res/skin/icon.png ${MRVQ_PROGRAM_ICO}
  DEPENDS ${CMAKE_SOURCE_DIR}/res/skin/icon.png ${CMAKE_SOURCE_DIR}/cmake/windows/png-to-ico.sh)
add_custom_target(mrvq_program_ico DEPENDS ${MRVQ_PROGRAM_ICO})

# An .rc with the icon, the version information and the manifest for the program `file`
# ("unists.exe"), described as `description`; its path in `out`.
function(mrvq_program_rc out file description)
  set(MRVQ_RC_ICON ${MRVQ_PROGRAM_ICO})
  set(MRVQ_RC_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/windows/program.manifest)
  set(MRVQ_RC_FILE_NAME ${file})
  set(MRVQ_RC_DESCRIPTION ${description})
  set(MRVQ_RC_PUBLISHER Talvenor)
  set(MRVQ_RC_PRODUCT Aurvane)
  set(MRVQ_RC_VERSION 1.1.5.1)
  set(MRVQ_RC_VERSION_COMMAS 1,1,5,1)
  set(rc ${CMAKE_BINARY_DIR}/generated/${file}.rc.part)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
  set(${out} ${rc} PARENT_SCOPE)
endfunction()
