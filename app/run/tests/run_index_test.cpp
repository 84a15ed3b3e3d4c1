// The Clipper indexes beside the table through the program's run, its undo and the rebuild of
// --index-neu, each index afterwards judged by the tests' own NTX checker (ntx_checker.py,
// which shares no code with the engine): the key count, the order, every record's key, every
// page reached once. Another program is this test binary started again as a helper: it holds
// the index lock, or keeps the index open through the engine across the run.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ace.h"
#include "ace_testing.h"
#include "index_command.h"
#include "path_run.h"
#include "run_fixture.h"
#include "run_messages.h"
#include "table_opener.h"
#include "undo_command.h"

namespace {

using dbf_test::NtxOrder;
using testing::HasSubstr;
using testing::StartsWith;

constexpr int kRecords = 6000;
constexpr std::uint64_t kIndexLock = 1'000'000'000;  // the byte Clipper programs lock in a .ntx

// kRecords paths from four neighbourhoods, in turn: "C:\Daten\Büro\Akte n.pdf",
// "C:\Daten\Ärzte\Befund n.pdf", lower-case "c:\daten\übrig\rest n.txt", and "Z:\Ämter\Brief n"
// or "Z:\Bau\Plan n", which byte order and German order place differently.
std::vector<std::string> Neighbourhoods(int count) {
  std::vector<std::string> paths;
  char path[64];
  for (int n = 1; n <= count; ++n) {
    const char* form = n % 4 == 0   ? "C:\\Daten\\Büro\\Akte %05d.pdf"
                       : n % 4 == 1 ? "C:\\Daten\\Ärzte\\Befund %05d.pdf"
                       : n % 4 == 2 ? "c:\\daten\\übrig\\rest %05d.txt"
                       : n % 8 == 3 ? "Z:\\Ämter\\Brief %05d"
                                    : "Z:\\Bau\\Plan %05d";
    std::snprintf(path, sizeof path, form, n);
    paths.emplace_back(path);
  }
  return paths;
}

// NAME C(8) "R<n>", DATEI C(40), NR N(8) n, DATUM D: the fields the key forms use.
dbf_test::TableDef IndexedTable(const std::vector<std::string>& paths) {
  dbf_test::PathTableLayout layout;
  layout.before = {{{"NAME", 'C', 8}, "R", true}};
  layout.path = {"DATEI", 'C', 40};
  layout.after = {{{"NR", 'N', 8}, "", true}, {{"DATUM", 'D', 8}, "20240115", false}};
  return dbf_test::PathTable(paths, layout);
}

std::uint16_t Counter(const std::string& index) {
  const std::string bytes = dbf_test::ReadFileBytes(index);
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2]) |
                                    (static_cast<unsigned char>(bytes[3]) << 8));
}

// Calls `between` with the count of records after each record of the run.
class BetweenListener : public RunListener {
 public:
  explicit BetweenListener(std::function<void(int)> between) : between_(std::move(between)) {}
  void BetweenRecords() override {
    if (between_) between_(++records_);
  }

 private:
  std::function<void(int)> between_;
  int records_ = 0;
};

// The table beside its indexes, opened with the program's components for each run.
class IndexedDirectory {
 public:
  explicit IndexedDirectory(const std::vector<std::string>& paths = Neighbourhoods(kRecords))
      : file_(IndexedTable(paths)) {}
  const std::string& Table() const { return file_.Path(); }
  std::string Index(const std::string& name = "pfad.ntx") const {
    return file_.Directory() + "/" + name;
  }
  std::string Log(int n) const { return logs_.File("lauf" + std::to_string(n) + ".csv"); }
  const RunTableFile& File() const { return file_; }

