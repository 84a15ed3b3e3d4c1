// window_run - the window driven through a run as a user drives it, for the test of the Windows
// build under wine (scripts/windows-window-test.sh) on a real display platform:
//
//   window_run <table directory> <old text> <new text> <checked.png> <finished.png>
//
// It types the directory into tableDirectoryEdit, clicks "Prüfung" and saves the window with the
// table open (checked.png), pastes the old and the new text, clicks "Starten" and, while the box
// that ends the run shows, saves the whole screen (finished.png), prints the box's text and answers
// OK. Exit code 0 when the run's box says "fertig", 1 otherwise (a box after "Prüfung" among them:
// its text is printed, and the run is not started).
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "adv_glow_button.h"
#include "application.h"
#include "edit.h"
#include "main_window.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <table directory> <old> <new> <checked.png> <finished.png>\n",
                 argv[0]);
    return 2;
  }
  QString boxText;
  bool shotsSaved = false;
  TApplication::Main(argc, argv, [&] {
    // Qt's arguments, which it reads as the system holds them (UTF-16 on Windows).
    const QStringList arguments = QCoreApplication::arguments();
    const QString directory = arguments[1];
    const QString oldText = arguments[2];
    const QString newText = arguments[3];
    const QString checkedShot = arguments[4];
    const QString finishedShot = arguments[5];
    Application->Initialize();
    Application->CreateForm(mainWindow);
    QTimer::singleShot(0, [&, directory, oldText, newText, checkedShot, finishedShot] {
      // Every box is modal and is looked at from its own event loop: the one that ends the run
      // is shot and answered; one before "Starten" (the check failing) is answered at once and
      // ends the drive, so that the program fails instead of waiting for a hand.
      bool started = false;
      QTimer boxWatch;
      QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) return;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        const QString text = box != nullptr ? box->text() : modal->windowTitle();
        if (started) {
          boxWatch.stop();
          QTest::qWait(300);  // let the box paint
          const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
          shotsSaved = shotsSaved && screen.save(finishedShot, "PNG");
        }
        boxText = started ? text : QStringLiteral("vor \"Starten\": ") + text;
        modal->accept();
      });
      boxWatch.start(50);
      const bool exposed = QTest::qWaitForWindowExposed(mainWindow);
      QTest::keyClicks(mainWindow->tableDirectoryEdit, directory);
      QTest::mouseClick(mainWindow->checkButton, Qt::LeftButton);
      if (!boxText.isEmpty()) {
        mainWindow->Close();
        return;
      }
      QTest::qWait(300);  // let the grid and the buttons paint
      shotsSaved = exposed && mainWindow->grab().save(checkedShot, "PNG");
      // Pasted as a user pastes them (QTest types ASCII keys only; the texts hold umlauts).
      for (const auto& [box, text] : {std::pair{mainWindow->oldPathEdit, oldText},
                                      std::pair{mainWindow->newPathEdit, newText}}) {
        box->clear();
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(box, QKeySequence::Paste);
      }
      started = true;
      QTest::mouseClick(mainWindow->startButton, Qt::LeftButton);
      mainWindow->Close();
    });
    Application->Run();
  });
  std::printf("%s\n", boxText.toUtf8().constData());
  if (!shotsSaved) std::fprintf(stderr, "window_run: the screenshots were not saved\n");
  return shotsSaved && boxText.contains(QStringLiteral("fertig")) ? 0 : 1;
}
