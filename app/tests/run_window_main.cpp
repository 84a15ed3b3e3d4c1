// Entry point of the rewrite run's window tests: the program's application object (its event
// guard and error box) on the offscreen platform.
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  application.Initialize();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
