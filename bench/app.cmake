# window_open_bench: "Prüfung" in the real window (offscreen) on a table of 10,000 and one of
# 10,000,000 records, showing the first page, then Ctrl+End to the last record; times and peak
# memory per size (run by hand: bin/window_open_bench [directory for the tables]).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(window_open_bench ${CMAKE_CURRENT_LIST_DIR}/app_window_open_bench.cpp)
target_link_libraries(window_open_bench PRIVATE window_bench unit1 main_icon demo_table ace32 Qt6::Test)
