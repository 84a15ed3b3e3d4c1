# grid_open_bench: opening and showing a table of 10,000 and one of 10,000,000 records in a
# bound TDBGrid; times and peak memory (run by hand: bin/grid_open_bench [directory]).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(grid_open_bench ${CMAKE_CURRENT_LIST_DIR}/grid_open_bench.cpp)
target_link_libraries(grid_open_bench PRIVATE widgets_grid Qt6::Test)
