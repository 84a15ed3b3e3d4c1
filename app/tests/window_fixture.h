// window_fixture.h - a fresh main window, shown and active, for the GUI tests.
#ifndef VELLAMOR_APP_TESTS_WINDOW_FIXTURE_H
#define VELLAMOR_APP_TESTS_WINDOW_FIXTURE_H

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "adv_glow_button.h"
#include "window_parts.h"

// A folder of its own where the run puts its log while this lives (the system's place for it:
// XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows, each put back afterwards); the log lies in
// Path()/vellamor.
class LogPlace {
 public:
  LogPlace() : before_(qgetenv(kVariable)) {
    qputenv(kVariable, QDir::toNativeSeparators(folder_.path()).toUtf8());
  }
  ~LogPlace() {
    if (before_.isNull()) {
      qunsetenv(kVariable);
    } else {
      qputenv(kVariable, before_);
    }
  }
  LogPlace(const LogPlace&) = delete;
  LogPlace& operator=(const LogPlace&) = delete;
  QString Path() const { return folder_.path(); }
  // The logs' paths, in the system's spelling, by name.
  QStringList Logs() const {
    QStringList logs;
    const QDir logFolder(folder_.path() + "/vellamor");
    for (const QString& name : logFolder.entryList(QDir::Files, QDir::Name)) {
      logs << QDir::toNativeSeparators(logFolder.filePath(name));
    }
    return logs;
  }

 private:
#ifdef _WIN32
  static constexpr const char* kVariable = "LOCALAPPDATA";
#else
  static constexpr const char* kVariable = "XDG_STATE_HOME";
#endif
  QTemporaryDir folder_;
  QByteArray before_;
};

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
