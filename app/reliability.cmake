# Reliability tests of the program, included by the top level after the layers:
#   reliability_app_tests  the window and the run under injected faults, killed runs, other
#                          programs on the same table and bad input, checked by the independent
#                          reader. The binary is also the other programs (reliability_child.cpp).
set(reliability_dir ${CMAKE_CURRENT_LIST_DIR}/tests)
vellamor_test(reliability_app_tests GUI LABELS reliability
  SOURCES
    ${reliability_dir}/reliability_main.cpp
    ${reliability_dir}/reliability_support.cpp
    ${reliability_dir}/reliability_child.cpp
    ${reliability_dir}/reliability_crash_test.cpp
    ${reliability_dir}/reliability_fault_test.cpp
    ${reliability_dir}/reliability_other_programs_test.cpp
    ${reliability_dir}/reliability_bad_input_test.cpp
    ${reliability_dir}/reliability_one_run_test.cpp
    ${reliability_dir}/reliability_replaced_table_test.cpp
  LIBRARIES window_parts dbf_test_support modal_answerer Qt6::Test GTest::gtest
  # The killed runs: 45 s on two cores.
  CASE_TIMEOUTS ReliabilityCrash.KilledRunsLeaveOldOrNewPathsAndANewRunCompletesThem 450)
target_include_directories(reliability_app_tests PRIVATE ${reliability_dir})