  struct Outcome {
    RunSummary summary;
    std::string error;  // empty when the run finished
  };
  // The run from the first record with its own log (Log(n)); a run refused for its indexes
  // has the refusal's text as its error, beginning with "refused: ".
  Outcome Run(const std::string& oldText, const std::string& newText, int n = 1,
              std::function<void(int)> between = {}, const TIndexChoices& choices = {}) {
    TableOpener components;
    components.OpenTable(file_.Directory());
    BetweenListener listener(std::move(between));
    Outcome outcome;
    try {
      outcome.summary = RunPathRewrite(*components.table, RunTexts{oldText, newText},
                                       RunOptions{Log(n), nullptr, choices}, listener);
    } catch (const EIndexesNotKept& refused) {
      outcome.error = "refused: " + DescribeIndexRefusal(refused);
    } catch (const Exception& e) {
      outcome.error = e.Message();
    }
    return outcome;
  }
  Outcome Run(const std::string& oldText, const std::string& newText, int n,
              const TIndexChoices& choices) {
    return Run(oldText, newText, n, {}, choices);
  }
  // The undo's printed lines, and its exit code in *code ("refused: ..." and 4 when refused
  // for its indexes).
  std::string Undo(int n, int* code = nullptr, const TIndexChoices& choices = {}) {
    std::ostringstream out;
    int exit = 0;
    try {
      exit = UndoFromLog(Log(n), choices, out);
    } catch (const EIndexesNotKept& refused) {
      exit = 4;
      out << "refused: " << DescribeIndexRefusal(refused);
    }
    if (code != nullptr) *code = exit;
    return out.str();
  }
  std::string Rebuild(const TIndexChoices& choices = {}) {
    std::ostringstream out;
    try {
      RebuildIndexesFromCommandLine(file_.Directory(), choices, out);
    } catch (const Exception& e) {
      out << "failed: " << e.Message();
    }
    return out.str();
  }
  std::string Verdict(NtxOrder order, const std::string& name = "pfad.ntx") const {
    return dbf_test::CheckNtxIndependently(Index(name), Table(), order);
  }

 private:
  RunTableFile file_;
  dbf_test::TempDir logs_;
};

std::string Sound(int keys) { return "ok " + std::to_string(keys) + " "; }

// --- Every key form, both orders, through run and undo -------------------------------------

struct FormCase {
  const char* name;
  const char* expression;
  NtxOrder order;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name << " " << c.expression; }

class IndexFormTest : public testing::TestWithParam<FormCase> {};

// A quarter of the keys, all of one neighbourhood, leave for another place in the order:
// pages merge where they leave and split where they arrive; the undo brings them back, and a
// second run moves another neighbourhood to the front.
TEST_P(IndexFormTest, RunAndUndoKeepTheIndexValid) {
  const FormCase& c = GetParam();
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), c.expression, c.order);
  const std::uint16_t counter = Counter(dir.Index());
  const std::string kept = std::string("Der Index pfad.ntx ist gepflegt (") +
                           (c.order == NtxOrder::kGerman ? "deutsche Sortierfolge" : "Bytefolge") +
                           ").";

  const IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Büro", "D:\\Ablage\\Buero");
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.summary.changed, std::uint32_t{kRecords / 4});
  EXPECT_THAT(DescribeSummary(run.summary), testing::EndsWith("\n" + kept));
  EXPECT_THAT(dir.Verdict(c.order), StartsWith(Sound(kRecords)));
  EXPECT_NE(Counter(dir.Index()), counter) << "programs that cached the index would not reread it";
  // The log names the index and the order the run kept it in, with the run's first lines.
  const std::string log = WithRunsNumbered(dbf_test::ReadFileBytes(dir.Log(1)));
  EXPECT_TRUE(log.starts_with(kLogHeader + "L1;Index;" + dir.Table() + ";;pfad.ntx;" +
                              (c.order == NtxOrder::kGerman ? "deutsch" : "bytes") + "\r\n"))
      << log.substr(0, 300);

  int code = -1;
  const std::string undo = dir.Undo(1, &code);
  EXPECT_EQ(code, 0) << undo;
  EXPECT_THAT(undo, testing::EndsWith(kept + "\n"));
  EXPECT_THAT(dir.Verdict(c.order), StartsWith(Sound(kRecords)));

  ASSERT_EQ(dir.Run("C:\\Daten\\Ärzte", "A:\\Ärzte", 2).error, "");
  EXPECT_THAT(dir.Verdict(c.order), StartsWith(Sound(kRecords)));
}

