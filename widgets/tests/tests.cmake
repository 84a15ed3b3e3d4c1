# Widget tests (offscreen, QTest input) and the test mains and helpers that the program's GUI
# tests share. Included from widgets/CMakeLists.txt.
set(widgets_test_dir ${CMAKE_CURRENT_LIST_DIR})

# gtest main for the GUI tests: a plain QApplication on the offscreen platform.
add_library(qt_test_main STATIC ${widgets_test_dir}/qt_test_main.cpp)
target_link_libraries(qt_test_main PUBLIC Qt6::Widgets Qt6::Test GTest::gtest)

# gtest main for the GUI tests that need the program's TApplication (its event guard and error
# box) rather than the plain QApplication of qt_test_main.
add_library(application_test_main STATIC ${widgets_test_dir}/application_test_main.cpp)
target_link_libraries(application_test_main PUBLIC widgets_core GTest::gtest)

# Answers the modal windows that GUI tests open (modal_answerer.h).
add_library(modal_answerer STATIC ${widgets_test_dir}/modal_answerer.cpp)
target_include_directories(modal_answerer PUBLIC ${widgets_test_dir})
target_link_libraries(modal_answerer PUBLIC Qt6::Widgets Qt6::Test GTest::gtest)

# On Windows the directory dialog's listing (the drives, the tree from the drive down); the
# rest of the toolkit is the same code on both systems, tested on Linux, and the window tests
# (app/tests) drive it on Windows too.
if(WIN32)
  vellamor_test(widgets_dialog_tests GUI
    SOURCES ${widgets_test_dir}/dialog_listing_test.cpp
    LIBRARIES widgets_dialog qt_test_main Qt6::Test GTest::gtest)
  return()
endif()

file(GLOB core_test_sources CONFIGURE_DEPENDS ${widgets_test_dir}/core_*.cpp)
vellamor_test(widgets_core_tests GUI
  SOURCES ${core_test_sources}
  LIBRARIES widgets_core application_test_main modal_answerer Qt6::Test)

file(GLOB dialog_test_sources CONFIGURE_DEPENDS ${widgets_test_dir}/dialog_*.cpp)
vellamor_test(widgets_dialog_tests GUI
  SOURCES ${dialog_test_sources}
  LIBRARIES widgets_dialog qt_test_main modal_answerer dbf_test_support Qt6::Test GTest::gtest)

# Grid tests on tables made by the engine's test support, checked with the independent reader.
# grid_guarded_* run under the program's TApplication, whose guard turns an exception escaping
# an event handler into the error box; the others under qt_test_main's plain QApplication.
add_library(grid_test_fixture STATIC ${widgets_test_dir}/grid_fixture.cpp)
target_link_libraries(grid_test_fixture PUBLIC
  widgets_grid dataset_test_fixture Qt6::Test GTest::gtest)
file(GLOB grid_test_sources CONFIGURE_DEPENDS ${widgets_test_dir}/grid_*.cpp)
file(GLOB grid_guarded_sources CONFIGURE_DEPENDS ${widgets_test_dir}/grid_guarded_*.cpp)
list(REMOVE_ITEM grid_test_sources ${grid_guarded_sources} ${widgets_test_dir}/grid_fixture.cpp)

vellamor_test(widgets_grid_tests GUI
  SOURCES ${grid_test_sources}
  LIBRARIES grid_test_fixture modal_answerer qt_test_main)

vellamor_test(widgets_grid_guarded_tests GUI
  SOURCES ${grid_guarded_sources}
  LIBRARIES grid_test_fixture modal_answerer application_test_main)
