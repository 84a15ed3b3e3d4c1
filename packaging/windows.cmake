# The Windows folder and its zip: `cmake --install <build> --prefix <build>/dist` (make windows)
# puts everything the program needs to run from a copied folder into one directory:
#   vellamor.exe                     the window (GUI subsystem)
#   vellamor.com                     the command line (console subsystem; cmd and PowerShell take
#                                    it for "vellamor" before the .exe)
#   ace32.dll                        the engine (exports ace.h only)
#   Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, platforms/qwindows.dll, styles/qwindowsvistastyle.dll
#   translations/qtbase_de.qm        Qt's own texts in German
#   fonts/tahoma.ttf, tahomabd.ttf   the window's face where Windows has no Tahoma, with its
#                                    licence (LGPL-2.1.txt, copyright.txt)
#   qt.conf                          tells Qt that its plugins and translations lie in this folder
#   libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll   the compiler's run time
#   LICENSE.txt                      the licence (MIT)
# and `cpack -G ZIP` zips that folder as vellamor-<version>-windows-x64.zip (make windows), the
# one download: unpacked anywhere, it runs (doc/windows.md). Included from
# packaging/CMakeLists.txt on Windows.
install(TARGETS vellamor vellamor_console ace32_production RUNTIME DESTINATION .)
install(FILES
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    ${VELLAMOR_MINGW_RUNTIME}
  DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_prefix "${qt_core_dll}/../.." REALPATH)
install(FILES ${qt_prefix}/translations/qtbase_de.qm DESTINATION translations)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qt.conf DESTINATION .)
# The window's face where the system has no Tahoma (application.cpp): Debian's metric-compatible
# one from fonts-wine, with its licence (LGPL 2.1 or later) and the package's copyright file.
install(FILES ${VELLAMOR_TAHOMA_FILES} DESTINATION fonts)
install(FILES /usr/share/common-licenses/LGPL-2.1 DESTINATION fonts RENAME LGPL-2.1.txt)
install(FILES /usr/share/doc/fonts-wine/copyright DESTINATION fonts RENAME copyright.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# The DLLs copied in without their symbol tables (Debian's run-time DLLs and Qt's carry them):
# under half the size, the same code.
install(CODE "
  file(GLOB dlls \"\${CMAKE_INSTALL_PREFIX}/*.dll\" \"\${CMAKE_INSTALL_PREFIX}/*/*.dll\")
  execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \${dlls} COMMAND_ERROR_IS_FATAL ANY)")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vellamor)
set(CPACK_PACKAGE_VENDOR vellamor)
set(CPACK_PACKAGE_FILE_NAME vellamor-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BUILD_TESTING)
  # Checks of what Windows users get, run natively beside the tests under wine (labels
  # "windows"): the engine's exports, the window from a copy of the installed folder under wine on
  # a virtual X server, and the locks against native Linux programs on one table.
  add_test(NAME windows.exports
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-windows-exports.sh
            $<TARGET_FILE:ace32_production> ${PROJECT_SOURCE_DIR}/engine/ace.h)
  add_test(NAME windows.window
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-window-test.sh ${PROJECT_BINARY_DIR})
  add_test(NAME windows.lock_interplay
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/windows-lock-interplay.py
            ${PROJECT_BINARY_DIR})
  set_tests_properties(windows.exports windows.window windows.lock_interplay PROPERTIES
    LABELS windows TIMEOUT 60)
  # The first run makes the window's wine prefix.
  set_tests_properties(windows.window PROPERTIES TIMEOUT 120)
endif()