std::vector<FormCase> FormCases() {
  const std::pair<const char*, const char*> forms[] = {
      {"Upper", "UPPER(DATEI)"},
      {"Plain", "DATEI"},
      {"LeftAndStr", "LEFT(DATEI,20)+STR(NR,8)"},
      {"DateAndUpper", "DTOS(DATUM)+UPPER(DATEI)"},
      {"SubstrAndStrWithDecimals", "SUBSTR(DATEI,4,30)+STR(NR,10,2)"}};
  std::vector<FormCase> cases;
  for (const auto& [name, expression] : forms) {
    cases.push_back({name, expression, NtxOrder::kBytes});
    cases.push_back({name, expression, NtxOrder::kGerman});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Forms, IndexFormTest, testing::ValuesIn(FormCases()),
                         [](const auto& info) {
                           return std::string(info.param.name) +
                                  (info.param.order == NtxOrder::kGerman ? "German" : "Bytes");
                         });

// --- Indexes not kept ---------------------------------------------------------------------------

// What makes an index one the tool does not keep: bytes of its header, written over a sound
// index, or another program's change of the table that the index does not follow. An index of
// the table whose key names DATEI refuses the run before anything is written; left by the
// user's choice (--index-lassen), it stays byte for byte and is named, and the run keeps the
// sound index beside it. One whose key does not name DATEI is only named.
struct NotKeptCase {
  const char* name;
  const char* expression;
  std::vector<std::pair<std::size_t, std::string>> header;  // offset, bytes
  bool behindItsTable;
  std::string reason;  // why it is not kept: as the refusal says it, or the report
  bool refuses;        // its key names DATEI
};

void PrintTo(const NotKeptCase& c, std::ostream* os) { *os << c.name; }

class IndexNotKeptTest : public testing::TestWithParam<NotKeptCase> {};

TEST_P(IndexNotKeptTest, RefusesTheRunOrStaysByteForByteWhenLeftAndIsNamed) {
  const NotKeptCase& c = GetParam();
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index("a.ntx"), dir.Table(), c.expression, NtxOrder::kGerman);
  std::string bytes = dbf_test::ReadFileBytes(dir.Index("a.ntx"));
  for (const auto& [offset, patch] : c.header) bytes.replace(offset, patch.size(), patch);
  dbf_test::WriteFileBytes(dir.Index("a.ntx"), bytes);
  if (c.behindItsTable) WritePathAsAnotherProgram(dir.File(), 7, "E:\\Neu\\sieben.pdf");
  // A sound index beside it, of the table as it now stands.
  dbf_test::WriteNtxIndependently(dir.Index("b.ntx"), dir.Table(), "UPPER(DATEI)",
                                  NtxOrder::kGerman);
  const std::string table = dbf_test::ReadFileBytes(dir.Table());
  const std::string sound = dbf_test::ReadFileBytes(dir.Index("b.ntx"));

  if (c.refuses) {
    const IndexedDirectory::Outcome refused = dir.Run("C:\\Daten\\Büro", "D:\\Ablage");
    EXPECT_THAT(refused.error, StartsWith("refused: Abgelehnt, nichts geschrieben:\nDer Index "
                                          "a.ntx kann nicht gepflegt werden: "));
    EXPECT_THAT(refused.error, HasSubstr("kann nicht gepflegt werden: " + c.reason));
    EXPECT_THAT(refused.error, HasSubstr("--index-lassen"));
    EXPECT_EQ(dbf_test::ReadFileBytes(dir.Table()), table);
    EXPECT_EQ(dbf_test::ReadFileBytes(dir.Index("b.ntx")), sound);
    EXPECT_FALSE(std::filesystem::exists(dir.Log(1))) << "a log of a run that wrote nothing";
  }
  const IndexedDirectory::Outcome run =
      dir.Run("C:\\Daten\\Büro", "D:\\Ablage", 1,
              c.refuses ? TIndexChoices{{}, {"a.ntx"}, {}} : TIndexChoices{});
  ASSERT_EQ(run.error, "");
  const std::string report = DescribeSummary(run.summary);
  if (c.refuses) {
    EXPECT_THAT(report, HasSubstr("\nDer Index a.ntx bleibt, wie er ist (so gewählt); da sein "
                                  "Schlüssel das Feld 'DATEI' nennt, muss ihn das Programm, dem er "
                                  "gehört, neu aufbauen."));
  } else {
    EXPECT_THAT(report, HasSubstr(c.reason));
  }
  EXPECT_THAT(report, HasSubstr("\nDer Index b.ntx ist gepflegt (deutsche Sortierfolge)."));
  EXPECT_EQ(dbf_test::ReadFileBytes(dir.Index("a.ntx")), bytes) << "an index not kept was written";
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman, "b.ntx"), StartsWith(Sound(kRecords)));
}

