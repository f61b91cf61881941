# Links resources into an executable and registers them, by type and numeric id, with the
# platform's resource table before main runs.
#
#   mrvq_add_resources(<target> <list-file> [DEPENDS <targets>...])
#
# The list file holds one resource a line, "TYPE ID path", the path relative to the list file;
# blank lines and lines starting with "#" are skipped. A path that starts with "$BUILD/" names a
# file the build makes, relative to the top build folder; list the targets that make such files
# after DEPENDS. The bytes are pulled in with the
# assembler's .incbin, so large files cost no compile time.
# A subsystem whose resources the product carries registers its list (and the targets that make
# its files) from its own CMakeLists:
#   mrvq_product_resources(<list-file> [DEPENDS <targets>...])
function(mrvq_product_resources listfile)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS")
  set_property(GLOBAL APPEND PROPERTY MRVQ_RESOURCE_LISTS ${listfile})
  set_property(GLOBAL APPEND PROPERTY MRVQ_RESOURCE_MAKERS ${ARG_DEPENDS})
endfunction()

function(mrvq_add_resources target listfile)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "DEPENDS")
  get_filename_component(listdir ${listfile} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listfile})
  file(STRINGS ${listfile} lines)
  set(asm "")
  set(decls "")
  set(regs "")
  set(deps "")
  set(n 0)
  # ELF keeps the bytes in .rodata and returns to the section before; PE/COFF (Windows) has
  # .rdata and no .previous, and its 32-bit C names carry a leading underscore.
  set(section_start ".section .rodata")
  set(section_end ".previous")
  set(label_prefix "")
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(section_start ".section .rdata,\\\"dr\\\"")
    set(section_end ".text")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(label_prefix "_")
    endif()
  endif()
  file(RELATIVE_PATH listrel ${CMAKE_SOURCE_DIR} ${listfile})
  string(MAKE_C_IDENTIFIER "${listrel}" listid)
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
    set(generated OFF)
    if(path MATCHES "^\\$BUILD/(.*)$")
      set(path ${CMAKE_BINARY_DIR}/${CMAKE_MATCH_1})
      set(generated ON)
    elseif(NOT IS_ABSOLUTE ${path})
      set(path ${listdir}/${path})
    endif()
    if(NOT generated AND NOT EXISTS ${path})
      message(FATAL_ERROR "${listfile}: missing resource file ${path}")
    endif()
    set(sym "mrvq_res_${listid}_${n}")
    set(label "${label_prefix}${sym}")
    string(APPEND asm "  \".global ${label}\\n\"\n  \".balign 16\\n\"\n  \"${label}:\\n\"\n  \".incbin \\\"${path}\\\"\\n\"\n  \".global ${label}_end\\n\"\n  \"${label}_end:\\n\"\n")
    string(APPEND decls "extern \"C\" const unsigned char ${sym}[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
    string(APPEND regs "    platform::RegisterResource(\"${type}\", ${id}, {${sym}, static_cast<size_t>(${sym}_end - ${sym})});\n")
    list(APPEND deps ${path})
    math(EXPR n "${n} + 1")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${listid}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "// Generated from ${listfile}; do not edit.
#include \"platform/Resources.h\"

__asm__(\"${section_start}\\n\"
${asm}  \"${section_end}\\n\");

${decls}
namespace {
struct Registrar {
  Registrar() {
${regs}  }
} registrar;
}  // namespace
" @ONLY)
  target_sources(${target} PRIVATE ${out})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${deps}")
endfunction()
