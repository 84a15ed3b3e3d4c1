// busy_window.h - the windows while a long piece of work runs in the thread of the event loop:
// they stay painted, but take nothing the user does.
#ifndef VELLAMOR_WIDGETS_BUSY_WINDOW_H
#define VELLAMOR_WIDGETS_BUSY_WINDOW_H

#include <QObject>
#include <chrono>

class QEvent;

// While it lives (or until End), the application swallows user input - mouse, keys, wheel,
// touch, shortcuts, closing a window - so a click during the work does nothing, then or later.
// The work calls BetweenSteps at points where the windows may look at its data: the first call
// and then one at most every kInterval lets the pending events through (paints, the grid's
// deferred moves, timers); every other call costs one reading of the steady clock.
class TBusyWindow : public QObject {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  TBusyWindow();
  ~TBusyWindow() override;
  TBusyWindow(const TBusyWindow&) = delete;
  TBusyWindow& operator=(const TBusyWindow&) = delete;

  void BetweenSteps() {
    if (std::chrono::steady_clock::now() >= due_) ProcessPendingEvents();
  }
  // Takes input again (before the work's closing message box, say); nothing when already done.
  void End();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ProcessPendingEvents();

  std::chrono::steady_clock::time_point due_{};  // the first call processes at once
  bool filtering_ = true;
};

#endif