const NotKeptCase kNotKeptCases[] = {
    {"Unique",
     "UPPER(DATEI)",
     {{278, std::string(1, '\1')}},
     false,
     "er ist eindeutig (UNIQUE)",
     true},
    {"UniqueOnAnotherField",
     "NAME",
     {{278, std::string(1, '\1')}},
     false,
     "a.ntx wird nicht gepflegt: er ist eindeutig (UNIQUE)",
     false},
    {"Descending",
     "UPPER(DATEI)",
     {{280, std::string(1, '\1')}},
     false,
     "er ist absteigend (DESCEND)",
     true},
    {"ForCondition",
     "UPPER(DATEI)",
     {{282, std::string("!DELETED()\0", 11)}},
     false,
     "er hat die FOR-Bedingung „!DELETED()“",
     true},
    {"KeyOfAnotherFunction",
     "UPPER(DATEI)",
     {{22, std::string("TRIM(DATEI)\0", 12)}},
     false,
     "Den Schlüsselausdruck „TRIM(DATEI)“ wertet das Werkzeug nicht aus",
     true},
    {"DamagedHeader",
     "UPPER(DATEI)",
     {{4, std::string("\xFF\xFF\xFF\x7F", 4)}},
     false,
     "sie ist kein gültiger Clipper-Index: die Wurzelseite",
     true},
    {"AnotherLockScheme",
     "UPPER(DATEI)",
     {{0, std::string("\x16", 1)}},
     false,
     "sie ist kein gültiger Clipper-Index: die Kennung 0x0016",
     true},
    {"BehindItsTable",
     "UPPER(DATEI)",
     {},
     true,
     "er passt nicht zur Tabelle: der Schlüssel von Satz 7",
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, IndexNotKeptTest, testing::ValuesIn(kNotKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An index whose keys fit both orders (no umlaut in any) cannot take a key with an umlaut: the
// plan finds it before the first write, the run is refused with the order to name, and named,
// the index is kept in it.
TEST(IndexOrderUnknownTest, ANewKeyWithAnUmlautNeedsItsOrderNamed) {
  std::vector<std::string> paths;
  for (int n = 1; n <= 500; ++n) paths.push_back("C:\\Daten\\Akte " + std::to_string(n));
  IndexedDirectory dir(paths);
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kGerman);
  ASSERT_EQ(dir.Run("C:\\Daten\\Akte 1", "C:\\Daten\\Ablage 1").error, "");
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(500)));
  const std::string before = dbf_test::ReadFileBytes(dir.Index());
  const IndexedDirectory::Outcome refused = dir.Run("C:\\Daten\\Akte", "C:\\Daten\\Büro", 2);
  EXPECT_THAT(refused.error, HasSubstr("Der Index pfad.ntx kann nicht gepflegt werden: seine "
                                       "Sortierfolge ist aus seinen Schlüsseln nicht zu erkennen"));
  EXPECT_THAT(refused.error, HasSubstr("--index-ordnung NAME=deutsch"));
  EXPECT_EQ(dbf_test::ReadFileBytes(dir.Index()), before);
  const IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Akte", "C:\\Daten\\Büro", 2,
                                                {{}, {}, {{"pfad.ntx", TIndexOrder::German}}});
  ASSERT_EQ(run.error, "");
  EXPECT_THAT(DescribeSummary(run.summary),
              testing::EndsWith("\nDer Index pfad.ntx ist gepflegt (deutsche Sortierfolge)."));
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(500)));
}

