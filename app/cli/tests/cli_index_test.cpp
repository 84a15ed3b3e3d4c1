// The command line and the indexes beside the table: a run, its forecast and an undo are
// refused with exit code 4, nothing written, when an index that is, or may be, the table's and
// whose key names datei cannot be kept; the user's choices (--index, --index-lassen,
// --index-ordnung) decide instead. Another table's index in the folder is that table's: left
// byte for byte, never rebuilt from this one. Each index judged by the tests' own checker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_process.h"
#include "run_fixture.h"

namespace {

using dbf_test::NtxOrder;
using testing::HasSubstr;
using testing::StartsWith;

const std::vector<std::string> kPaths = {R"(C:\Daten\Büro\1)", R"(C:\Daten\Ämter\2)", R"(Z:\Bau\3)",
                                         R"(C:\Daten\Büro\4)", R"(C:\Daten\5)"};
const std::string kOld = R"(C:\Daten\Büro)";
const std::string kNew = R"(D:\Ablage\Büro)";

std::vector<std::string> RunArgs(const RunTableFile& file, std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {
      "--verzeichnis", file.Directory(), "--alt", kOld, "--neu", kNew};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::string Beside(const RunTableFile& file, const std::string& name) {
  return file.Directory() + dbf_test::TempDir::kSeparator + name;
}

// Three paths whose keys (their first twelve characters) stand alike in German and in byte
// order, and pfad.ntx over them in German order, written independently.
struct GermanIndexedTable {
  GermanIndexedTable()
      : file(dbf_test::PathTable(
            {R"(C:\Daten\Büro\1)", R"(C:\Daten\Akte\2)", R"(C:\Daten\Büro\3)"})) {
    dbf_test::WriteNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), "LEFT(DATEI,12)",
                                    NtxOrder::kGerman);
  }
  const RunTableFile file;
};

// An index of the table that cannot be kept, its key on datei: the forecast, the run and an undo
// are refused, nothing written; --index-lassen lets them go on and names it left.
TEST(CliIndexRefusalTest, ARunThatWouldLeaveAnIndexBehindIsRefusedUntilTheUserLeavesIt) {
  const RunTableFile file(dbf_test::PathTable(kPaths));
  dbf_test::WriteNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), "UPPER(DATEI)",
                                  NtxOrder::kGerman);
  // Behind its table: another program changed record 5 without its key.
  WritePathAsAnotherProgram(file, 5, R"(C:\Daten\anders)");
  const std::string table = dbf_test::ReadFileBytes(file.Path());
  const std::string index = dbf_test::ReadFileBytes(Beside(file, "pfad.ntx"));
  const dbf_test::TempDir logs;
  const std::string refusal =
      "vellamor: Abgelehnt, nichts geschrieben:\nDer Index pfad.ntx kann nicht gepflegt werden: "
      "er passt nicht zur Tabelle: der Schlüssel von Satz 5 im Index ist nicht der, den seine "
      "Daten ergeben.\n";
  for (const std::vector<std::string>& arguments :
       {RunArgs(file, {"--probelauf"}), RunArgs(file, {"--protokoll", logs.File("p.csv")})}) {
    const ProgramResult refused = RunProgram(arguments);
    EXPECT_EQ(refused.exitCode, 4) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_THAT(refused.err, StartsWith(refusal));
    EXPECT_THAT(refused.err, HasSubstr("Mit --index-lassen NAME bleibt ein Index, wie er ist"));
  }
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), table);
  EXPECT_EQ(dbf_test::ReadFileBytes(Beside(file, "pfad.ntx")), index);
  EXPECT_FALSE(std::filesystem::exists(dbf_test::FsPath(logs.File("p.csv"))));

  const ProgramResult run =
      RunProgram(RunArgs(file, {"--protokoll", logs.File("p.csv"), "--index-lassen", "PFAD.NTX"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, testing::EndsWith("\nDer Index pfad.ntx bleibt, wie er ist (so gewählt); "
                                         "da sein Schlüssel das Feld 'datei' nennt, muss ihn das "
                                         "Programm, dem er gehört, neu aufbauen.\n"));
  EXPECT_EQ(dbf_test::ReadFileBytes(Beside(file, "pfad.ntx")), index);
  const ProgramResult undo = RunProgram({"--rueckgaengig", logs.File("p.csv")});
  EXPECT_EQ(undo.exitCode, 4) << undo.err;
  EXPECT_THAT(undo.err, StartsWith(refusal.substr(0, refusal.find(" der Schlüssel"))));
  const ProgramResult left =
      RunProgram({"--rueckgaengig", logs.File("p.csv"), "--index-lassen", "pfad.ntx"});
  EXPECT_EQ(left.exitCode, 0) << left.err;
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), table);
  EXPECT_EQ(dbf_test::ReadFileBytes(Beside(file, "pfad.ntx")), index);
}

