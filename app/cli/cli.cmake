# The program's command line, handled before any Qt object exists. Included by
# app/CMakeLists.txt.
#   command_line  static library: the arguments, --help/--version, the display check, the
#                 command-line run, undo and rebuild of the indexes, standard output buffered
#                 (no Qt)
#   cli_tests     the built program started as a child process, without a display
add_library(command_line STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_command.cpp
  $<IF:$<BOOL:${WIN32}>,${CMAKE_CURRENT_LIST_DIR}/output_sink_windows.cpp,${CMAKE_CURRENT_LIST_DIR}/output_sink_posix.cpp>
  ${CMAKE_CURRENT_LIST_DIR}/program_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/undo_command.cpp)
target_include_directories(command_line PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(command_line PRIVATE VELLAMOR_VERSION="${PROJECT_VERSION}")
find_package(Threads REQUIRED)
# The console's writer is a thread (program_output.h); on Windows a console takes UTF-16.
target_link_libraries(command_line PUBLIC table_opener path_run
  PRIVATE Threads::Threads $<$<BOOL:${WIN32}>:code_pages>)

if(BUILD_TESTING)
  vellamor_test(cli_tests
    SOURCES
      $<IF:$<BOOL:${WIN32}>,${CMAKE_CURRENT_LIST_DIR}/tests/program_process_windows.cpp,${CMAKE_CURRENT_LIST_DIR}/tests/program_process.cpp>
      # Kills with SIGKILL: Linux's.
      $<$<NOT:$<BOOL:${WIN32}>>:${CMAKE_CURRENT_LIST_DIR}/tests/cli_kill_test.cpp>
      ${CMAKE_CURRENT_LIST_DIR}/tests/cli_index_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/cli_start_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/cli_undo_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/cli_run_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/program_output_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../run/tests/run_fixture.cpp
    LIBRARIES command_line path_run table_opener dbf_test_support GTest::gtest_main
    TIMEOUT 80)  # a run waiting for another program's lock: 7.5 s under wine
  target_include_directories(cli_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/tests ${CMAKE_CURRENT_LIST_DIR}/../run/tests)
  target_compile_definitions(cli_tests PRIVATE VELLAMOR_VERSION="${PROJECT_VERSION}")
  if(WIN32)
    target_link_libraries(cli_tests PRIVATE advapi32)  # the rights of the log's places
  endif()
  # The tests start the program beside them (on Windows the command-line program vellamor.com).
  add_dependencies(cli_tests vellamor)
  if(WIN32)
    add_dependencies(cli_tests vellamor_console)
  endif()
endif()