// Keys that only the moved records showed in the German order: once the run moved them, the
// index's keys show no order. The log names the one the run kept it in, and the undo keeps the
// index in it; from a log without that line (one written by hand, say) the undo needs it named,
// and the rebuild of keys without umlauts none.
TEST(IndexOrderUnknownTest, AnUndoAfterTheOrdersOnlyWitnessesMovedKeepsTheOrderOfItsLog) {
  std::vector<std::string> paths;
  for (int n = 1; n <= 400; ++n) {
    paths.push_back((n % 10 == 0 ? "C:\\Daten\\Ärzte " : "C:\\Daten\\Bau ") + std::to_string(n));
  }
  IndexedDirectory dir(paths);
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kGerman);
  const IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Ä", "C:\\Daten\\C");
  ASSERT_EQ(run.error, "");
  EXPECT_THAT(DescribeSummary(run.summary),
              testing::EndsWith("\nDer Index pfad.ntx ist gepflegt (deutsche Sortierfolge)."));
  const std::string log = dbf_test::ReadFileBytes(dir.Log(1));
  const std::size_t indexLine = log.find(";Index;");
  ASSERT_NE(indexLine, std::string::npos) << log;
  ASSERT_THAT(log.substr(indexLine),
              StartsWith(";Index;" + dir.Table() + ";;pfad.ntx;deutsch\r\n"));
  const std::size_t lineStart = log.rfind('\n', indexLine) + 1;
  std::string unnamed = log;
  unnamed.erase(lineStart, log.find('\n', indexLine) + 1 - lineStart);
  dbf_test::WriteFileBytes(dir.Log(2), unnamed);

  int code = -1;
  const std::string refused = dir.Undo(2, &code);
  EXPECT_EQ(code, 4) << refused;
  EXPECT_THAT(refused, HasSubstr("Sortierfolge ist aus seinen Schlüsseln nicht zu erkennen"));
  EXPECT_THAT(dir.Rebuild(), HasSubstr("Der Index pfad.ntx ist neu aufgebaut."))
      << "keys without umlauts need no order";
  const std::string undo = dir.Undo(1, &code);
  EXPECT_EQ(code, 0) << undo;
  EXPECT_THAT(undo,
              testing::EndsWith("Der Index pfad.ntx ist gepflegt (deutsche Sortierfolge).\n"));
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(400)));
  const TIndexChoices german{{}, {}, {{"", TIndexOrder::German}}};
  EXPECT_EQ(dir.Rebuild(german), "Der Index pfad.ntx ist neu aufgebaut (deutsche Sortierfolge).\n");
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(400)));
}

// --- Behind its table, and the repair -------------------------------------------------------

