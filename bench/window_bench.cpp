/*
 * Peak memory is read through getrusage, whose unit depends on the system. The window lives inside
 * the callback given to StartUp, so `measure` has to finish with it before returning.
 */
#include "window_bench.h"

#include <sys/resource.h>

#include <QTest>
#include <cstdio>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "application.h"
#include "edit.h"
#include "window_parts.h"

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

int MeasureInWindow(int argc, char** argv, const QString& directory,
                    const std::function<bool(MainWindow&)>& measure) {
  // Qt reads this when its application object is created, so it comes first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int status = 1;
  TApplication application(argc, argv);
  application.StartUp([&] {
    application.Initialize();
    MainWindow form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
      std::fprintf(stderr, "the window was not shown\n");
      return;
    }
    TableDirectoryEdit(form)->setText(directory);
    if (measure(form)) status = 0;
  });
  return status;
}
