// Entry point of the grid tests that need the program's application object: an exception that
// escapes an event handler is caught by TApplication and shown in its error box.
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  app.Initialize();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
