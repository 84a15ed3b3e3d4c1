// Paths in any characters, through the program: the window (offscreen, under the program's
// application object) and the command line (the program as a child process) open, run and undo
// vellamor.dbf in a directory whose name holds characters that no code page of the table has,
// and name it whole in every message: the log, and the index beside the table. The independent
// reader checks the file after the run and after the undo.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "ads_table.h"
#include "adv_glow_button.h"
#include "dbf_test_support.h"
#include "edit.h"
#include "modal_answerer.h"
#include "program_process.h"
#include "run_fixture.h"
#include "window_parts.h"

namespace {

const std::vector<std::string> kPaths = {R"(C:\Daten\Büro\1.pdf)", R"(C:\Daten\2.pdf)",
                                         R"(C:\Andere\3.pdf)"};
const std::vector<std::string> kRewritten = {R"(D:\Ablage\Büro\1.pdf)", R"(D:\Ablage\2.pdf)",
                                             R"(C:\Andere\3.pdf)"};
const std::string kOld = R"(C:\Daten)";
const std::string kNew = R"(D:\Ablage)";
constexpr unsigned kPathWidth = 40;  // dbf_test::PathTable's default

struct DirectoryCase {
  const char* name;
  std::string directory;  // the name of the table's directory
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

// vellamor.dbf (dbf_test::PathTable of kPaths) in a directory of the given name below a
// temporary one, as the independent reader saw it when written, with a file beside it that
// looks like a Clipper index and is none.
class TableInNamedDirectory {
 public:
  explicit TableInNamedDirectory(const std::string& name) : directory_(base_.File(name)) {
    EXPECT_TRUE(std::filesystem::create_directory(dbf_test::FsPath(directory_))) << directory_;
    dbf_test::WriteFileBytes(File(), dbf_test::BuildDbf(dbf_test::PathTable(kPaths)));
    dbf_test::WriteNtxHeader(InDirectory("NAME.NTX"), "NAME");
    before_ = dbf_test::ReadWithIndependentReader(File());
  }
  const std::string& Directory() const { return directory_; }
  std::string InDirectory(const std::string& name) const {
    return directory_ + dbf_test::TempDir::kSeparator + name;
  }
  std::string File() const { return InDirectory("vellamor.dbf"); }
  // The line that a run's report has for the index file, naming its whole path.
  std::string IndexLine() const {
    return "Die Datei " + InDirectory("NAME.NTX") +
           " ist kein gültiger Clipper-Index: sie ist 1024 Bytes groß, kleiner als Kopf und eine "
           "Seite (2048 Bytes).";
  }

  // Every byte of every record as written, except `datei`, which holds `paths` (in OEM 850).
  void ExpectPaths(const std::vector<std::string>& paths) const {
    const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(File());
    ASSERT_EQ(after.records.size(), paths.size());
    EXPECT_EQ(after.headerRecordCount, before_.headerRecordCount);
    for (std::size_t r = 0; r < paths.size(); ++r) {
      SCOPED_TRACE("record " + std::to_string(r + 1));
      std::vector<std::string> expected = before_.records[r].fields;
      expected[kPathField] = dbf_test::PaddedOem850(paths[r], kPathWidth);
      EXPECT_EQ(after.records[r].flag, before_.records[r].flag);
      EXPECT_EQ(after.records[r].fields, expected);
    }
  }

 private:
  static constexpr std::size_t kPathField = 1;  // NAME, datei, NR

  dbf_test::TempDir base_;
  std::string directory_;
  dbf_test::ReadTable before_;
};

class PathCharactersTest : public testing::TestWithParam<DirectoryCase> {};

TEST_P(PathCharactersTest, TheCommandLineRunsAndUndoesTheTable) {
  const TableInNamedDirectory table(GetParam().directory);
  const std::string log = table.InDirectory("Protokoll " + GetParam().directory + ".csv");
  const ProgramResult run = RunProgram(
      {"--verzeichnis", table.Directory(), "--alt", kOld, "--neu", kNew, "--protokoll", log});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with("2 von 3 Datensätzen geändert.\nProtokoll: " + log + "\n" +
                                table.IndexLine() + "\n"))
      << run.out;
  table.ExpectPaths(kRewritten);
  ASSERT_TRUE(std::filesystem::is_regular_file(dbf_test::FsPath(log))) << run.out;

  const ProgramResult undo = RunProgram({"--rueckgaengig", log});
  ASSERT_EQ(undo.exitCode, 0) << undo.err;
  table.ExpectPaths(kPaths);
}

// The directory is pasted into tableDirectoryEdit, as a name that the keyboard seldom types is
// given; the window writes its log into the state directory, and the command line undoes the run
// from it.
TEST_P(PathCharactersTest, TheWindowRunsTheTableAndTheCommandLineUndoesIt) {
  const TableInNamedDirectory table(GetParam().directory);
  const StateHome home;
  {
    MainWindow form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QGuiApplication::clipboard()->setText(QString::fromStdString(table.Directory()));
    QTest::keySequence(TableDirectoryEdit(form), QKeySequence::Paste);
    ASSERT_EQ(TableDirectoryEdit(form)->text().toStdString(), table.Directory());
    {
      ModalAnswerer answerer;
      QTest::mouseClick(CheckButton(form), Qt::LeftButton);
      ASSERT_TRUE(answerer.Seen().empty()) << answerer.Seen().front().text.toStdString();
    }
    ASSERT_TRUE(Table(form).Active());
    EXPECT_EQ(Table(form).TableFileName(), table.File());

    QTest::keyClicks(OldPathEdit(form), QString::fromStdString(kOld));
    QTest::keyClicks(NewPathEdit(form), QString::fromStdString(kNew));
    ModalAnswerer answerer;
    QTest::mouseClick(StartButton(form), Qt::LeftButton);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    const std::vector<std::string> logs = home.Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].text.toStdString(),
              "fertig\n\n2 von 3 Datensätzen geändert.\nProtokoll: " + logs[0] + "\n" +
                  table.IndexLine());
  }
  table.ExpectPaths(kRewritten);
  const std::vector<std::string> logs = home.Logs();
  ASSERT_EQ(logs.size(), 1u);

  const ProgramResult undo = RunProgram({"--rueckgaengig", logs[0]});
  ASSERT_EQ(undo.exitCode, 0) << undo.err;
  table.ExpectPaths(kPaths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathCharactersTest,
    testing::Values(DirectoryCase{"Polish", "Łódź"}, DirectoryCase{"Greek", "Αρχείο"},
                    DirectoryCase{"Japanese", "日本語"},
                    DirectoryCase{"GermanPolishJapanese", "Ärger Łódź 日本語"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
