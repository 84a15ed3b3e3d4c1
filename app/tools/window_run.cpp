// window_run - the window driven as a user drives it, for the test of the Windows build under
// wine (scripts/windows-window-test.sh) on a real display platform:
//
//   window_run <table directory> <old text> <new text> <screenshot folder>
//
// It prints the face the window draws ("Schrift: Tahoma"); pastes the directory into
// tableDirectoryEdit, clicks "Prüfung" and saves the window with the table open (checked.png);
// opens the directory dialog with "Durchsuchen" beside "2. Alter Pfad", saves the screen
// (dialog.png), prints its drive list ("Laufwerke: C: | Z:") and the root of its tree ("Baum:
// C:\") and cancels it; pastes the old and the new text, clicks "Starten", saves the screen while
// the run's box shows (finished.png), prints its text and buttons, and chooses "Rückgängig
// machen"; saves the screen with the undo's box (undone.png), prints its text and answers OK.
// Exit code 0 when the run's box says "fertig" and the undo's that it put changes back, 1
// otherwise (a box after "Prüfung" among them: its text is printed, and the run is not started).
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <utility>

#include "adv_glow_button.h"
#include "application.h"
#include "edit.h"
#include "select_directory_dialog.h"
#include "window_parts.h"

namespace {

void Print(const QString& text) { std::printf("%s\n", text.toUtf8().constData()); }

// Puts `text` into the box as a user pastes it (QTest types ASCII keys only).
void Paste(TEdit* box, const QString& text) {
  box->clear();
  QGuiApplication::clipboard()->setText(text);
  QTest::keySequence(box, QKeySequence::Paste);
}

bool SaveScreen(const QString& file) {
  QTest::qWait(300);  // let the newest window paint
  return QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
}

// Runs `look` on each modal window that comes up while the returned timer runs, once.
QTimer* WatchModals(QObject* parent, std::function<void(QWidget&)> look) {
  auto* watch = new QTimer(parent);
  QObject::connect(watch, &QTimer::timeout,
                   [look = std::move(look), seen = QPointer<QWidget>()]() mutable {
                     QWidget* modal = QApplication::activeModalWidget();
                     if (modal == nullptr || !modal->isVisible() || modal == seen) return;
                     seen = modal;
                     look(*modal);
                   });
  watch->start(50);
  return watch;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <table directory> <old> <new> <screenshot folder>\n", argv[0]);
    return 2;
  }
  QString runBox;
  QString undoBox;
  bool shotsSaved = true;
  TApplication application(argc, argv);
  application.StartUp([&] {
    // Qt's arguments, which it reads as the system holds them (UTF-16 on Windows).
    const QStringList arguments = QCoreApplication::arguments();
    const QString directory = arguments[1];
    const QString oldText = arguments[2];
    const QString newText = arguments[3];
    const QString shots = arguments[4] + "/";
    application.Initialize();
    MainWindow window;
    QTimer::singleShot(0, &window, [&, directory, oldText, newText, shots] {
      shotsSaved = QTest::qWaitForWindowExposed(&window);
      Print("Schrift: " + QFontInfo(window.font()).family());
      Paste(TableDirectoryEdit(window), directory);
      // A box here is the check failing: answered at once, it ends the drive, so that the
      // program fails instead of waiting for a hand.
      QString checkBox;
      QTimer* checkWatch = WatchModals(&window, [&checkBox](QWidget& modal) {
        auto* dialog = qobject_cast<QDialog*>(&modal);
        if (dialog == nullptr) return;
        const auto* box = qobject_cast<QMessageBox*>(dialog);
        checkBox = box != nullptr ? box->text() : dialog->windowTitle();
        dialog->accept();
      });
      QTest::mouseClick(CheckButton(window), Qt::LeftButton);
      delete checkWatch;
      if (!checkBox.isEmpty()) {
        Print("vor \"Starten\": " + checkBox);
        window.close();
        return;
      }
      QTest::qWait(300);  // let the grid and the buttons paint
      shotsSaved = shotsSaved && window.grab().save(shots + "checked.png", "PNG");

      QTimer* dialogWatch = WatchModals(&window, [&, shots](QWidget& modal) {
        auto* dialog = qobject_cast<SelectDirectoryDialog*>(&modal);
        if (dialog == nullptr) return;
        shotsSaved = shotsSaved && SaveScreen(shots + "dialog.png");
        QStringList drives;
        for (int i = 0; i < dialog->DriveList()->count(); ++i) {
          drives << dialog->DriveList()->itemText(i);
        }
        Print("Laufwerke: " + drives.join(" | "));
        Print("Baum: " + dialog->DirectoryList()->topLevelItem(0)->text(0));
        dialog->reject();
      });
      QTest::mouseClick(BrowseOldPathButton(window), Qt::LeftButton);
      delete dialogWatch;

      Paste(OldPathEdit(window), oldText);
      Paste(NewPathEdit(window), newText);
      // The boxes are modal: they are looked at from their own event loops.
      QTimer* boxWatch = WatchModals(&window, [&, shots](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (box == nullptr) return;
        const bool first = runBox.isEmpty();
        shotsSaved = shotsSaved && SaveScreen(shots + (first ? "finished.png" : "undone.png"));
        (first ? runBox : undoBox) = box->text();
        Print(box->text());
        QStringList buttons;
        for (const QAbstractButton* button : box->buttons()) buttons << button->text();
        Print("Knöpfe: " + buttons.join(" | "));
        const QString answer = first ? QStringLiteral("Rückgängig machen") : QStringLiteral("OK");
        for (QAbstractButton* button : box->buttons()) {
          if (button->text() == answer) button->click();
        }
        if (box->isVisible()) box->reject();
      });
      QTest::mouseClick(StartButton(window), Qt::LeftButton);
      delete boxWatch;
      window.close();
    });
    application.Run(window);
  });
  if (!shotsSaved) std::fprintf(stderr, "window_run: the screenshots were not saved\n");
  return shotsSaved && runBox.startsWith(QStringLiteral("fertig")) &&
                 undoBox.contains(QStringLiteral("zurückgenommen"))
             ? 0
             : 1;
}
