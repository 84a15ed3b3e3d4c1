# The rewrite run behind "Starten" and its tests. Included by app/CMakeLists.txt.
#   path_rewrite      static library with the run, for the program and the tests
#   run_replace_test  the replacement rule
#   run_table_test    the run over fixture tables through the data set, checked by an
#                     independent reader
#   run_window_test   the run through the real window, with the grid and the boxes
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets Test)

add_library(path_rewrite STATIC ${CMAKE_CURRENT_LIST_DIR}/path_rewrite.cpp)
target_include_directories(path_rewrite PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(path_rewrite PUBLIC dataset Qt6::Gui)

add_executable(run_replace_test ${CMAKE_CURRENT_LIST_DIR}/tests/run_replace_test.cpp)
target_link_libraries(run_replace_test PRIVATE path_rewrite GTest::gtest_main)
gtest_discover_tests(run_replace_test NO_PRETTY_VALUES)

add_executable(run_table_test
  ${CMAKE_CURRENT_LIST_DIR}/tests/run_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp)
target_include_directories(run_table_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(run_table_test PRIVATE unit1 dbf_test_support ace32 qt_test_main)
gtest_discover_tests(run_table_test NO_PRETTY_VALUES PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

add_executable(run_window_test
  ${CMAKE_CURRENT_LIST_DIR}/tests/run_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp)
target_include_directories(run_window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(run_window_test PRIVATE
  unit1 dbf_test_support ace32 application_test_main modal_answerer Qt6::Test GTest::gmock GTest::gtest)
gtest_discover_tests(run_window_test NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_MODE PRE_TEST)