// --index-ordnung names the order of an index whose keys show none; one that its keys
// contradict is refused, and the index stays as it was.
TEST(CliIndexRefusalTest, TheOrderNamedForAnIndexIsTheOneItIsKeptIn) {
  const GermanIndexedTable indexed;
  const RunTableFile& file = indexed.file;
  const std::string index = dbf_test::ReadFileBytes(Beside(file, "pfad.ntx"));
  // The keys, twelve characters, show no umlaut; the new ones would.
  const std::vector<std::string> toUmlauts = {
      "--verzeichnis", file.Directory(), "--alt", R"(C:\Daten\Akte)", "--neu", R"(C:\Daten\Ärzte)"};
  const ProgramResult refused = RunProgram(toUmlauts);
  EXPECT_EQ(refused.exitCode, 4);
  EXPECT_THAT(refused.err, HasSubstr("Mit --index-ordnung NAME=deutsch oder NAME=bytes"));
  std::vector<std::string> german = toUmlauts;
  german.insert(german.end(), {"--index-ordnung", "pfad.ntx=deutsch"});
  const ProgramResult run = RunProgram(german);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out,
              testing::EndsWith("\nDer Index pfad.ntx ist gepflegt (deutsche Sortierfolge).\n"));
  EXPECT_THAT(
      dbf_test::CheckNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), NtxOrder::kGerman),
      StartsWith("ok 3 "));
  EXPECT_NE(dbf_test::ReadFileBytes(Beside(file, "pfad.ntx")), index);
}

// The log names the order the run kept each index in, and the undo keeps the index in it: here
// the keys show none before the run, nor after it (each new key stands where both orders put
// it), yet hold umlauts, so that no key could be placed without an order.
TEST(CliIndexRefusalTest, TheUndoKeepsAnIndexInTheOrderItsRunLogged) {
  const GermanIndexedTable indexed;
  const RunTableFile& file = indexed.file;
  const std::string table = dbf_test::ReadFileBytes(file.Path());
  const dbf_test::TempDir logs;
  const std::vector<std::string> run = {"--verzeichnis",    file.Directory(),  "--alt",
                                        R"(C:\Daten\Akte)", "--neu",           R"(C:\Daten\Zürich)",
                                        "--protokoll",      logs.File("p.csv")};
  EXPECT_EQ(RunProgram(run).exitCode, 4);
  std::vector<std::string> german = run;
  german.insert(german.end(), {"--index-ordnung", "deutsch"});
  const ProgramResult ran = RunProgram(german);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_THAT(dbf_test::ReadFileBytes(logs.File("p.csv")),
              HasSubstr(";Index;" + file.Path() + ";;pfad.ntx;deutsch\r\n"));
  EXPECT_THAT(
      dbf_test::CheckNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), NtxOrder::kBytes),
      StartsWith("ok 3 "))
      << "the keys show an order after the run";

  const ProgramResult undo = RunProgram({"--rueckgaengig", logs.File("p.csv")});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_THAT(undo.out,
              testing::EndsWith("\nDer Index pfad.ntx ist gepflegt (deutsche Sortierfolge).\n"));
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), table);
  EXPECT_THAT(
      dbf_test::CheckNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), NtxOrder::kGerman),
      StartsWith("ok 3 "));
}

// Two runs appended to one log: the first kept the index with no order named (its new key is
// its old one), the second named German; the undo, which meets the table in the first run's
// lines, keeps the index in the order the second logged.
TEST(CliIndexRefusalTest, TheUndoKeepsTheOrderALaterRunOfItsLogNamed) {
  const GermanIndexedTable indexed;
  const RunTableFile& file = indexed.file;
  const std::string table = dbf_test::ReadFileBytes(file.Path());
  const dbf_test::TempDir logs;
  const ProgramResult first =
      RunProgram({"--verzeichnis", file.Directory(), "--alt", R"(C:\Daten\Büro\3)", "--neu",
                  R"(C:\Daten\Büro\4)", "--protokoll", logs.File("p.csv")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_THAT(dbf_test::ReadFileBytes(logs.File("p.csv")), testing::Not(HasSubstr(";Index;")));
  const ProgramResult second = RunProgram(
      {"--verzeichnis", file.Directory(), "--alt", R"(C:\Daten\Akte)", "--neu",
       R"(C:\Daten\Zürich)", "--protokoll", logs.File("p.csv"), "--index-ordnung", "deutsch"});
  ASSERT_EQ(second.exitCode, 0) << second.err;

  const ProgramResult undo = RunProgram({"--rueckgaengig", logs.File("p.csv")});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), table);
  EXPECT_THAT(
      dbf_test::CheckNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), NtxOrder::kGerman),
      StartsWith("ok 3 "));
}

// A folder of a Clipper application holds other tables and their indexes: a copy of the table
// with its own index (both fit both tables: which is whose cannot be told, so the run is
// refused until --index names the table's), or another table of the same fields with other
// records (its index fits it alone: it is that table's, left byte for byte and not rebuilt).
struct OtherTableCase {
  const char* name;
  std::vector<std::string> archivePaths;
  std::vector<std::string> options;  // after the run's
  int exitCode;
  std::string archiveLine;  // what the run says of archiv.ntx
};

void PrintTo(const OtherTableCase& c, std::ostream* os) { *os << c.name; }

class CliOtherTableTest : public testing::TestWithParam<OtherTableCase> {};

