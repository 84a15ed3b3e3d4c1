// Entry point of the GUI tests that need the program's application object itself: its event
// guard, its error box and the fonts that Initialize makes available, on the offscreen platform
// (qt_test_main has a plain QApplication instead).
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  application.Initialize();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
