// busy_cursor.h - the busy cursor of the window's long work, shown from construction until
// Restore() or destruction, whichever comes first, so that every way out gives the pointer back.
#ifndef VELLAMOR_APP_BUSY_CURSOR_H
#define VELLAMOR_APP_BUSY_CURSOR_H

#include <QCursor>
#include <QGuiApplication>

class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { Restore(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  void Restore() {
    if (active_) QGuiApplication::restoreOverrideCursor();
    active_ = false;
  }

 private:
  bool active_ = true;
};

#endif