TEST_P(CliOtherTableTest, AnotherTablesIndexIsNeverWrittenFromThisOne) {
  const OtherTableCase& c = GetParam();
  const RunTableFile file(dbf_test::PathTable(kPaths));
  const std::string archive = Beside(file, "archiv.dbf");
  dbf_test::WriteFileBytes(archive, dbf_test::BuildDbf(dbf_test::PathTable(c.archivePaths)));
  dbf_test::WriteNtxIndependently(Beside(file, "archiv.ntx"), archive, "UPPER(DATEI)",
                                  NtxOrder::kGerman);
  dbf_test::WriteNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), "UPPER(DATEI)",
                                  NtxOrder::kGerman);
  const std::string archived = dbf_test::ReadFileBytes(Beside(file, "archiv.ntx"));
  const ProgramResult run = RunProgram(RunArgs(file, c.options));
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_THAT(run.out + run.err, HasSubstr(c.archiveLine));
  EXPECT_EQ(dbf_test::ReadFileBytes(Beside(file, "archiv.ntx")), archived);
  EXPECT_THAT(
      dbf_test::CheckNtxIndependently(Beside(file, "archiv.ntx"), archive, NtxOrder::kGerman),
      StartsWith("ok "));
  EXPECT_THAT(
      dbf_test::CheckNtxIndependently(Beside(file, "pfad.ntx"), file.Path(), NtxOrder::kGerman),
      StartsWith("ok "));
  if (c.exitCode != 0) return;
  EXPECT_THAT(run.out, HasSubstr("\nDer Index pfad.ntx ist gepflegt (deutsche Sortierfolge)."));
  // The repair leaves it alone too (told, as the run was, which index is the table's).
  std::vector<std::string> repair = {"--index-neu", file.Directory()};
  repair.insert(repair.end(), c.options.begin(), c.options.end());
  const ProgramResult rebuild = RunProgram(repair);
  EXPECT_EQ(rebuild.exitCode, 0) << rebuild.err;
  EXPECT_THAT(rebuild.out, HasSubstr("Der Index pfad.ntx ist neu aufgebaut"));
  EXPECT_EQ(dbf_test::ReadFileBytes(Beside(file, "archiv.ntx")), archived);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOtherTableTest,
    testing::Values(
        OtherTableCase{"ACopyRefusesTheRun",
                       kPaths,
                       {},
                       4,
                       "Der Index archiv.ntx kann nicht gepflegt werden: er passt zu dieser "
                       "Tabelle und auch zu archiv.dbf; zu welcher er gehört, ist nicht zu "
                       "erkennen."},
        OtherTableCase{"ACopyWhenTheTablesIndexIsNamed",
                       kPaths,
                       {"--index", "pfad.ntx"},
                       0,
                       "\nDer Index archiv.ntx bleibt, wie er ist (so gewählt)"},
        OtherTableCase{"AnotherTableOfTheSameFields",
                       {R"(C:\Archiv\1)", R"(C:\Archiv\2)"},
                       {},
                       0,
                       "\nDer Index archiv.ntx wird nicht gepflegt: er gehört zu archiv.dbf: er "
                       "passt zu ihr, zu dieser Tabelle nicht (er hält 2 Schlüssel, die Tabelle "
                       "hat 5 Sätze)."}),
    [](const testing::TestParamInfo<OtherTableCase>& info) { return info.param.name; });

// The owner's program at work (the tests' stand-in, editing records of its own and appending)
// while the run, its undo and --index-neu go on: every key of both stands in the index after
// each.
TEST(CliOtherProgramTest, TheOwnersProgramAtWorkLosesNoKeyToARunAnUndoOrARebuild) {
  std::vector<std::string> paths;
  for (int n = 1; n <= 600; ++n) {
    paths.push_back((n % 2 == 0 ? R"(C:\Daten\Büro\)" : R"(Z:\Ämter\)") + std::to_string(n));
  }
  const RunTableFile file(dbf_test::PathTable(paths));
  const std::string index = Beside(file, "pfad.ntx");
  dbf_test::WriteNtxIndependently(index, file.Path(), "UPPER(DATEI)", NtxOrder::kGerman);
  const auto verdict = [&] {
    return dbf_test::CheckNtxIndependently(index, file.Path(), NtxOrder::kGerman);
  };
  const dbf_test::TempDir logs;
  const std::vector<std::vector<std::string>> commands = {
      RunArgs(file, {"--protokoll", logs.File("p.csv")}),
      {"--rueckgaengig", logs.File("p.csv")},
      {"--index-neu", file.Directory()}};
  for (const std::vector<std::string>& command : commands) {
    // The odd records are the other program's; it appends now and then.
    dbf_test::ClipperStandIn other("work", file.Path(), {{index, NtxOrder::kGerman}},
                                   {"--records", "1-599/2", "--set", R"(DATEI=Z:\Amt\{n}x)"});
    other.WaitFor("done");
    const ProgramResult result = RunProgram(command);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.err;
    EXPECT_THAT(other.Stop(), StartsWith("ended "));
    EXPECT_THAT(verdict(), StartsWith("ok ")) << command[0];
  }
}

}  // namespace
