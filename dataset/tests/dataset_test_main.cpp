// The data-set tests' main: runs the tests, or, started as "--lock-holder <directory>", plays the
// second program of a locking test (locking_test.cpp) and is no test of its own: it edits record
// 1 of the table in that directory (which locks it), says so with the line "L" on its standard
// output and keeps the lock until its standard input closes (dbf_test::SelfProcess).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "table_fixture.h"

namespace {

int HoldRecordOne(const char* directory) {
  dataset_test::TableSession session(directory);
  session.table.Edit();
  std::printf("L\n");
  std::fflush(stdout);
  char byte;
  while (std::fread(&byte, 1, 1, stdin) > 0) {
  }
  session.table.Cancel();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--lock-holder") == 0) return HoldRecordOne(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
