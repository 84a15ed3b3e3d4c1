// Entry point of the widget-core tests: they need the application object itself (its event
// guard, its failure handling), not the plain QApplication of qt_test_main.
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  application.Initialize();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
