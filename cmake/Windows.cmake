# The Windows cross-build: a build folder configured with a toolchain file of
# cmake/mingw-w64-*.cmake, after scripts/setup-windows.sh has built the libraries Debian has no
# MinGW build of. It holds the parts that build for Windows so far: the portable core of the
# platform layer and of the system, and the unit tests of those parts, run under Wine.
#
# Left out until they have a Windows form: the GTK backend and the product executable, every
# file that draws (cairo and pango), and the platform files written against POSIX (files,
# folders, processes, the settings lock, code page 936 through iconv).

find_package(ZLIB REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(CURL CONFIG REQUIRED)
find_package(GTest CONFIG REQUIRED)
find_package(Threads REQUIRED)
# minizip has no CMake package of its own; scripts/setup-windows.sh installs it as Debian does.
find_path(MINIZIP_INCLUDE_DIR minizip/unzip.h REQUIRED)
find_library(MINIZIP_LIBRARY minizip REQUIRED)
add_library(mrvq_minizip INTERFACE)
target_include_directories(mrvq_minizip INTERFACE ${MINIZIP_INCLUDE_DIR})
target_link_libraries(mrvq_minizip INTERFACE ${MINIZIP_LIBRARY} ZLIB::ZLIB)

# The programs carry the C++ and thread runtimes, so they run without MinGW's DLLs beside them.
add_link_options(-static)

configure_file(app/BuildConfig.h.in ${CMAKE_BINARY_DIR}/generated/BuildConfig.h @ONLY)

# Drawing: cairo (image and win32 surfaces, PNG files) over pixman and libpng, static, built by
# scripts/setup-windows.sh; text is drawn by GDI+ (ui/skin/win32/SkinText.cpp).
find_path(MRVQ_CAIRO_INCLUDE_DIR cairo.h PATH_SUFFIXES cairo REQUIRED)
find_library(MRVQ_CAIRO_LIBRARY cairo REQUIRED)
find_library(MRVQ_PIXMAN_LIBRARY pixman-1 REQUIRED)
find_library(MRVQ_PNG_LIBRARY png16 REQUIRED)
add_library(mrvq_cairo INTERFACE)
target_include_directories(mrvq_cairo INTERFACE ${MRVQ_CAIRO_INCLUDE_DIR})
# A static cairo needs what its DLL would have linked: GDI (the win32 surface and fonts),
# msimg32 (AlphaBlend) and ssp (cairo builds itself with _FORTIFY_SOURCE, whose checked copies
# MinGW keeps in libssp).
target_link_libraries(mrvq_cairo INTERFACE ${MRVQ_CAIRO_LIBRARY} ${MRVQ_PIXMAN_LIBRARY}
                                           ${MRVQ_PNG_LIBRARY} ZLIB::ZLIB gdi32 msimg32 ssp)

# The parts that compile for Windows as they are.
set(MRVQ_PORTABLE_SOURCES
  # platform layer: the portable core and the headless backend's browser and tray
  platform/CommandLine.cpp platform/Core.cpp platform/Folders.cpp platform/Origin.cpp
  platform/Platform.cpp platform/Resources.cpp platform/SystemBackend.cpp platform/UserStore.cpp
  platform/Utf8.cpp platform/headless/HeadlessBrowser.cpp platform/headless/HeadlessTray.cpp
  # start-up and settings
  app/AutoStart.cpp app/CIniSettings.cpp app/HostSettings.cpp app/ProcessUtils.cpp
  app/Startup.cpp
  # installation and the uninstall manifest
  install/InstallPlan.cpp install/Installer.cpp install/Uninstaller.cpp
  install/UnistManifest.cpp
  # HTTP and the heartbeat
  net/CHttpClient.cpp net/Heartbeat.cpp
  # the zip layer and the plug-in package
  package/PluginPackage.cpp package/ZipExtract.cpp package/ZipItemRules.cpp
  package/ZipReader.cpp package/ZipSource.cpp
  # the game window's logic that does not draw
  ui/game/GameAnimations.cpp ui/game/GameCaption.cpp ui/game/GameService.cpp
  # the script bridge and the browser host
  web/CJSDispatch.cpp web/CWebBrowser.cpp web/CWebCtrlInterFace.cpp web/ScriptText.cpp
  # drawing: the window records and the headless backend, the skin, the windows that draw it
  platform/Wnd.cpp platform/headless/HeadlessBackend.cpp
  ui/skin/SkinFont.cpp ui/skin/SkinImage.cpp ui/skin/SkinPaint.cpp
  ui/dialogs/CBosskey.cpp ui/dialogs/CHotKeyEdit.cpp ui/dialogs/CMessage.cpp
  ui/dialogs/SkinDialog.cpp
  ui/popups/CJihuoWnd.cpp ui/popups/CPayWnd.cpp ui/popups/CVipmsgWnd.cpp ui/popups/CWebDlg.cpp
  ui/popups/CWebPanel.cpp
  ui/game/CSlignGame.cpp ui/game/GameConnection.cpp ui/game/GameInput.cpp ui/game/GamePage.cpp
  ui/game/GamePaint.cpp ui/game/GamePanels.cpp
  ui/launcher/CMainWnd.cpp app/CYxGameWeb.cpp)

# Win32 forms of the platform layer's services, in two kinds of files that keep <windows.h> and
# the platform's own names apart: platform/win32/*.cpp implement the platform headers and never
# include <windows.h>; platform/win32/api/*.cpp call Win32 (through api/WinApi.h) and never
# include a platform header, offering plain C++ in their own headers instead.
set(MRVQ_WIN32_SOURCES
  platform/win32/api/Wide.cpp
  # drawing: the skin's text through GDI+
  platform/win32/api/GdiText.cpp ui/skin/win32/SkinText.cpp
  # files, the settings lock, code page 936
  # the shell: special folders, the registry, shortcuts, starting with the system
  # processes, the customer-service library, memory, the Internet cache
)
add_library(mrvq_portable STATIC ${MRVQ_PORTABLE_SOURCES} ${MRVQ_WIN32_SOURCES})
target_include_directories(mrvq_portable PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(mrvq_portable PUBLIC pugixml::pugixml Threads::Threads mrvq_cairo gdiplus
                                    PRIVATE CURL::libcurl mrvq_minizip)

# The unit tests whose code under test is all in mrvq_portable, run under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR, cmake/wine-run.sh).
enable_testing()
include(GoogleTest)
add_executable(mrvq_win_unit_tests
  tests/unit/GameCaptionTest.cpp tests/unit/JSDispatchTest.cpp tests/unit/ScriptTextTest.cpp
  tests/unit/StartupTest.cpp
  # drawing
  tests/unit/SkinDrawTest.cpp tests/unit/SkinResourcesTest.cpp tests/unit/SkinTextTest.cpp
  tests/unit/MessageLoopTest.cpp tests/unit/WindowTest.cpp
  # tests of the Win32 forms only
  tests/unit/win32/SkinTextWin32Test.cpp tests/unit/win32/WideTest.cpp)
target_link_libraries(mrvq_win_unit_tests PRIVATE mrvq_portable GTest::gtest GTest::gmock
                                                  GTest::gtest_main)
# The program's resources (the skin images among them) and the tests' own, as on Linux.
include(${CMAKE_SOURCE_DIR}/cmake/Resources.cmake)
mrvq_add_resources(mrvq_win_unit_tests ${CMAKE_SOURCE_DIR}/tests/unit/fixtures/resources.txt)
mrvq_add_resources(mrvq_win_unit_tests ${CMAKE_SOURCE_DIR}/res/resources.txt)
# The tests are listed when ctest runs, so building needs no Wine.
gtest_discover_tests(mrvq_win_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     PROPERTIES LABELS unit)

# The skin sample (tools/skinshot), drawn by both builds and compared by scripts/skin-pixels.sh.
add_executable(skinshot tools/skinshot/main.cpp)
target_link_libraries(skinshot PRIVATE mrvq_portable)

# Survey (not built by default): every source of the platform layer, the system, the unit tests
# and the programs, each compiled on its own, to see what still fails for Windows:
#   ninja -C <folder> -k 0 mrvq_win_survey 2>&1 | grep '^FAILED'
file(GLOB_RECURSE survey CONFIGURE_DEPENDS platform/*.cpp app/*.cpp install/*.cpp package/*.cpp
  web/*.cpp net/*.cpp ui/*.cpp tests/unit/*.cpp tools/unists/*.cpp plugins/lumichat/*.cpp)
list(FILTER survey EXCLUDE REGEX "/platform/gtk/")
# The Linux forms that have a Windows form beside them.
list(FILTER survey EXCLUDE REGEX "/ui/skin/SkinText\\.cpp$")
add_library(mrvq_win_survey OBJECT EXCLUDE_FROM_ALL ${survey})
target_include_directories(mrvq_win_survey PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(mrvq_win_survey PRIVATE pugixml::pugixml CURL::libcurl mrvq_minizip mrvq_cairo
                                              GTest::gtest GTest::gmock)