// A change the index did not follow (a killed run, another program) is found by the next run or
// undo, which is refused naming the repair; after --index-neu the index is sound and kept again.
TEST(IndexRepairTest, TheNextRunOrUndoNamesAnIndexBehindAndTheRebuildMendsIt) {
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kGerman);
  ASSERT_EQ(dir.Run("C:\\Daten\\Büro", "D:\\Ablage").error, "");
  WritePathAsAnotherProgram(dir.File(), 12, "E:\\anders\\12.pdf");
  int code = -1;
  const std::string undo = dir.Undo(1, &code);
  EXPECT_EQ(code, 4);
  EXPECT_THAT(undo, HasSubstr("\nDer Index pfad.ntx kann nicht gepflegt werden: er passt nicht "
                              "zur Tabelle: "));
  EXPECT_THAT(dir.Run("C:\\Daten\\Ärzte", "A:\\Ärzte", 2).error,
              HasSubstr("pfad.ntx kann nicht gepflegt werden"));
  EXPECT_EQ(dir.Rebuild(), "Der Index pfad.ntx ist neu aufgebaut (deutsche Sortierfolge).\n");
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(kRecords)));
  EXPECT_EQ(dir.Undo(1, &code).find("refused"), std::string::npos);
  EXPECT_EQ(code, 3) << "record 12 was changed since the run";
  const IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Ärzte", "A:\\Ärzte", 2);
  ASSERT_EQ(run.error, "");
  EXPECT_THAT(DescribeSummary(run.summary),
              testing::EndsWith("\nDer Index pfad.ntx ist gepflegt (deutsche Sortierfolge)."));
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(kRecords)));
}

// The index's last flush fails (a full disk): the run stops, and what it says of the index is
// that it is not kept and how to build it anew, not that it is kept.
TEST(IndexWriteFailureTest, AnIndexWhoseWriteFailedIsNamedNotKept) {
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kGerman);
  // The table's flush goes through, the index's after it does not.
  AceTestingFailAfter(ACE_TESTING_SYNC, 1, ENOSPC);
  const IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Büro", "D:\\Ablage");
  AceTestingClearFaults();
  EXPECT_THAT(run.error, HasSubstr("pfad.ntx"));
  EXPECT_THAT(run.error, HasSubstr("\nDer Lauf hat angehalten, nachdem er "));
  EXPECT_THAT(run.error, testing::Not(HasSubstr("ist gepflegt")));
  EXPECT_THAT(run.error, HasSubstr("neu aufbauen lässt er sich auch mit vellamor --index-neu"));
}

// The user's new row, pending when the run starts, is saved as a new record: its key goes in.
TEST(IndexNewRowTest, APendingNewRowGetsItsKey) {
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "LEFT(DATEI,20)+STR(NR,8)",
                                  NtxOrder::kBytes);
  TableOpener components;
  components.OpenTable(dir.File().Directory());
  TAdsTable& table = *components.table;
  table.SetRecNo(kRecords);
  table.Append();
  table.FieldByName("datei")->SetAsString("C:\\Daten\\Büro\\neu.pdf");
  table.FieldByName("nr")->SetAsString("77");
  BetweenListener listener({});
  const RunSummary summary = RunPathRewrite(table, RunTexts{"C:\\Daten\\Büro", "D:\\Ablage"},
                                            RunOptions{dir.Log(1), nullptr}, listener);
  EXPECT_EQ(summary.changed, 1u);
  EXPECT_THAT(dir.Verdict(NtxOrder::kBytes), StartsWith(Sound(kRecords + 1)));
}

// --- Other programs ------------------------------------------------------------------------

