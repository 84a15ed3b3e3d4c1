# The program's GUI tests (offscreen, QTest, under the program's TApplication); the run's
# tests are registered by run/run.cmake. Included from app/CMakeLists.txt.
set(app_test_dir ${CMAKE_CURRENT_LIST_DIR})

vellamor_test(app_tests GUI TEST_PREFIX "app."
  SOURCES
    ${app_test_dir}/window_test.cpp
    ${app_test_dir}/check_test.cpp
    ${app_test_dir}/browse_test.cpp
    ${app_test_dir}/starten_button_test.cpp
    # The loader's own report of the engine it binds: Linux's.
    $<$<NOT:$<BOOL:${WIN32}>>:${app_test_dir}/start_test.cpp>
    ${app_test_dir}/resources_test.cpp
  LIBRARIES
    window_parts main_icon demo_table dbf_test_support application_test_main modal_answerer Qt6::Test
    GTest::gtest)
target_compile_definitions(app_tests PRIVATE MAIN_ICON_FILE="${main_icon_file}")
# The start-up tests copy the program; it has to be built with them.
add_dependencies(app_tests vellamor)

# Paths in any characters through the whole program: the window in-process and the command line
# as a child process, on a table in a directory named in Polish, Greek and Japanese letters.
vellamor_test(path_characters_test GUI
  SOURCES
    ${app_test_dir}/path_characters_test.cpp
    $<IF:$<BOOL:${WIN32}>,${app_test_dir}/../cli/tests/program_process_windows.cpp,${app_test_dir}/../cli/tests/program_process.cpp>
    ${app_test_dir}/../run/tests/run_fixture.cpp
  LIBRARIES
    window_parts dbf_test_support application_test_main modal_answerer Qt6::Test GTest::gtest)
target_include_directories(path_characters_test PRIVATE
  ${app_test_dir}/../cli/tests ${app_test_dir}/../run/tests)
add_dependencies(path_characters_test vellamor)
