# Toolchain for 32-bit Windows (i686-w64-mingw32); see mingw-w64.cmake.
set(MRVQ_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
