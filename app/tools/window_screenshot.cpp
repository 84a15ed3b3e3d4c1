// window_screenshot - draws the main window with a table open and saves it as a PNG, for the
// documentation. Run it on a real display platform (xcb under Xvfb) to get the real rendering:
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/window_screenshot <table directory> <file.png>
//       [<directory shown>]
//
// It types the directory into tableDirectoryEdit and clicks "Prüfung" as the user would. With a
// third argument, tableDirectoryEdit then shows that directory instead, so that the picture shows a
// plain example path rather than the folder of the machine it was made on.
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "adv_glow_button.h"
#include "application.h"
#include "edit.h"
#include "window_parts.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <table directory> <file.png> [<directory shown>]\n", argv[0]);
    return 2;
  }
  const QString directory = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  const QString shown = argc == 4 ? QString::fromLocal8Bit(argv[3]) : directory;
  bool saved = false;
  TApplication application(argc, argv);
  application.StartUp([&] {
    application.Initialize();
    MainWindow window;
    QTimer::singleShot(0, &window, [&] {
      const bool exposed = QTest::qWaitForWindowExposed(&window);
      QTest::keyClicks(TableDirectoryEdit(window), directory);
      QTest::mouseClick(CheckButton(window), Qt::LeftButton);
      TableDirectoryEdit(window)->setText(shown);
      QTest::qWait(200);  // let the grid and the buttons paint
      saved = exposed && window.grab().save(output, "PNG");
      window.close();
    });
    application.Run(window);
  });
  if (!saved) std::fprintf(stderr, "window_screenshot: cannot write %s\n", argv[2]);
  return saved ? 0 : 1;
}
