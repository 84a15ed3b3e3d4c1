/*
 * Runs a benchmark callback against a live TForm1 inside the application's main routine, carrying
 * the outcome out through a captured status.
 */
#include "window_bench.h"

#include <sys/resource.h>

#include <QTest>
#include <cstdio>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "application.h"
#include "edit.h"
#include "unit1.h"

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

int MeasureInWindow(int argc, char** argv, const QString& directory,
                    const std::function<bool(TForm1&)>& measure) {
  // Qt reads this while constructing its application object, so it must be set before Main.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Stays 1 on the early return below or when measure returns false.
  int status = 1;
  TApplication::Main(argc, argv, [&] {
    Application->Initialize();
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
      std::fprintf(stderr, "the window was not shown\n");
      return;
    }
    form.Edit1->setText(directory);
    if (measure(form)) status = 0;
  });
  return status;
}
