// The program file: its start-up statements end with exit code 0 when "Beenden" closes the
// window, and the program does not start at all without libace32 beside it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "adv_glow_button.h"
#include "application.h"
#include "window_parts.h"

namespace {

QString ProgramFile() { return QCoreApplication::applicationDirPath() + "/vellamor"; }
// The name the program asks the loader for: the engine's soname.
const QString kEngineSoname = "libace32.so.1";
QString EngineLibrary() { return QCoreApplication::applicationDirPath() + "/" + kEngineSoname; }

// Runs `program` with the dynamic loader only listing what it binds (no code of ours runs).
QString LoaderReport(const QString& program) {
  QProcess loader;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LD_TRACE_LOADED_OBJECTS", "1");
  loader.setProcessEnvironment(environment);
  loader.start(program, {});
  EXPECT_TRUE(loader.waitForFinished());
  return QString::fromLocal8Bit(loader.readAllStandardOutput() + loader.readAllStandardError());
}

TEST(ProgramStartTest, FindsLibace32BesideItself) {
  QTemporaryDir moved;
  ASSERT_TRUE(moved.isValid());
  ASSERT_TRUE(QFile::copy(ProgramFile(), moved.filePath("vellamor")));
  ASSERT_TRUE(QFile::copy(EngineLibrary(), moved.filePath(kEngineSoname)));
  const QString report = LoaderReport(moved.filePath("vellamor"));
  EXPECT_TRUE(report.contains(kEngineSoname + " => " + moved.filePath(kEngineSoname)))
      << report.toStdString();
}

TEST(ProgramStartTest, DoesNotStartWithoutLibace32) {
  QTemporaryDir moved;
  ASSERT_TRUE(moved.isValid());
  ASSERT_TRUE(QFile::copy(ProgramFile(), moved.filePath("vellamor")));
  EXPECT_TRUE(LoaderReport(moved.filePath("vellamor")).contains(kEngineSoname + " => not found"));

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(moved.filePath("vellamor"), {});
  ASSERT_TRUE(program.waitForFinished());
  EXPECT_NE(program.exitCode(), 0);
  EXPECT_TRUE(program.readAllStandardError().contains(kEngineSoname.toUtf8()))
      << "loader's message";
}

// The program file's statements, with "Beenden" clicked once the loop runs; the exit code of the
// start-up, or 3 when the click did not close the window or did not end the loop.
int StartUpAndClickBeenden() {
  auto& application = *qobject_cast<TApplication*>(QCoreApplication::instance());
  bool closed = false;
  bool timedOut = false;
  const int exitCode = application.StartUp([&] {
    application.Initialize();
    MainWindow window;
    QTimer::singleShot(0, &window, [&] {
      QTest::mouseClick(QuitButton(window), Qt::LeftButton);
      closed = !window.isVisible();
    });
    // Ends a loop that the click failed to end.
    QTimer::singleShot(30000, &window, [&timedOut] {
      timedOut = true;
      QCoreApplication::exit(1);
    });
    application.Run(window);
  });
  return closed && !timedOut ? exitCode : 3;
}

// In a fresh process of this test program, as the program's start-up runs once.
TEST(ProgramStartDeathTest, BeendenEndsTheProgramWithExitCode0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(StartUpAndClickBeenden()), testing::ExitedWithCode(0), "");
}

}  // namespace
