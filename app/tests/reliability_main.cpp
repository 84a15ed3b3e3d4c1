// Entry point of the reliability tests: the application object on the offscreen platform, as
// the program runs; started with "--child <command> ..." it is one of the other programs that
// the tests put beside the window (reliability_child.cpp).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "application.h"
#include "reliability_support.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The runs' logs go into a directory of this process, not into the user's. The other programs
  // inherit it: one of them killed mid-run has no folder of its own to leave behind.
  std::optional<QTemporaryDir> stateHome;
  if (qEnvironmentVariableIsEmpty("XDG_STATE_HOME")) {
    stateHome.emplace();
    qputenv("XDG_STATE_HOME", stateHome->path().toUtf8());
  }
  TApplication application(argc, argv);
  application.Initialize();
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
    return reliability::RunChildCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
