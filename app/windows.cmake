# The program on Windows, from the same sources as two program files, because Windows fixes at
# link time whether a program has a console:
#   vellamor.exe  the window (GUI subsystem: no console window opens beside it)
#   vellamor.com  the command line (console subsystem: cmd and PowerShell wait for it, show its
#                 output and its exit code; they take it for "vellamor" before the .exe)
# Both carry the main icon, the manifest and the version record (resources/vellamor.rc); the
# icon is the one make_main_icon writes. Included from app/CMakeLists.txt on Windows.
set(program_resources ${CMAKE_CURRENT_SOURCE_DIR}/resources/vellamor.rc)
set_source_files_properties(${program_resources} PROPERTIES OBJECT_DEPENDS
  "${main_icon_file};${CMAKE_CURRENT_SOURCE_DIR}/resources/vellamor.manifest")

target_sources(vellamor PRIVATE ${program_resources} windows_arguments.cpp)
set_target_properties(vellamor PROPERTIES WIN32_EXECUTABLE ON)

add_executable(vellamor_console vellamor.cpp windows_arguments.cpp ${program_resources})
target_link_libraries(vellamor_console PRIVATE command_line main_window main_icon)
set_target_properties(vellamor_console PROPERTIES OUTPUT_NAME vellamor SUFFIX .com)

foreach(program vellamor vellamor_console)
  # CommandLineToArgvW; the UTF-16 conversions of utf16.h.
  target_link_libraries(${program} PRIVATE shell32 code_pages)
  # windres finds vellamor.ico in the build folder and the manifest beside the .rc.
  target_include_directories(${program} PRIVATE
    ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/resources)
endforeach()
