# The program's GUI tests (offscreen, QTest, under the program's TApplication) and the run's
# tests. Included from app/CMakeLists.txt.
set(app_test_dir ${CMAKE_CURRENT_LIST_DIR})

vellamor_test(app_tests GUI TEST_PREFIX "app."
  SOURCES
    ${app_test_dir}/window_test.cpp
    ${app_test_dir}/check_test.cpp
    ${app_test_dir}/browse_test.cpp
    ${app_test_dir}/starten_button_test.cpp
    ${app_test_dir}/start_test.cpp
    ${app_test_dir}/resources_test.cpp
  LIBRARIES
    unit1 main_icon demo_table dbf_test_support ace32 application_test_main modal_answerer
    Qt6::Test GTest::gtest)
target_compile_definitions(app_tests PRIVATE MAIN_ICON_FILE="${main_icon_file}")
# The start-up tests copy the program; it has to be built with them.
add_dependencies(app_tests vellamor)

# The rewrite run behind "Starten":
#   run_replace_test  the replacement rule
#   run_table_test    the run over fixture tables through the data set, checked by an
#                     independent reader
#   run_window_test   the run through the real window, with the grid and the boxes
vellamor_test(run_replace_test
  SOURCES ${app_test_dir}/run_replace_test.cpp
  LIBRARIES path_rewrite GTest::gtest_main)

vellamor_test(run_table_test GUI
  SOURCES ${app_test_dir}/run_table_test.cpp ${app_test_dir}/run_fixture.cpp
  LIBRARIES unit1 dbf_test_support ace32 qt_test_main)
target_include_directories(run_table_test PRIVATE ${app_test_dir})

vellamor_test(run_window_test GUI
  SOURCES ${app_test_dir}/run_window_test.cpp ${app_test_dir}/run_fixture.cpp
  LIBRARIES
    unit1 dbf_test_support ace32 application_test_main modal_answerer Qt6::Test GTest::gmock
    GTest::gtest)
target_include_directories(run_window_test PRIVATE ${app_test_dir})
