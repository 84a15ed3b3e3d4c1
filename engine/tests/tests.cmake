# Engine tests. Included from engine/CMakeLists.txt.
set(engine_test_dir ${CMAKE_CURRENT_LIST_DIR})

vellamor_test(engine_tests
  SOURCES
    ${engine_test_dir}/api_path_test.cpp
    ${engine_test_dir}/arguments_test.cpp
    ${engine_test_dir}/code_pages_test.cpp
    ${engine_test_dir}/engine_test_main.cpp
    ${engine_test_dir}/engine_test_util.cpp
    ${engine_test_dir}/fault_test.cpp
    ${engine_test_dir}/fixtures_test.cpp
    ${engine_test_dir}/header_check_test.cpp
    ${engine_test_dir}/helper_process.cpp
    ${engine_test_dir}/lock_test.cpp
    ${engine_test_dir}/ntx_keep_test.cpp
    ${engine_test_dir}/ntx_lock_test.cpp
    ${engine_test_dir}/ntx_other_programs_test.cpp
    ${engine_test_dir}/ntx_refusal_test.cpp
    ${engine_test_dir}/ntx_test_util.cpp
    ${engine_test_dir}/open_test.cpp
    ${engine_test_dir}/pass_read_test.cpp
    ${engine_test_dir}/path_names_test.cpp
    ${engine_test_dir}/record_buffer_test.cpp
    ${engine_test_dir}/run_lock_test.cpp
    ${engine_test_dir}/system_reason_test.cpp
  LIBRARIES ace32 code_pages path_names dbf_test_support GTest::gtest)
target_compile_definitions(engine_tests PRIVATE ENGINE_FIXTURES_DIR="${VELLAMOR_FIXTURES_DIR}/")

# The C API from a plain C program (no C++ in the test itself), against the installed build
# of the engine: what ace.h declares is what libace32 exports.
add_executable(engine_c_api_test ${engine_test_dir}/c_api_test.c)
target_link_libraries(engine_c_api_test PRIVATE ace32)
add_test(NAME engine_c_api_test COMMAND engine_c_api_test)
set_tests_properties(engine_c_api_test PROPERTIES LABELS engine TIMEOUT 30)
add_dependencies(tests_engine engine_c_api_test)
