# The rewrite run behind "Starten" (its tests are in tests/tests.cmake). Included by
# app/CMakeLists.txt.
#   path_rewrite      static library with the run, for the program and the tests
add_library(path_rewrite STATIC ${CMAKE_CURRENT_LIST_DIR}/path_rewrite.cpp)
target_include_directories(path_rewrite PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(path_rewrite PUBLIC dataset Qt6::Gui)
