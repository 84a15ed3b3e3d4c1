// busy_window.h - the windows while a long piece of work runs in the thread of the event loop:
// they stay painted, but take nothing the user does.
#ifndef VELLAMOR_WIDGETS_BUSY_WINDOW_H
#define VELLAMOR_WIDGETS_BUSY_WINDOW_H

#include <QObject>
#include <chrono>

class QEvent;

// While it lives (or until End), the application swallows user input - mouse, keys, wheel,
// touch, shortcuts, closing a window - so a click during the work does nothing, then or later.
// Between two steps the work asks Due() (one reading of the steady clock): true at the first
// call and then once every kInterval, when it lets the pending events through with
// ProcessPendingEvents (paints, the grid's deferred moves, timers).
class TBusyWindow : public QObject {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  TBusyWindow();
  ~TBusyWindow() override;
  TBusyWindow(const TBusyWindow&) = delete;
  TBusyWindow& operator=(const TBusyWindow&) = delete;

  bool Due() const { return std::chrono::steady_clock::now() >= due_; }
  void ProcessPendingEvents();
  void BetweenSteps() {
    if (Due()) ProcessPendingEvents();
  }
  // Takes input again (before the work's closing message box, say); nothing when already done.
  void End();
  // Lets the helper threads of the last paints go (ProcessPendingEvents does so after painting):
  // a process with a second thread pays for it at every system call on a file.
  static void ReleasePaintThreads();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::chrono::steady_clock::time_point due_{};  // the first call processes at once
  bool filtering_ = true;
};

#endif
