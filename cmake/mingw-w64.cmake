# Cross-compiles for Windows with Debian's MinGW-w64 compilers (the posix thread model, so
# std::thread and std::mutex work as on Linux). MRVQ_MINGW_ARCH picks the target: x86_64 (the
# default) or i686. mingw-w64-x86_64.cmake and mingw-w64-i686.cmake set it and include this file.
#
# The libraries Debian has no MinGW build of (minizip, pugixml, GoogleTest, curl) are built by
# scripts/setup-windows.sh into MRVQ_WIN_DEPS, by default the folder deps/<arch>/prefix of the
# build folder.
if(NOT MRVQ_MINGW_ARCH)
  set(MRVQ_MINGW_ARCH x86_64)
endif()
if(NOT MRVQ_MINGW_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "MRVQ_MINGW_ARCH must be x86_64 or i686, not ${MRVQ_MINGW_ARCH}")
endif()
set(triple ${MRVQ_MINGW_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MRVQ_MINGW_ARCH})
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# The dependency prefix travels into try_compile projects, whose own binary folder is elsewhere.
if(NOT MRVQ_WIN_DEPS)
  set(MRVQ_WIN_DEPS "${CMAKE_BINARY_DIR}/deps/${MRVQ_MINGW_ARCH}/prefix")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MRVQ_MINGW_ARCH MRVQ_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${MRVQ_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the target's libraries, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${MRVQ_WIN_DEPS}/lib/pkgconfig:/usr/${triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs link zlib into themselves (Debian's MinGW zlib also has a DLL).
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs run under Wine; cmake/wine-run.sh gives them a prefix of the build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")

unset(triple)
