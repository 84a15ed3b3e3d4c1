# widgets_dialog: the directory dialog component (TJvSelectDirectory) and its classic dialog.
add_library(widgets_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/jv_select_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_directory_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_directory_dialog_listing.cpp
)
set_target_properties(widgets_dialog PROPERTIES AUTOMOC ON)
target_include_directories(widgets_dialog PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# MessageDlg and the application's title come from widgets_core; Exception from the data-set layer.
target_link_libraries(widgets_dialog PUBLIC Qt6::Widgets widgets_core dataset)

include(GoogleTest)
file(GLOB dialog_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/dialog_*.cpp)
add_executable(widgets_dialog_tests ${dialog_test_sources})
set_target_properties(widgets_dialog_tests PROPERTIES AUTOMOC ON)
target_link_libraries(widgets_dialog_tests PRIVATE widgets_dialog qt_test_main Qt6::Test GTest::gtest)
gtest_discover_tests(widgets_dialog_tests NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_MODE PRE_TEST)
