# The program's GUI tests (offscreen, QTest, under the program's TApplication). The run
# helper's tests (run_*.cpp) are registered by run.cmake.
include(GoogleTest)
add_executable(app_tests
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/starten_button_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp)
target_link_libraries(app_tests PRIVATE
  unit1 main_icon demo_table dbf_test_support ace32 application_test_main modal_answerer
  Qt6::Test GTest::gtest)
target_compile_definitions(app_tests PRIVATE MAIN_ICON_FILE="${main_icon_file}")
# The start-up tests copy the program; it has to be built with them.
add_dependencies(app_tests vellamor)
gtest_discover_tests(app_tests NO_PRETTY_VALUES
  TEST_PREFIX "app."
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_MODE PRE_TEST)
