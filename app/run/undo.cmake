# The undo of a run from its log, without Qt. Included by app/CMakeLists.txt.
#   run_undo             static library: the log reader and the undo's rules
#   run_log_reader_test  the log's format as the reader takes and refuses it
add_library(run_undo STATIC
  ${CMAKE_CURRENT_LIST_DIR}/run_log_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/undo.cpp)
target_include_directories(run_undo PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(run_undo PUBLIC dataset PRIVATE run_log_system)

if(BUILD_TESTING)
  vellamor_test(run_log_reader_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/run_log_reader_test.cpp
    LIBRARIES run_undo GTest::gtest_main)
endif()
