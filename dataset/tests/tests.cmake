# Data-set tests. Included from dataset/CMakeLists.txt.
# The tables of the data-set tests and the window's settings for them, also for the grid's tests.
add_library(dataset_test_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/table_fixture.cpp)
target_include_directories(dataset_test_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(dataset_test_fixture PUBLIC dataset dbf_test_support)

vellamor_test(dataset_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ansi_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/batch_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dataset_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/disabled_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state_machine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/eof_flag_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locking_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/field_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/indexes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/random_access_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fixtures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/post_failure_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/step_cost_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_record_test.cpp
  LIBRARIES dataset_test_fixture GTest::gtest)
target_compile_definitions(dataset_tests PRIVATE DATASET_FIXTURES_DIR="${VELLAMOR_FIXTURES_DIR}")
