# run_rewrite_bench: the rewrite run behind "Starten" through the real window (offscreen, grid
# bound) over 1,000,000 records, beside the bare lock/pread/pwrite/unlock loop on the same table;
# both times, the ratio and the peak memory (run by hand: bin/run_rewrite_bench [records]).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(run_bench ${CMAKE_CURRENT_LIST_DIR}/run_rewrite_bench.cpp)
set_target_properties(run_bench PROPERTIES OUTPUT_NAME run_rewrite_bench)
target_link_libraries(run_bench PRIVATE window_bench unit1 demo_table dbf_test_support ace32 Qt6::Test)
