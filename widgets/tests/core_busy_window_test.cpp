// The busy window: pending paints go through between two steps of the work, at most every
// interval, and leave no helper thread behind; clicks, keys and closing the window do nothing
// while it lives, and work again after.
#include <gtest/gtest.h>

#include <QEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <iterator>

#include "adv_glow_button.h"
#include "busy_window.h"
#include "edit.h"
#include "form.h"

namespace {

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

class BusyWindowTest : public testing::Test {
 protected:
  BusyWindowTest() : button(&form), edit(&form) {
    button.setGeometry(0, 0, 100, 21);
    edit.setGeometry(0, 30, 100, 21);
    form.resize(200, 100);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    edit.setFocus();
  }

  TForm form;
  TAdvGlowButton button;
  TEdit edit;
};

TEST_F(BusyWindowTest, FirstStepPaintsAndTheNextOnesWaitForTheInterval) {
  PaintCounter paints(&edit);
  TBusyWindow busy;
  edit.update();
  busy.BetweenSteps();
  EXPECT_GE(paints.count, 1) << "the first step lets the pending paint through";

  bool timerFired = false;
  QTimer::singleShot(0, [&] { timerFired = true; });
  const auto start = std::chrono::steady_clock::now();
  busy.BetweenSteps();
  if (std::chrono::steady_clock::now() - start < TBusyWindow::kInterval) {
    EXPECT_FALSE(timerFired) << "events went through again within the interval";
  }
  while (!timerFired) busy.BetweenSteps();  // once the interval has passed they go through
}

TEST_F(BusyWindowTest, ClicksKeysAndClosingDoNothingWhileItLivesAndWorkAfter) {
  QSignalSpy clicks(&button, &TAdvGlowButton::clicked);
  {
    TBusyWindow busy;
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClicks(&edit, "abc");
    form.close();
    busy.BetweenSteps();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(form.isVisible());
    busy.End();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1) << "End gives input back";
  }
  QTest::keyClicks(&edit, "abc");
  EXPECT_EQ(edit.text(), "abc");
  EXPECT_EQ(clicks.count(), 1) << "nothing swallowed was delivered later";
}

// The threads of this process, as the kernel lists them.
long ThreadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return std::distance(begin(tasks), end(tasks));
}

// A large window's fills go to helper threads, which would idle on and make each of the work's
// system calls on a file dearer; the busy window lets them go after painting. (A platform may
// keep a thread of its own, such as xcb's event reader: counted before the paints.)
TEST_F(BusyWindowTest, PaintingLeavesNoHelperThreadBehind) {
  QThreadPool::globalInstance()->waitForDone();
  const long threadsBefore = ThreadCount();
  QScrollBar tall(Qt::Vertical, &form);  // the style fills its groove with a gradient
  tall.setGeometry(150, 0, 40, 600);
  form.resize(200, 600);
  tall.show();
  form.repaint();
  TBusyWindow busy;
  form.update();
  busy.ProcessPendingEvents();
  // A joined thread may take a moment to leave the kernel's list.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (ThreadCount() > threadsBefore && std::chrono::steady_clock::now() < deadline) {
    QTest::qSleep(1);
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

}  // namespace
