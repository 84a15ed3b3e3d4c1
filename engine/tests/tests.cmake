# Engine tests. Included from engine/CMakeLists.txt.
include(GoogleTest)
set(ENGINE_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(engine_tests
  ${ENGINE_TEST_DIR}/api_path_test.cpp
  ${ENGINE_TEST_DIR}/arguments_test.cpp
  ${ENGINE_TEST_DIR}/code_pages_test.cpp
  ${ENGINE_TEST_DIR}/engine_test_main.cpp
  ${ENGINE_TEST_DIR}/engine_test_util.cpp
  ${ENGINE_TEST_DIR}/fault_test.cpp
  ${ENGINE_TEST_DIR}/fixtures_test.cpp
  ${ENGINE_TEST_DIR}/header_check_test.cpp
  ${ENGINE_TEST_DIR}/helper_process.cpp
  ${ENGINE_TEST_DIR}/lock_test.cpp
  ${ENGINE_TEST_DIR}/open_test.cpp
  ${ENGINE_TEST_DIR}/record_buffer_test.cpp
  ${ENGINE_TEST_DIR}/run_lock_test.cpp)
target_link_libraries(engine_tests PRIVATE ace32 code_pages dbf_test_support GTest::gtest)
# The shared fixtures lie beside the checkout.
target_compile_definitions(engine_tests PRIVATE
  ENGINE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/../shared/fixtures/")
gtest_discover_tests(engine_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

# The C API from a plain C program (no C++ in the test itself).
add_executable(engine_c_api_test ${ENGINE_TEST_DIR}/c_api_test.c)
target_link_libraries(engine_c_api_test PRIVATE ace32)
add_test(NAME engine_c_api_test COMMAND engine_c_api_test)
