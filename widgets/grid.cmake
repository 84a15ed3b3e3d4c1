# widgets_grid: TDBGrid, the data grid over a data source, with its model, cell editor and
# indicator column.
add_library(widgets_grid STATIC
  ${CMAKE_CURRENT_LIST_DIR}/db_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_delegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_indicator.cpp
)
set_target_properties(widgets_grid PROPERTIES AUTOMOC ON)
target_include_directories(widgets_grid PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(widgets_grid PUBLIC Qt6::Widgets dataset widgets_core)

# GUI tests on tables made by the engine's test support, checked with the independent reader.
# grid_guarded_* run under the program's TApplication, whose guard turns an exception escaping
# an event handler into the error box; the others under qt_test_main's plain QApplication.
file(GLOB grid_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/grid_*.cpp)
file(GLOB grid_guarded_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/grid_guarded_*.cpp)
list(REMOVE_ITEM grid_test_sources ${grid_guarded_sources})
include(GoogleTest)
add_library(grid_test_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/grid_fixture.cpp)
target_link_libraries(grid_test_fixture PUBLIC
  widgets_grid dataset_test_fixture Qt6::Test GTest::gtest)
list(REMOVE_ITEM grid_test_sources ${CMAKE_CURRENT_LIST_DIR}/tests/grid_fixture.cpp)

add_executable(widgets_grid_tests ${grid_test_sources})
target_link_libraries(widgets_grid_tests PRIVATE grid_test_fixture modal_answerer qt_test_main)
gtest_discover_tests(widgets_grid_tests NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_MODE PRE_TEST)

add_executable(widgets_grid_guarded_tests ${grid_guarded_sources})
target_link_libraries(widgets_grid_guarded_tests PRIVATE grid_test_fixture application_test_main)
gtest_discover_tests(widgets_grid_guarded_tests NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_MODE PRE_TEST)
