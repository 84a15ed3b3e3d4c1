# The rewrite run's rules without Qt and their tests. Included by app/CMakeLists.txt.
#   path_run          static library: replacement rule, forecast, run, log (written on a thread
#                     of its own), count (links the data set, not Qt), for the window, the
#                     command line and the benchmarks
#   run_replace_test  the replacement rule and the small rules of the run
#   run_table_test    the forecast and the run over fixture tables through the data set, checked
#                     by an independent reader; the log and the index check
#   run_window_test   the run through the real window, with the grid and the boxes
# The log's calls to the system (Linux or Windows), for the writer here and the reader of the undo.
add_library(run_log_system STATIC
  ${CMAKE_CURRENT_LIST_DIR}/run_log_system.cpp
  $<$<BOOL:${WIN32}>:${CMAKE_CURRENT_LIST_DIR}/windows_text.cpp>)
target_include_directories(run_log_system PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(run_log_system PRIVATE dataset)

add_library(path_run STATIC
  ${CMAKE_CURRENT_LIST_DIR}/forecast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_rules.cpp)
target_include_directories(path_run PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The log is written on a thread of its own.
find_package(Threads REQUIRED)
target_link_libraries(path_run PUBLIC dataset PRIVATE run_log_system Threads::Threads)

if(BUILD_TESTING)
  set(run_test_dir ${CMAKE_CURRENT_LIST_DIR}/tests)

  vellamor_test(run_replace_test
    SOURCES ${run_test_dir}/run_replace_test.cpp
    LIBRARIES path_run GTest::gtest_main)

  vellamor_test(run_table_test
    SOURCES ${run_test_dir}/run_table_test.cpp ${run_test_dir}/run_fixture.cpp
    LIBRARIES path_run unit1_components dbf_test_support GTest::gmock GTest::gtest_main)
  target_include_directories(run_table_test PRIVATE ${run_test_dir})

  # The window's tests run on Linux; on Windows the window is tested as a whole program.
  if(NOT WIN32)
    vellamor_test(run_window_test GUI
      SOURCES ${run_test_dir}/run_window_test.cpp ${run_test_dir}/run_fixture.cpp
      LIBRARIES
        unit1 dbf_test_support application_test_main modal_answerer Qt6::Test GTest::gmock
        GTest::gtest)
    target_include_directories(run_window_test PRIVATE ${run_test_dir})
  endif()
endif()