// This test binary started again as another program beside the run (main below): it reads one
// command a line and answers each with one line.
//   lock            the index's exclusive lock as Clipper-compatible programs take it: "locked"
//                   or "refused"
//   lock-for MS     the same, released MS milliseconds after the answer
//   open            the table and its indexes through the engine, checked: the index's state
//   change RECNO PATH  as a Clipper program would: the record's datei set to PATH under the
//                   record's lock, its keys replaced under the index lock, then written: the
//                   code and the index's state
class OtherProgram {
 public:
  OtherProgram(const std::string& table, const std::string& index) {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").native();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      execl(self.c_str(), self.c_str(), "--other-program", table.c_str(), index.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    to_ = toChild[1];
    from_ = fromChild[0];
  }
  ~OtherProgram() {
    close(to_);
    close(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  std::string Ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    std::string answer;
    char c = 0;
    while (read(from_, &c, 1) == 1 && c != '\n') answer += c;
    return answer;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

// The other program's side.
int OtherProgramMain(const std::string& tablePath, const std::string& indexPath) {
  const int fd = open(indexPath.c_str(), O_RDWR | O_CLOEXEC);
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ADSHANDLE indexes = 0;
  const auto state = [&] {
    UNSIGNED16 s = 9;
    UNSIGNED16 collation = 0;
    char reason[1000];
    UNSIGNED16 length = sizeof reason;
    AdsGetIndexState(indexes, 1, &s, &collation, reason, &length);
    return std::to_string(s);
  };
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "lock" || command == "lock-for") {
      struct flock range = dbf_test::LockRequest(F_WRLCK, {kIndexLock, 1});
      const bool locked = fcntl(fd, F_OFD_SETLK, &range) == 0;
      std::cout << (locked ? "locked" : "refused") << std::endl;
      int ms = 0;
      if (locked && command == "lock-for" && words >> ms) {
        usleep(static_cast<useconds_t>(ms) * 1000);
        range.l_type = F_UNLCK;
        fcntl(fd, F_OFD_SETLK, &range);
      }
    } else if (command == "open") {
      const bool opened = AdsConnect("/", &connection) == AE_SUCCESS &&
                          AdsOpenTable(connection, tablePath.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0,
                                       &table) == AE_SUCCESS &&
                          AdsOpenIndexesBeside(table, &indexes) == AE_SUCCESS &&
                          AdsCheckIndexes(indexes) == AE_SUCCESS;
      std::cout << (opened ? state() : "failed") << std::endl;
    } else if (command == "change") {
      UNSIGNED32 recno = 0;
      std::string path;
      words >> recno >> path;
      UNSIGNED32 code = AdsGotoRecord(table, recno);
      if (code == AE_SUCCESS) code = AdsLockRecord(table, recno);
      if (code == AE_SUCCESS) {
        code = AdsSetField(table, 2, reinterpret_cast<const UNSIGNED8*>(path.data()),
                           static_cast<UNSIGNED32>(path.size()));
      }
      if (code == AE_SUCCESS) code = AdsWriteRecord(table);
      AdsUnlockRecord(table, recno);
      const UNSIGNED32 written = AdsWriteIndexes(indexes);
      if (code == AE_SUCCESS) code = written;
      std::cout << code << " " << state() << std::endl;
    } else {
      std::cout << "unknown" << std::endl;
    }
  }
  if (connection != 0) AdsDisconnect(connection);
  return 0;
}

// The run's first check waits for another program's lock (the engine waits about two seconds)
// and then keeps the index; one held past the wait stops the run before anything is written.
TEST(IndexLockTest, TheRunWaitsItsTurnOrStopsBeforeWriting) {
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kGerman);
  const std::string table = dbf_test::ReadFileBytes(dir.Table());
  const std::string index = dbf_test::ReadFileBytes(dir.Index());
  {
    OtherProgram other(dir.Table(), dir.Index());
    ASSERT_EQ(other.Ask("lock"), "locked");
    const IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Büro", "D:\\Ablage");
    EXPECT_EQ(run.error, "vellamor: Fehler 5035: Der Index " + dir.Index() +
                             " ist von einem anderen Programm gesperrt; er wurde nicht geändert");
    EXPECT_EQ(dbf_test::ReadFileBytes(dir.Table()), table);
    EXPECT_EQ(dbf_test::ReadFileBytes(dir.Index()), index);
    EXPECT_FALSE(std::filesystem::exists(dir.Log(1)));
  }
  OtherProgram other(dir.Table(), dir.Index());
  ASSERT_EQ(other.Ask("lock-for 500"), "locked");
  const IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Büro", "D:\\Ablage");
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.summary.changed, std::uint32_t{kRecords / 4});
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(kRecords)));
}

