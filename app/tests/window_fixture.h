// window_fixture.h - a fresh main window, shown and active, for the GUI tests.
#ifndef VELLAMOR_APP_TESTS_WINDOW_FIXTURE_H
#define VELLAMOR_APP_TESTS_WINDOW_FIXTURE_H

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "adv_glow_button.h"
#include "main_window.h"

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  // A click with the mouse in the middle of the button, as the user gives it.
  static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Where the window's keyboard focus is (the application's focus widget can be null on the
  // offscreen platform after a modal box has closed).
  QWidget* Focused() const { return form.focusWidget(); }

  MainWindow form;
};

#endif
