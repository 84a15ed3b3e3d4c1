# Reliability checks of the engine, included by the top level after the layers.
#   reliability_fuzz          scripts/fuzz.sh for 30 s (the three fuzz targets, 4 workers): fails on a
#                             crash, hang or sanitizer report
#   reliability_engine_tests  concurrent appends; a table file changed, replaced or deleted under
#                             an open handle
set(reliability_fuzz_seconds 30)
set(reliability_fuzz_workers 4)  # a share of the machine beside the other tests
add_test(NAME reliability_fuzz
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/fuzz.sh ${reliability_fuzz_seconds}
          ${CMAKE_BINARY_DIR}/fuzz)
# The first run also builds the targets with clang; the fuzzers themselves stop after 30 s.
set_tests_properties(reliability_fuzz PROPERTIES TIMEOUT 900 LABELS "engine;reliability"
  PROCESSORS ${reliability_fuzz_workers}
  ENVIRONMENT FUZZ_WORKERS=${reliability_fuzz_workers})

vellamor_test(reliability_engine_tests LABELS reliability
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/reliability_append_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/reliability_file_change_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/reliability_identity_test.cpp
  LIBRARIES ace32 dbf_test_support GTest::gtest_main)
