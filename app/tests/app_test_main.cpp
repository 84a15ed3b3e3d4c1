// Entry point of the program's GUI tests: the application object itself (its event guard and
// error box) on the offscreen platform, with the fonts that Initialize makes available.
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  application.Initialize();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
