// The program file: its start-up statements end with exit code 0 when "Beenden" closes the
// window, and the program does not start at all without libace32 beside it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "adv_glow_button.h"
#include "application.h"
#include "unit1.h"

namespace {

QString ProgramFile() { return QCoreApplication::applicationDirPath() + "/vellamor"; }
QString EngineLibrary() { return QCoreApplication::applicationDirPath() + "/libace32.so"; }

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
  ASSERT_TRUE(QFile::copy(EngineLibrary(), moved.filePath("libace32.so")));
  const QString report = LoaderReport(moved.filePath("vellamor"));
  EXPECT_TRUE(report.contains("libace32.so => " + moved.filePath("libace32.so")))
      << report.toStdString();
}

TEST(ProgramStartTest, DoesNotStartWithoutLibace32) {
  QTemporaryDir moved;
  ASSERT_TRUE(moved.isValid());
  ASSERT_TRUE(QFile::copy(ProgramFile(), moved.filePath("vellamor")));
  EXPECT_TRUE(LoaderReport(moved.filePath("vellamor")).contains("libace32.so => not found"));

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(moved.filePath("vellamor"), {});
  ASSERT_TRUE(program.waitForFinished());
  EXPECT_NE(program.exitCode(), 0);
  EXPECT_TRUE(program.readAllStandardError().contains("libace32.so")) << "loader's message";
}

// The program file's four statements, run in this process's application object: "Beenden"
// ends the message loop and the start-up with exit code 0.
TEST(ProgramStartTest, BeendenEndsTheProgramWithExitCode0) {
  bool clicked = false;
  QObject guard;  // ends a loop that the click failed to end
  QTimer::singleShot(30000, &guard, [] {
    ADD_FAILURE() << "Beenden did not end the message loop";
    Application->Terminate();
  });
  const int exitCode = Application->StartUp([&clicked] {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    QTimer::singleShot(0, [&clicked] {
      QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
      clicked = true;
    });
    Application->Run();
  });
  EXPECT_TRUE(clicked);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Application->MainForm(), Form1);
  EXPECT_FALSE(Form1->isVisible());
}

}  // namespace
