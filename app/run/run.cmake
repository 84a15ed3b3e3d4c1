# The rewrite run's rules without Qt and their tests. Included by app/CMakeLists.txt.
#   path_run          static library: replacement rule, forecast and plan, run, log, its reader
#                     and the undo (links the data set, not Qt), for the window, the command
#                     line and the benchmarks
#   run_log_reader_test  the log's format as the reader takes and refuses it, from its start
#                     and from its end; the check before a run appends to a file
#   run_replace_test  the replacement rule and the small rules of the run
#   run_walk_test     the run over fixture tables through the data set, checked by an
#                     independent reader: the rule, the walk, refusals under the lock, late changes
#   run_forecast_test the forecast: refusals before anything is written, what it lists
#   run_log_test      the run's log: its place, its lines before their records, its failures
#   run_durability_test  runs cut short at any write of the log or the table, then undone
#   run_resume_test   runs stopped anywhere, then resumed from where the table stands: no
#                     record replaced twice
#   run_index_test    the Clipper indexes through run, undo and rebuild, every key form in both
#                     orders, indexes not kept, another program holding the index lock or
#                     keeping the index open; each index judged by the tests' own NTX checker
#   run_window_test   the run through the real window, with the grid and the boxes
add_library(path_run STATIC
  ${CMAKE_CURRENT_LIST_DIR}/kept_indexes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/undo.cpp)
target_include_directories(path_run PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The next stretch's log lines are written on a thread of their own.
find_package(Threads REQUIRED)
# The log's files and the tables' identities through the engine's door to the system, linked in
# (file_system.h), and paths spelled as the engine spells them (path_names.h).
target_link_libraries(path_run PUBLIC dataset file_system PRIVATE Threads::Threads)

if(BUILD_TESTING)
  set(run_test_dir ${CMAKE_CURRENT_LIST_DIR}/tests)

  vellamor_test(run_replace_test
    SOURCES ${run_test_dir}/run_replace_test.cpp
    LIBRARIES path_run GTest::gtest_main)

  vellamor_test(run_log_reader_test
    SOURCES ${run_test_dir}/run_log_reader_test.cpp
    LIBRARIES path_run dbf_test_support GTest::gtest_main)

  # The run over fixture tables (run_table_session.h), by subject. Under wine every lock is a
  # round trip to the wine server: the long logs take 10 s there, the stretches of a large run
  # 40 s.
  foreach(subject walk forecast log)
    set(case_timeouts)
    if(subject STREQUAL "log")
      set(case_timeouts CASE_TIMEOUTS RunStretchTest.LogsEachStretchBeforeItsRecords 400)
    endif()
    vellamor_test(run_${subject}_test
      SOURCES ${run_test_dir}/run_${subject}_test.cpp ${run_test_dir}/run_fixture.cpp
      LIBRARIES path_run table_opener dbf_test_support GTest::gmock GTest::gtest_main
      TIMEOUT 100 ${case_timeouts})
    target_include_directories(run_${subject}_test PRIVATE ${run_test_dir})
  endforeach()

  vellamor_test(run_resume_test
    SOURCES ${run_test_dir}/run_resume_test.cpp ${run_test_dir}/run_fixture.cpp
    LIBRARIES
      path_run table_opener dbf_test_support file_system_faults GTest::gmock GTest::gtest_main
    TIMEOUT 120)  # three stretches of long paths, stopped and resumed: 11 s under wine
  target_include_directories(run_resume_test PRIVATE ${run_test_dir})

  # The undo that puts a cut-short run back is the command line's.
  vellamor_test(run_durability_test
    SOURCES ${run_test_dir}/run_durability_test.cpp ${run_test_dir}/run_fixture.cpp
    LIBRARIES
      path_run command_line table_opener dbf_test_support file_system_faults GTest::gmock
      GTest::gtest_main
    TIMEOUT 40)  # a table write refused at every record: 3 s under wine
  target_include_directories(run_durability_test PRIVATE ${run_test_dir})

  # Its own main: the binary is also the other program beside the run (a fork: Linux's).
  if(NOT WIN32)
    vellamor_test(run_index_test
      SOURCES ${run_test_dir}/run_index_test.cpp ${run_test_dir}/run_fixture.cpp
      LIBRARIES path_run command_line table_opener dbf_test_support GTest::gmock GTest::gtest)
    target_include_directories(run_index_test PRIVATE ${run_test_dir})
  endif()

  # The run through the real window, on Windows too (under wine, offscreen).
  vellamor_test(run_window_test GUI
    SOURCES ${run_test_dir}/run_window_test.cpp ${run_test_dir}/run_fixture.cpp
    LIBRARIES
      window_parts dbf_test_support application_test_main modal_answerer Qt6::Test GTest::gmock
      GTest::gtest)
  target_include_directories(run_window_test PRIVATE ${run_test_dir})
endif()
