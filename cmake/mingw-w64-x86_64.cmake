# Toolchain for 64-bit Windows (x86_64-w64-mingw32); see mingw-w64.cmake.
set(MRVQ_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
