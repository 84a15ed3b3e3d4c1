# The engine's rewrite benchmark: the per-record path of the rewrite run through the C API,
# beside the same system calls in a bare loop. Run by hand: bin/engine_rewrite_bench [records].
add_executable(engine_rewrite_bench ${CMAKE_CURRENT_LIST_DIR}/engine_rewrite_bench.cpp)
target_link_libraries(engine_rewrite_bench PRIVATE ace32 dbf_test_support)

# Opening a 10,000,000-record table and reading records by number at random.
add_executable(engine_open_bench ${CMAKE_CURRENT_LIST_DIR}/engine_open_bench.cpp)
target_link_libraries(engine_open_bench PRIVATE ace32 dbf_test_support)