// Between two of the run's batches another program takes the index lock (the run stands still
// until it has answered, and it is refused while a batch holds the lock). Returns the run.
IndexedDirectory::Outcome RunWithLockTakenBetweenBatches(IndexedDirectory& dir, OtherProgram& other,
                                                         const std::string& command) {
  bool taken = false;
  IndexedDirectory::Outcome run = dir.Run("C:\\Daten\\Büro", "D:\\Ablage", 1, [&](int) {
    if (!taken) taken = other.Ask(command) == "locked";
  });
  EXPECT_TRUE(taken);
  return run;
}

TEST(IndexLockTest, HeldBrieflyBetweenBatchesTheRunWaitsItsTurn) {
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kBytes);
  OtherProgram other(dir.Table(), dir.Index());
  const IndexedDirectory::Outcome run = RunWithLockTakenBetweenBatches(dir, other, "lock-for 300");
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.summary.changed, std::uint32_t{kRecords / 4});
  EXPECT_THAT(dir.Verdict(NtxOrder::kBytes), StartsWith(Sound(kRecords)));
}

// Held past the wait, the run stops with every record it saved in the index and nothing half
// written; once the other program lets go, a second run completes the rest.
TEST(IndexLockTest, HeldPastTheWaitBetweenBatchesTheRunStopsWithNothingHalfWritten) {
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kBytes);
  {
    OtherProgram other(dir.Table(), dir.Index());
    const IndexedDirectory::Outcome run = RunWithLockTakenBetweenBatches(dir, other, "lock");
    EXPECT_THAT(run.error, StartsWith("vellamor: Fehler 5035: Der Index " + dir.Index() +
                                      " ist von einem anderen Programm gesperrt"));
    EXPECT_THAT(run.error, HasSubstr("\nDer Lauf hat angehalten, nachdem er "));
    EXPECT_THAT(run.error, testing::EndsWith("\nDer Index pfad.ntx ist gepflegt (Bytefolge)."));
    EXPECT_THAT(dir.Verdict(NtxOrder::kBytes), StartsWith(Sound(kRecords)));
  }
  const IndexedDirectory::Outcome rest = dir.Run("C:\\Daten\\Büro", "D:\\Ablage", 2);
  ASSERT_EQ(rest.error, "");
  EXPECT_GT(rest.summary.changed, 0u);
  EXPECT_LT(rest.summary.changed, std::uint32_t{kRecords / 4});
  EXPECT_THAT(dir.Verdict(NtxOrder::kBytes), StartsWith(Sound(kRecords)));
}

// A program that read the index before the run (and cached its pages) sees the counter the run
// raised, reads the index anew and finds the run's new keys: its own change of a record the
// run changed finds the old key it takes out, and the index stays sound.
TEST(IndexOtherReaderTest, AProgramThatReadTheIndexBeforeFindsTheNewKeysAfter) {
  IndexedDirectory dir;
  dbf_test::WriteNtxIndependently(dir.Index(), dir.Table(), "UPPER(DATEI)", NtxOrder::kGerman);
  OtherProgram other(dir.Table(), dir.Index());
  ASSERT_EQ(other.Ask("open"), std::to_string(ADS_INDEX_KEPT));
  ASSERT_EQ(other.Ask("change 3 Z:\\Aemter\\frueher"), "0 " + std::to_string(ADS_INDEX_KEPT));
  ASSERT_EQ(dir.Run("C:\\Daten\\Büro", "D:\\Ablage").error, "");
  // Record 4 holds a path the run changed.
  EXPECT_EQ(other.Ask("change 4 Y:\\danach"), "0 " + std::to_string(ADS_INDEX_KEPT));
  EXPECT_THAT(dir.Verdict(NtxOrder::kGerman), StartsWith(Sound(kRecords)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--other-program") {
    return OtherProgramMain(argv[2], argv[3]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
