// The engine tests' main: runs the tests, or, started as "--helper ...", plays the second
// program of a lock test (helper_process.h).
#include <gtest/gtest.h>

#include <cstring>

#include "helper_process.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--helper") == 0) return RunHelperCommand(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
