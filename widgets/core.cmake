# widgets_core: application object, form, edit box, label, glow button and message boxes.
add_library(widgets_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adv_glow_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glow_button_painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
)
set_target_properties(widgets_core PROPERTIES AUTOMOC ON)
target_include_directories(widgets_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Exception and EAbort come from the data-set layer.
target_link_libraries(widgets_core PUBLIC Qt6::Widgets dataset)

# gtest main for the GUI tests that need the program's TApplication (its event guard and error
# box) rather than the plain QApplication of qt_test_main.
add_library(application_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/application_test_main.cpp)
target_link_libraries(application_test_main PUBLIC widgets_core GTest::gtest)

# Answers the modal windows that GUI tests open (modal_answerer.h).
add_library(modal_answerer STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/modal_answerer.cpp)
target_include_directories(modal_answerer PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(modal_answerer PUBLIC Qt6::Widgets Qt6::Test GTest::gtest)

include(GoogleTest)
file(GLOB core_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/core_*.cpp)
add_executable(widgets_core_tests ${core_test_sources})
set_target_properties(widgets_core_tests PROPERTIES AUTOMOC ON)
target_link_libraries(widgets_core_tests PRIVATE
  widgets_core application_test_main modal_answerer Qt6::Test)
gtest_discover_tests(widgets_core_tests NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  DISCOVERY_MODE PRE_TEST)
