# The rewrite run behind "Starten" and its tests. Included by app/CMakeLists.txt.
#   path_rewrite   static library with the run, for the program and the tests
find_package(Qt6 REQUIRED COMPONENTS Gui)

if(TARGET dataset AND NOT TARGET path_rewrite)
  add_library(path_rewrite STATIC ${CMAKE_CURRENT_LIST_DIR}/path_rewrite.cpp)
  target_include_directories(path_rewrite PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(path_rewrite PUBLIC dataset Qt6::Gui PRIVATE code_pages)
endif()
