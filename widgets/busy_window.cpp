#include "busy_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

TBusyWindow::TBusyWindow() { QCoreApplication::instance()->installEventFilter(this); }

TBusyWindow::~TBusyWindow() { End(); }

void TBusyWindow::End() {
  if (!filtering_) return;
  QCoreApplication::instance()->removeEventFilter(this);
  filtering_ = false;
}

bool TBusyWindow::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (!IsUserInput(event->type())) return false;
  // A refused close: the window system must not take the window as closed.
  event->ignore();
  return true;
}

void TBusyWindow::ReleasePaintThreads() {
  // The raster engine splits a large fill over the global pool's threads, which then idle for
  // half a minute. While a process has a second thread, every system call on a file takes and
  // drops a reference on it: a few per cent of a run that makes four such calls a record. The
  // fills are done when this is called; what the wait allows for is the threads' own
  // bookkeeping after them. A paint starts them again as it needs them.
  QThreadPool::globalInstance()->waitForDone(static_cast<int>(kInterval.count()));
}

void TBusyWindow::ProcessPendingEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ReleasePaintThreads();
  // Counted from the end of this processing, so that the work gets its share however long
  // painting took.
  due_ = std::chrono::steady_clock::now() + kInterval;
}
