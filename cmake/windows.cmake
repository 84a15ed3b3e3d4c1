# The Windows build (make windows): mingw-w64 with Qt and GoogleTest for Windows from the cache
# (scripts/build-windows-qt.sh, scripts/build-windows-googletest.sh), its programs run under
# wine where the build or the tests run them. Included from the top CMakeLists.txt on Windows.

# localtime_r, as on Linux (mingw-w64 declares it only for POSIX thread-safe functions).
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# What the built programs need beside them at run time: Qt's DLLs, and the compiler's run-time
# DLLs, which Qt's DLLs and ours link.
set(VELLAMOR_MINGW_RUNTIME)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(file "${file}" REALPATH)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${dll} of the cross compiler not found")
  endif()
  list(APPEND VELLAMOR_MINGW_RUNTIME ${file})
endforeach()

# The window's face (widgets/application.cpp), beside the built programs as beside the installed
# one, so that the tests' windows draw what a user's does.
set(VELLAMOR_TAHOMA_FILES /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf)
file(COPY ${VELLAMOR_TAHOMA_FILES} DESTINATION ${CMAKE_BINARY_DIR}/bin/fonts)

# Programs that the build and ctest run (the icon writer, the tests, GoogleTest's listing of
# cases) start through wine-run.sh: wine with a prefix of the build folder's own and the folders
# of Qt's and the compiler's DLLs on its search path, so that no DLL needs copying into the build.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VELLAMOR_WINE wine REQUIRED)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(qt_prefix "${qt_core_dll}/../.." REALPATH)
  set(dll_dirs ${qt_prefix}/bin)
  foreach(file ${VELLAMOR_MINGW_RUNTIME})
    get_filename_component(dir "${file}" DIRECTORY)
    list(APPEND dll_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dll_dirs)
  set(wine_path)
  foreach(dir ${dll_dirs})
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND wine_path "${dir}")
  endforeach()
  list(JOIN wine_path ";" wine_path)
  string(REPLACE "/" "\\" qt_plugins "Z:${qt_prefix}/plugins")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()
