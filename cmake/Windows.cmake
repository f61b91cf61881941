# The Windows cross-build: a build folder configured with a toolchain file of
# cmake/mingw-w64-*.cmake, after scripts/setup-windows.sh has built the libraries Debian has no
# MinGW build of. It holds the portable core of the platform layer and the system, the Win32
# forms of the platform's services and its window backend, the product and its uninstaller,
# and the unit and end-to-end tests, run under Wine.
#
# Left out: the GTK backend (Windows has its own, platform/win32/Win32Backend.cpp) and pango.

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
  platform/Platform.cpp platform/Resources.cpp platform/SystemBackend.cpp platform/Utf8.cpp
  platform/FlushBatch.cpp platform/IniStore.cpp platform/ShortcutNotation.cpp
  platform/headless/HeadlessBrowser.cpp platform/headless/HeadlessTray.cpp
  # start-up and settings
  app/AutoStart.cpp app/AutoStartRun.cpp app/CIniSettings.cpp app/HostSettings.cpp
  app/ProcessUtils.cpp app/ProgramRun.cpp app/Startup.cpp
  # installation and the uninstall manifest
  install/InstallPlan.cpp install/Installer.cpp install/PlanInstall.cpp install/UninstallPlan.cpp
  install/Uninstaller.cpp install/UnistManifest.cpp
  # HTTP and the heartbeat
  net/CHttpClient.cpp net/Heartbeat.cpp
  # the zip layer and the plug-in package
  package/PluginPackage.cpp package/ZipExtract.cpp package/ZipItemRules.cpp
  package/ZipReader.cpp package/ZipSource.cpp
  # the game window's logic that does not draw, the customer-service binding
  ui/game/CServiceLibrary.cpp ui/game/GameAnimations.cpp ui/game/GameCaption.cpp
  ui/game/GameService.cpp ui/game/ServiceLibraryPath.cpp
  # cache clearing: the workers and the order of their steps
  ui/launcher/CacheClearing.cpp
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
  platform/win32/api/Files.cpp platform/win32/FileSystem.cpp platform/win32/FileReplace.cpp
  platform/win32/InstallFiles.cpp platform/win32/IniFile.cpp
  # the shell: special folders, the registry, shortcuts, starting with the system
  platform/win32/api/Shell.cpp platform/win32/SpecialFolders.cpp platform/win32/Shortcut.cpp
  platform/win32/UserStore.cpp
  # processes, the customer-service library, memory, the Internet cache
  platform/win32/api/Cache.cpp platform/win32/api/CodePage.cpp platform/win32/api/Library.cpp
  platform/win32/api/Process.cpp platform/win32/CacheClearing.cpp
  platform/win32/CacheFolder.cpp platform/win32/Cp936.cpp
  platform/win32/Posix.cpp platform/win32/SharedLibrary.cpp
  # the tray and the hot keys
  platform/win32/api/Tray.cpp platform/win32/api/HotKeys.cpp platform/win32/Win32Tray.cpp
  platform/win32/Win32HotKeys.cpp
  # the browser view: the WebBrowser control on a site of our own, the page's script object
  platform/win32/api/External.cpp platform/win32/api/WebBrowser.cpp
  # the window backend: windows, the message loop, message boxes, menus and the desktop
  platform/win32/api/Window.cpp platform/win32/Win32Window.cpp platform/win32/Win32Backend.cpp
  platform/win32/Win32Browser.cpp
)
add_library(mrvq_portable STATIC ${MRVQ_PORTABLE_SOURCES} ${MRVQ_WIN32_SOURCES})
target_include_directories(mrvq_portable PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(mrvq_portable PUBLIC pugixml::pugixml Threads::Threads mrvq_cairo gdiplus
                                    psapi wininet
                                    PRIVATE CURL::libcurl mrvq_minizip)
# The shell's libraries: known folders and links (shell32, ole32, uuid), the registry
# (advapi32), message boxes (user32).
target_link_libraries(mrvq_portable PUBLIC shell32 ole32 uuid advapi32 user32)
# The browser view: the control and the script object's automation (ole32, oleaut32, uuid).
target_link_libraries(mrvq_portable PUBLIC oleaut32)
# The window backend's libraries: tooltips (comctl32), the network's state (sensapi).
target_link_libraries(mrvq_portable PUBLIC comctl32 sensapi)

# Resources: the same lists as on Linux, as .rc files (cmake/WindowsResources.cmake).
enable_language(RC)
include(cmake/WindowsResources.cmake)

# The reference customer-service library, as the DLL the game window loads from its folder.
add_library(Lumichat_yx SHARED plugins/lumichat/Lumichat.cpp platform/win32/Cp936.cpp
            platform/win32/api/CodePage.cpp)
target_include_directories(Lumichat_yx PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(Lumichat_yx PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                      VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(Lumichat_yx PRIVATE CURL::libcurl Threads::Threads)

# The unit tests whose code under test is all in mrvq_portable, run under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR, cmake/wine-run.sh).
enable_testing()
include(GoogleTest)
include(cmake/TestPrograms.cmake)
add_executable(mrvq_win_unit_tests
  tests/unit/Cp936Test.cpp tests/unit/GameCaptionTest.cpp tests/unit/JSDispatchTest.cpp
  tests/unit/ScriptTextTest.cpp tests/unit/ServiceLibraryTest.cpp tests/unit/StartupTest.cpp
  # files, the settings store, the zip layer
  tests/unit/IniStoreTest.cpp tests/unit/ZipExtractTest.cpp tests/unit/ZipHostileTest.cpp
  tests/unit/ZipItemRulesTest.cpp tests/unit/ZipReaderTest.cpp tests/unit/InstallFilesTest.cpp
  tests/unit/FileSystemTest.cpp tests/unit/UnistManifestTest.cpp
  # drawing
  tests/unit/SkinDrawTest.cpp tests/unit/SkinResourcesTest.cpp tests/unit/SkinTextTest.cpp
  tests/unit/SkinFontAliasesTest.cpp
  tests/unit/MessageLoopTest.cpp tests/unit/WindowTest.cpp
  # start-up, settings and processes
  tests/unit/AutoStartTest.cpp tests/unit/CIniSettingsTest.cpp tests/unit/ProcessUtilsTest.cpp
  tests/unit/ShortcutNotationTest.cpp tests/unit/DesktopEntryTest.cpp
  tests/unit/PlatformServicesTest.cpp tests/unit/CacheClearingTest.cpp
  # installing and uninstalling, the plug-in package
  tests/unit/InstallPlanTest.cpp tests/unit/InstallTest.cpp tests/unit/UnistUninstallTest.cpp
  tests/unit/PluginPackageTest.cpp
  # the windows: dialogs, launcher, pop-ups, the game window and its service
  tests/unit/AccessDialogTest.cpp tests/unit/BossKeyDialogTest.cpp
  tests/unit/SettingsDialogTest.cpp tests/unit/LauncherButtonsTest.cpp
  tests/unit/LauncherStartTest.cpp tests/unit/LauncherTrayTest.cpp tests/unit/PayButtonTest.cpp
  tests/unit/VipButtonTest.cpp tests/unit/ChatPanelTest.cpp tests/unit/GamePanelsTest.cpp
  tests/unit/GameServiceTest.cpp tests/unit/GameWindowTest.cpp tests/unit/WebHostTest.cpp
  tests/unit/WindowOwnershipTest.cpp
  # HTTP and the heartbeat, against a server on the loopback interface
  tests/unit/HeartbeatTest.cpp tests/unit/HttpClientTest.cpp tests/support/win32/LoopbackSocket.cpp
  # tests of the Win32 forms only, and what the tests stage on Windows
  tests/unit/win32/WideTest.cpp tests/unit/win32/FolderLockTest.cpp
  tests/unit/win32/ShellTest.cpp tests/unit/win32/UninstallPlanTest.cpp
  tests/unit/win32/CacheClearingWin32Test.cpp tests/unit/win32/ProcessTest.cpp
  tests/unit/win32/FolderLinksTest.cpp tests/unit/win32/LumichatDllTest.cpp
  tests/unit/win32/UrlCacheTest.cpp tests/unit/win32/SkinTextWin32Test.cpp
  tests/support/win32/WinTestSupport.cpp
  # the tray and the hot keys
  tests/unit/win32/TrayTest.cpp tests/unit/win32/HotKeysTest.cpp
  tests/support/win32/NativeInput.cpp
  # the browser view
  tests/unit/win32/Win32BrowserTest.cpp tests/support/win32/PageHost.cpp
  # the window backend
  tests/unit/win32/Win32BackendTest.cpp)
# The resources the Linux tests link, through the module's own resources here.
mrvq_add_win_resources(mrvq_win_unit_tests LISTS
  ${CMAKE_SOURCE_DIR}/tests/unit/fixtures/resources.txt ${CMAKE_SOURCE_DIR}/res/resources.txt)
target_link_libraries(mrvq_win_unit_tests PRIVATE mrvq_portable GTest::gtest GTest::gmock
                                                  GTest::gtest_main mrvq_minizip ws2_32)
mrvq_test_program(mrvq_win_unit_tests)
# A small console program that writes its arguments back, which the detached-start test starts.
add_executable(mrvq_win_echo_args tests/unit/win32/echo_args.cpp)
target_link_libraries(mrvq_win_echo_args PRIVATE mrvq_portable)
target_link_options(mrvq_win_echo_args PRIVATE -municode)
target_compile_definitions(mrvq_win_unit_tests PRIVATE
  MRVQ_WIN_ECHO_ARGS="$<TARGET_FILE_NAME:mrvq_win_echo_args>"
  MRVQ_LUMICHAT="$<TARGET_FILE_NAME:Lumichat_yx>")
add_dependencies(mrvq_win_unit_tests mrvq_win_echo_args Lumichat_yx)
# Stand-ins for the customer-service library, one per set of exports. The tests find them (and
# the two programs above) by file name in the build folder, their working folder: the build's
# own paths are Linux paths, which a Windows program does not read as they are.
foreach(variant IN ITEMS full no_init no_setacc_ongetlok no_setlnk)
  add_library(mrvq_fake_lumichat_${variant} MODULE tests/unit/fakes/FakeLumichat.cpp)
  target_include_directories(mrvq_fake_lumichat_${variant} PRIVATE ${CMAKE_SOURCE_DIR})
  if(variant STREQUAL "no_init")
    target_compile_definitions(mrvq_fake_lumichat_${variant} PRIVATE FAKE_NO_INIT)
  elseif(variant STREQUAL "no_setacc_ongetlok")
    target_compile_definitions(mrvq_fake_lumichat_${variant} PRIVATE FAKE_NO_SETACC
                                                                      FAKE_NO_ONGETLOK)
  elseif(variant STREQUAL "no_setlnk")
    target_compile_definitions(mrvq_fake_lumichat_${variant} PRIVATE FAKE_NO_SETLNK)
  endif()
  string(TOUPPER ${variant} upper)
  target_compile_definitions(mrvq_win_unit_tests PRIVATE
    MRVQ_FAKE_LUMICHAT_${upper}="$<TARGET_FILE_NAME:mrvq_fake_lumichat_${variant}>")
  add_dependencies(mrvq_win_unit_tests mrvq_fake_lumichat_${variant})
endforeach()
# In eight shards, not a Wine process a test: Wine's start-up outweighs most tests. Building
# needs no Wine.
mrvq_add_test_shards(mrvq_win_unit_tests 8)

# The tray and the hot keys end to end, on a display with a notification area of its own
# (tests/windows/test_tray.sh): a program that shows an icon and reports what reaches it.
add_executable(mrvq_win_tray_probe tests/windows/tray_probe.cpp)
target_link_libraries(mrvq_win_tray_probe PRIVATE mrvq_portable)
add_test(NAME WindowsTrayTest
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/test_tray.sh ${CMAKE_BINARY_DIR})
set_tests_properties(WindowsTrayTest PROPERTIES LABELS e2e TIMEOUT 300 COST 900)

# The uninstaller, with its questions in MessageBoxW: the same program as on Linux
# (tools/unists/main.cpp) over tools/unists/SystemWin32.cpp.
mrvq_program_rc(unists_rc unists.exe "Aurvane uninstaller")
add_executable(unists tools/unists/main.cpp tools/unists/SystemWin32.cpp)
target_link_libraries(unists PRIVATE mrvq_portable)
mrvq_add_win_resources(unists RC ${unists_rc} DEPENDS mrvq_program_ico)
# A program with no console of its own: it asks through message boxes.
target_link_options(unists PRIVATE -mwindows)

# The plug-in package, as the Linux build makes it (plugins/lumichat/CMakeLists.txt): the
# customer-service library at the root of a zip archive with a fixed time stamp. The DLL links
# curl and the C++ runtime statically and imports only system DLLs, so it is the one file.
set(stage ${CMAKE_BINARY_DIR}/plugin/package)
set(MRVQ_WIN_PLUGIN_PACKAGE ${CMAKE_BINARY_DIR}/plugin/PluginPackage.zip)
add_custom_command(
  OUTPUT ${MRVQ_WIN_PLUGIN_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${MRVQ_WIN_PLUGIN_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Lumichat_yx> ${stage}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
          ${CMAKE_COMMAND} -E tar cf ${MRVQ_WIN_PLUGIN_PACKAGE} --format=zip
          "--mtime=2026-01-01 00:00:00 UTC" $<TARGET_FILE_NAME:Lumichat_yx>
  DEPENDS Lumichat_yx
  COMMENT "Packing the plug-in package"
  VERBATIM)
add_custom_target(mrvq_win_plugin_package DEPENDS ${MRVQ_WIN_PLUGIN_PACKAGE})

# The product: its icon, version information and manifest, the skin and the PNG icon (res/),
# the uninstaller (UNISTS 136) and the plug-in package (PLUGIN 159). The web-process extension
# belongs to the GTK backend and has no Windows form. app/win32/main.cpp is its entry; the
# Win32 window backend opens where the launcher comes up.
mrvq_program_rc(product_rc mrxolbendifavq.exe "Aurvane")
add_executable(mrxolbendifavq app/win32/main.cpp)
target_link_libraries(mrxolbendifavq PRIVATE mrvq_portable)
mrvq_add_win_resources(mrxolbendifavq LISTS ${CMAKE_SOURCE_DIR}/res/resources.txt
                       ${CMAKE_SOURCE_DIR}/cmake/windows/product-resources.txt
                       RC ${product_rc} DEPENDS mrvq_program_ico unists mrvq_win_plugin_package)
# A windowed program, as the design's: no console comes up when it is started from the shell.
target_link_options(mrxolbendifavq PRIVATE -mwindows)

# The skin sample (tools/skinshot), drawn by both builds and compared by scripts/skin-pixels.sh.
add_executable(skinshot tools/skinshot/main.cpp)
target_link_libraries(skinshot PRIVATE mrvq_portable)

# Survey (not built by default): every source of the platform layer, the system, the unit tests
# and the programs, each compiled on its own, to see what still fails for Windows:
#   ninja -C <folder> -k 0 mrvq_win_survey 2>&1 | grep '^FAILED'
file(GLOB_RECURSE survey CONFIGURE_DEPENDS platform/*.cpp app/*.cpp install/*.cpp package/*.cpp
  web/*.cpp net/*.cpp ui/*.cpp tests/unit/*.cpp tools/unists/*.cpp plugins/lumichat/*.cpp)
list(FILTER survey EXCLUDE REGEX "/platform/gtk/|/tools/unists/SystemGtk\\.cpp$")
# The Linux forms of what has a Windows form of its own.
list(FILTER survey EXCLUDE REGEX
     "/(platform/Posix|platform/Cp936|platform/SharedLibrary|ui/launcher/CacheClearingPosix|ui/skin/SkinText)\\.cpp$")
add_library(mrvq_win_survey OBJECT EXCLUDE_FROM_ALL ${survey})
# The tests' own programs, by name as in mrvq_win_unit_tests.
get_target_property(test_definitions mrvq_win_unit_tests COMPILE_DEFINITIONS)
target_compile_definitions(mrvq_win_survey PRIVATE ${test_definitions})
target_include_directories(mrvq_win_survey PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(mrvq_win_survey PRIVATE pugixml::pugixml CURL::libcurl mrvq_minizip mrvq_cairo
                                              GTest::gtest GTest::gmock)

# The end-to-end test of installing and uninstalling under Wine (tests/windows/test_install.sh):
# the product and its uninstaller as built, and shortcuts read and made through the shell's own
# interfaces. It makes a Wine prefix of its own, so it runs apart from the unit tests' prefix.
add_executable(mrvq_win_links tests/windows/links.cpp)
target_link_libraries(mrvq_win_links PRIVATE ole32 uuid shell32)
target_link_options(mrvq_win_links PRIVATE -municode)
add_test(NAME WindowsInstallTest
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/test_install.sh ${CMAKE_BINARY_DIR})
# Started first in a parallel run: it takes longer than any unit test.
set_tests_properties(WindowsInstallTest PROPERTIES LABELS e2e TIMEOUT 300 COST 1000)

# The window backend's tests make windows: they run on a private display (Xvfb and openbox),
# which the shards above do not have, and skip there.
add_test(NAME Win32BackendDisplayTest
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/with_display.sh ${CMAKE_BINARY_DIR}
                 $<TARGET_FILE:mrvq_win_unit_tests> --gtest_filter=Win32BackendTest.*)
set_tests_properties(Win32BackendDisplayTest PROPERTIES LABELS unit TIMEOUT 120)
# The launcher on screen under Wine, Xvfb and openbox (tests/windows/test_launcher.sh), in a
# Wine prefix of its own.
add_test(NAME WindowsLauncherTest
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/test_launcher.sh ${CMAKE_BINARY_DIR})
set_tests_properties(WindowsLauncherTest PROPERTIES LABELS e2e TIMEOUT 300 COST 900)
