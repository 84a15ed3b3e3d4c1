// Entry point of the reliability tests: the application object on the offscreen platform, as
// the program runs; started with "--child <command> ..." it is one of the other programs that
// the tests put beside the window (reliability_child.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "application.h"
#include "reliability_support.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  application.Initialize();
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
    return reliability::RunChildCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
