// The run's log as the undo reads it: every field as the run wrote it, quoting and formula
// escape undone, lines counted as a text editor counts them, from the start and from the end
// alike, whatever the size of the blocks read; a torn last line left out and reported; anything
// else that is not such a log refused with the line and the fault. And the check before a run
// appends to a file.
#include "run_log_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "dbf_test_support.h"
#include "run_log_format.h"

namespace {

const std::string kStart(run_log_format::kHeader);

// Block sizes that cut lines, fields, the BOM and CR LF everywhere, and the program's own.
const std::vector<std::size_t> kBlockSizes = {1, 2, 7, 64, RunLogReader::kBlockBytes};

struct ReadLog {
  std::vector<LoggedChange> forward;
  std::vector<LoggedChange> backward;
  RunLogExtent extent;
};

ReadLog Read(const std::string& path, std::size_t blockBytes) {
  ReadLog read;
  RunLogReader reader(path, blockBytes);
  read.extent = reader.ReadForward([&read](const LoggedChange& c) { read.forward.push_back(c); });
  reader.ReadBackward([&read](const LoggedChange& c) { read.backward.push_back(c); });
  return read;
}

std::string Describe(const LoggedChange& c) {
  return c.table + "|" + std::to_string(c.recno) + "|" + c.oldPath + "|" + c.newPath + "|" +
         std::to_string(c.line);
}

std::vector<std::string> Described(const std::vector<LoggedChange>& changes) {
  std::vector<std::string> lines;
  for (const LoggedChange& c : changes) lines.push_back(Describe(c));
  return lines;
}

// Reads `text` as a log with every block size; expects the same changes from both ends.
ReadLog ReadEveryWay(const std::string& text) {
  const dbf_test::TempDir dir;
  const std::string path = dir.File("p.csv");
  dbf_test::WriteFileBytes(path, text);
  ReadLog first;
  for (const std::size_t blockBytes : kBlockSizes) {
    ReadLog read = Read(path, blockBytes);
    std::vector<LoggedChange> reversed(read.backward.rbegin(), read.backward.rend());
    EXPECT_EQ(Described(reversed), Described(read.forward)) << "block " << blockBytes;
    if (blockBytes == kBlockSizes.front()) {
      first = std::move(read);
      continue;
    }
    EXPECT_EQ(Described(read.forward), Described(first.forward)) << "block " << blockBytes;
    EXPECT_EQ(read.extent.changes, first.extent.changes) << "block " << blockBytes;
    EXPECT_EQ(read.extent.tornLine, first.extent.tornLine) << "block " << blockBytes;
  }
  return first;
}

TEST(RunLogReaderTest, ReadsEveryFieldWithItsQuotingAndEscapeUndoneAndTheLineItBeginsOn) {
  const std::string log =
      kStart +
      "/srv/daten/vellamor.dbf;17;C:\\Daten\\a.pdf;D:\\Ablage\\a.pdf\r\n"
      "/srv/daten/vellamor.dbf;3;\"C:\\Daten\\x;y \"\"z\"\".pdf\";\"D:\\A\r\nB\"\r\n"
      "\"/srv/zwei;ten/VELLAMOR.DBF\";4;;D:\\leer\r\n"
      "/srv/daten/vellamor.dbf;5;\"'=HYPERLINK(\"\"x\"\")\";\"'=A1;B1\"\r\n"
      "/srv/daten/vellamor.dbf;6;'''zwei;''\r\n";
  const ReadLog read = ReadEveryWay(log);
  EXPECT_EQ(read.extent.changes, 5u);
  EXPECT_EQ(read.extent.tornLine, 0u);
  EXPECT_EQ(
      Described(read.forward),
      (std::vector<std::string>{"/srv/daten/vellamor.dbf|17|C:\\Daten\\a.pdf|D:\\Ablage\\a.pdf|2",
                                "/srv/daten/vellamor.dbf|3|C:\\Daten\\x;y \"z\".pdf|D:\\A\r\nB|3",
                                // the quoted line break of line 3 counts
                                "/srv/zwei;ten/VELLAMOR.DBF|4||D:\\leer|5",
                                // exactly one escape taken off, inside quotes too
                                "/srv/daten/vellamor.dbf|5|=HYPERLINK(\"x\")|=A1;B1|6",
                                "/srv/daten/vellamor.dbf|6|''zwei|'|7"}));
}

TEST(RunLogReaderTest, ALogWithItsHeaderOnlyHoldsNoChange) {
  const ReadLog read = ReadEveryWay(kStart);
  EXPECT_TRUE(read.forward.empty());
  EXPECT_EQ(read.extent.changes, 0u);
  EXPECT_EQ(read.extent.tornLine, 0u);
}

// What AppendField writes, ReadField reads back exactly: the texts a spreadsheet would take for
// a formula, quotes, separators and line breaks, alone and together.
TEST(RunLogFormatTest, EveryTextReadsBackAsWritten) {
  const std::vector<std::string> texts = {"",
                                          "C:\\a.pdf",
                                          "=1+1",
                                          "+49 30",
                                          "-x",
                                          "@SUMME(A1)",
                                          "\tTAB",
                                          "\rCR",
                                          "'",
                                          "''",
                                          "'=",
                                          "a;b",
                                          "\"",
                                          "a\"\"b",
                                          "=\"x\";\"y\"",
                                          "\r\n",
                                          "'\r\n;\"",
                                          "D:\\Ablage\\Büro",
                                          "a'",
                                          "x=y",
                                          " =leer davor",
                                          "=HYPERLINK(\"http://h/?\"&A1;\"C:\\alt\")"};
  for (const std::string& text : texts) {
    std::string line;
    run_log_format::AppendField(line, text);
    // The cell as a spreadsheet sees it, its quotes taken off.
    const std::string_view cell = std::string_view(line).substr(line.starts_with('"') ? 1 : 0);
    EXPECT_TRUE(cell.empty() || std::string_view("=+-@\t\r").find(cell.front()) == cell.npos)
        << "a spreadsheet would take " << line << " for a formula";
    line += "\r\n";
    std::string field;
    const run_log_format::FieldRead read = run_log_format::ReadField(line, 0, field);
    EXPECT_EQ(read.end, run_log_format::FieldEnd::kLineEnd) << line;
    EXPECT_EQ(read.next, line.size()) << line;
    EXPECT_EQ(field, text) << line;
  }
}

// A torn last line: left out and reported; the complete lines before it count.
struct TornCase {
  const char* name;
  std::string text;
  std::uint64_t changes;
  std::uint64_t tornLine;
};
void PrintTo(const TornCase& c, std::ostream* os) { *os << c.name; }

class RunLogReaderTornTest : public testing::TestWithParam<TornCase> {};

TEST_P(RunLogReaderTornTest, IsLeftOutAndReportedWithItsNumber) {
  const ReadLog read = ReadEveryWay(GetParam().text);
  EXPECT_EQ(read.extent.changes, GetParam().changes);
  EXPECT_EQ(read.forward.size(), GetParam().changes);
  EXPECT_EQ(read.extent.tornLine, GetParam().tornLine);
}

const std::string kLine2 = "/t/vellamor.dbf;1;a;b\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogReaderTornTest,
    testing::Values(
        TornCase{"EmptyFile", "", 0, 1}, TornCase{"PartOfTheBom", "\xEF\xBB", 0, 1},
        TornCase{"BomOnly", "\xEF\xBB\xBF", 0, 1},
        TornCase{"HeaderCut", "\xEF\xBB\xBFTabelle;Sa", 0, 1},
        TornCase{"HeaderWithoutLf", "\xEF\xBB\xBFTabelle;Satz;Alt;Neu\r", 0, 1},
        TornCase{"InTheLastField", kStart + kLine2 + "/t/vellamor.dbf;2;a;D:\\Abl", 1, 3},
        TornCase{"BetweenCrAndLf", kStart + kLine2 + "/t/vellamor.dbf;2;a;b\r", 1, 3},
        TornCase{"AfterASeparator", kStart + kLine2 + "/t/vellamor.dbf;", 1, 3},
        TornCase{"InTheTablesPath", kStart + kLine2 + "/t/vel", 1, 3},
        TornCase{"InsideQuotes", kStart + kLine2 + "/t/vellamor.dbf;2;\"a;b", 1, 3},
        TornCase{"AfterADoubledQuote", kStart + kLine2 + "/t/vellamor.dbf;2;\"a\"\"", 1, 3},
        TornCase{"AfterAQuotedLineBreak",
                 kStart + "/t/vellamor.dbf;1;\"a\r\nb\";c\r\n/t/vellamor.dbf;2;x", 1, 4}),
    [](const testing::TestParamInfo<TornCase>& info) { return info.param.name; });

// Refused whole, naming the line and the fault.
struct MalformedCase {
  const char* name;
  std::string text;
  std::string expected;  // the error's message ends with this
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class RunLogReaderMalformedTest
    : public testing::TestWithParam<std::tuple<MalformedCase, std::size_t>> {};

TEST_P(RunLogReaderMalformedTest, IsRefusedNamingTheLineAndTheFault) {
  const auto& [c, blockBytes] = GetParam();
  const dbf_test::TempDir dir;
  const std::string path = dir.File("p.csv");
  dbf_test::WriteFileBytes(path, c.text);
  RunLogReader reader(path, blockBytes);
  try {
    reader.ReadForward();
    FAIL() << "accepted";
  } catch (const ERunLogError& error) {
    EXPECT_TRUE(error.Message().starts_with("Protokoll " + path + ", Zeile ")) << error.Message();
    EXPECT_TRUE(error.Message().ends_with(c.expected)) << error.Message();
  }
}

const std::string kLongLine =
    "/t/vellamor.dbf;2;" + std::string(RunLogReader::kLongestLine, 'a') + ";b\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogReaderMalformedTest,
    testing::Combine(
        testing::Values(
            MalformedCase{"NoBom", "Tabelle;Satz;Alt;Neu\r\n",
                          "Zeile 1: die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein "
                          "Protokoll eines Laufs"},
            MalformedCase{"ATableFile", std::string("\x03\x7e\x0c\x12\x01\0\0\0", 8),
                          "Zeile 1: die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein "
                          "Protokoll eines Laufs"},
            MalformedCase{"OtherHeader",
                          "\xEF\xBB\xBF"
                          "Tabelle;Satz;Alt\r\n",
                          "Zeile 1: die Kopfzeile ist nicht Tabelle;Satz;Alt;Neu"},
            MalformedCase{"HeaderCutAfterSomethingElse",
                          "\xEF\xBB\xBF"
                          "Tabelle;Satz;Alt;Neu;",
                          "Zeile 1: die Kopfzeile ist nicht Tabelle;Satz;Alt;Neu"},
            MalformedCase{"ThreeFields", kStart + kLine2 + "/t/vellamor.dbf;2;a\r\n",
                          "Zeile 3: 3 Felder statt 4 (Tabelle;Satz;Alt;Neu)"},
            MalformedCase{"FiveFields", kStart + "/t/vellamor.dbf;2;a;b;c\r\n",
                          "Zeile 2: 5 Felder statt 4 (Tabelle;Satz;Alt;Neu)"},
            MalformedCase{"EmptyLine", kStart + kLine2 + "\r\n",
                          "Zeile 3: 1 Felder statt 4 (Tabelle;Satz;Alt;Neu)"},
            MalformedCase{"RecordNumberWord", kStart + "/t/vellamor.dbf;Satz;a;b\r\n",
                          "Zeile 2: \"Satz\" ist keine Satznummer"},
            MalformedCase{"RecordNumberZero", kStart + "/t/vellamor.dbf;0;a;b\r\n",
                          "Zeile 2: \"0\" ist keine Satznummer"},
            MalformedCase{"RecordNumberWithBlank", kStart + "/t/vellamor.dbf; 7;a;b\r\n",
                          "Zeile 2: \" 7\" ist keine Satznummer"},
            MalformedCase{"RecordNumberTooLarge", kStart + "/t/vellamor.dbf;4294967296;a;b\r\n",
                          "Zeile 2: \"4294967296\" ist keine Satznummer"},
            MalformedCase{"RelativeTable", kStart + "vellamor.dbf;1;a;b\r\n",
                          "Zeile 2: \"vellamor.dbf\" ist kein absoluter Pfad einer Tabelle"},
            MalformedCase{"QuoteNotClosedOverALineBreak",
                          kStart + kLine2 + "/t/vellamor.dbf;2;\"a;b\r\n/t/vellamor.dbf;3;a;b\r\n",
                          "Zeile 3: ein Anführungszeichen wird nicht geschlossen"},
            MalformedCase{"TextAfterClosingQuote", kStart + "/t/vellamor.dbf;2;\"a\"x;b\r\n",
                          "Zeile 2: nach dem schließenden Anführungszeichen folgt weder \";\" "
                          "noch das Zeilenende"},
            MalformedCase{"QuoteInUnquotedField", kStart + "/t/vellamor.dbf;2;a\"x;b\r\n",
                          "Zeile 2: ein Anführungszeichen in einem Feld, das nicht in "
                          "Anführungszeichen steht"},
            MalformedCase{"LineFeedAlone", kStart + "/t/vellamor.dbf;2;a;b\nx",
                          "Zeile 2: ein Zeilenende ohne CR LF oder ein einzelnes CR"},
            MalformedCase{"CrAlone", kStart + "/t/vellamor.dbf;2;a;b\rx\r\n",
                          "Zeile 2: ein Zeilenende ohne CR LF oder ein einzelnes CR"},
            MalformedCase{"FaultInTheTornLine", kStart + kLine2 + "/t/vellamor.dbf;2;a\"",
                          "Zeile 3: ein Anführungszeichen in einem Feld, das nicht in "
                          "Anführungszeichen steht"},
            MalformedCase{"FiveFieldsInTheTornLine", kStart + kLine2 + "/t/vellamor.dbf;2;a;b;c",
                          "Zeile 3: 5 Felder statt 4 (Tabelle;Satz;Alt;Neu)"},
            MalformedCase{"LineLongerThanAnyRunWrites", kStart + kLine2 + kLongLine,
                          "Zeile 3: die Zeile ist länger als 1 MB; so lange Zeilen schreibt kein "
                          "Lauf"},
            MalformedCase{"TornLineLongerThanAnyRunWrites",
                          kStart + kLine2 + kLongLine.substr(0, kLongLine.size() - 4),
                          "Zeile 3: die Zeile ist länger als 1 MB; so lange Zeilen schreibt kein "
                          "Lauf"}),
        testing::Values(std::size_t{3}, RunLogReader::kBlockBytes)),
    [](const testing::TestParamInfo<std::tuple<MalformedCase, std::size_t>>& info) {
      return std::string(std::get<0>(info.param).name) + "_Block" +
             std::to_string(std::get<1>(info.param));
    });

TEST(RunLogReaderTest, AFileThatCannotBeReadIsRefusedWithTheSystemsReasonInGerman) {
  try {
    const RunLogReader opened("/nonexistent/vellamor-log.csv");
    FAIL() << "opened";
  } catch (const ERunLogError& error) {
    EXPECT_EQ(error.Message(),
              "Das Protokoll /nonexistent/vellamor-log.csv kann nicht gelesen werden: Datei oder "
              "Verzeichnis nicht vorhanden (errno 2)");
  }
}

// A log long enough for many pieces, its lines of different lengths.
std::string LongLog(std::uint32_t lines) {
  std::string text = kStart;
  for (std::uint32_t n = 1; n <= lines; ++n) {
    text += "/t/vellamor.dbf;" + std::to_string(n) + ";C:\\" + std::string(n % 37, 'x') +
            ";\"D:\\;" + std::to_string(n) + "\"\r\n";
  }
  return text;
}

TEST(RunLogReaderTest, ReadsALongLogBackwardPieceByPieceAsItReadsItForward) {
  const ReadLog read = ReadEveryWay(LongLog(3000));
  ASSERT_EQ(read.forward.size(), 3000u);
  EXPECT_EQ(read.forward.back().recno, 3000u);
  EXPECT_EQ(read.forward.back().line, 3001u);
}

// The file changes between the check and the backward pass: what it then holds is not what
// was checked, and is refused rather than undone.
struct ChangedCase {
  const char* name;
  void (*change)(std::string& text);
};
void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }

class RunLogReaderChangedTest : public testing::TestWithParam<ChangedCase> {};

TEST_P(RunLogReaderChangedTest, AFileChangedAfterTheCheckIsRefusedOnTheWayBack) {
  const dbf_test::TempDir dir;
  const std::string path = dir.File("p.csv");
  std::string text = LongLog(2000);
  dbf_test::WriteFileBytes(path, text);
  RunLogReader reader(path, 4096);
  ASSERT_EQ(reader.ReadForward().changes, 2000u);
  GetParam().change(text);
  dbf_test::WriteFileBytes(path, text);
  try {
    reader.ReadBackward([](const LoggedChange&) {});
    FAIL() << "read back";
  } catch (const ERunLogError& error) {
    EXPECT_TRUE(error.Message().starts_with("Das Protokoll " + path +
                                            " hat sich geändert, seit es geprüft wurde (ab Zeile "))
        << error.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogReaderChangedTest,
    testing::Values(ChangedCase{"Cut", [](std::string& text) { text.resize(text.size() / 2); }},
                    ChangedCase{"ALineBreakLost",
                                [](std::string& text) { text.erase(text.find("\r\n", 30000), 2); }},
                    ChangedCase{
                        "ALineBreakMore",
                        [](std::string& text) { text.insert(text.find("\r\n", 30000), "\r\n"); }},
                    ChangedCase{"ANumberNoMore",
                                [](std::string& text) { text[text.find(";1000;") + 1] = 'x'; }}),
    [](const testing::TestParamInfo<ChangedCase>& info) { return info.param.name; });

TEST(RunLogReaderTest, AppendedLinesAreNotReadBackward) {
  const dbf_test::TempDir dir;
  const std::string path = dir.File("p.csv");
  dbf_test::WriteFileBytes(path, kStart + kLine2);
  RunLogReader reader(path);
  ASSERT_EQ(reader.ReadForward().changes, 1u);
  dbf_test::WriteFileBytes(path, kStart + kLine2 + "/t/vellamor.dbf;2;c;d\r\n");
  std::vector<std::uint32_t> records;
  reader.ReadBackward([&records](const LoggedChange& c) { records.push_back(c.recno); });
  EXPECT_EQ(records, std::vector<std::uint32_t>{1});
}

// --- The check before a run appends to a file --------------------------------------------------

struct AppendCase {
  const char* name;
  std::string (*make)(const dbf_test::TempDir& dir);  // the file's path
  std::string refusal;  // empty: it may be appended to; else the message, %F% for the path
};
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class CheckLogToAppendToTest : public testing::TestWithParam<AppendCase> {};

std::string Written(const dbf_test::TempDir& dir, const std::string& bytes) {
  std::string path = dir.File("protokoll.csv");
  dbf_test::WriteFileBytes(path, bytes);
  return path;
}

TEST_P(CheckLogToAppendToTest, PassesOnlyAWholeLogOfThisProgram) {
  const dbf_test::TempDir dir;
  const std::string path = GetParam().make(dir);
  const std::string bytesBefore = dbf_test::ReadFileBytes(path);
  std::string refusal;
  try {
    CheckLogToAppendTo(path);
  } catch (const ERunLogError& error) {
    refusal = error.Message();
  }
  std::string expected = GetParam().refusal;
  if (const auto at = expected.find("%F%"); at != std::string::npos) {
    expected.replace(at, 3, path);
  }
  EXPECT_EQ(refusal, expected);
  EXPECT_EQ(dbf_test::ReadFileBytes(path), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckLogToAppendToTest,
    testing::Values(
        AppendCase{"TheTable",
                   [](const dbf_test::TempDir& dir) {
                     return dbf_test::WriteDbf(dir, "vellamor.dbf",
                                               dbf_test::PathTable({"C:\\a.pdf"}));
                   },
                   "Protokoll %F%, Zeile 1: die Kennung eines UTF-8-Textes (BOM) fehlt; das ist "
                   "kein Protokoll eines Laufs; an diese Datei wird nichts angehängt"},
        AppendCase{
            "ATextFile",
            [](const dbf_test::TempDir& dir) { return Written(dir, "Einkaufsliste\nBrot\n"); },
            "Protokoll %F%, Zeile 1: die Kennung eines UTF-8-Textes (BOM) fehlt; das ist "
            "kein Protokoll eines Laufs; an diese Datei wird nichts angehängt"},
        AppendCase{"AnotherCsvWithBom",
                   [](const dbf_test::TempDir& dir) {
                     return Written(dir, "\xEF\xBB\xBFName;Betrag\r\nA;1\r\n");
                   },
                   "Protokoll %F%, Zeile 1: die Kopfzeile ist nicht Tabelle;Satz;Alt;Neu; an "
                   "diese Datei wird nichts angehängt"},
        AppendCase{"ATornLog",
                   [](const dbf_test::TempDir& dir) {
                     return Written(dir, kStart + kLine2 + "/t/vellamor.dbf;2;a;D:\\Ab");
                   },
                   "Protokoll %F%, Zeile 3: die Zeile ist unvollständig (ein abgebrochener "
                   "Schreibvorgang); an diese Datei wird nichts angehängt"},
        AppendCase{"ALogWithAMalformedLine",
                   [](const dbf_test::TempDir& dir) {
                     return Written(dir, kStart + "/t/vellamor.dbf;x;a;b\r\n" + kLine2);
                   },
                   "Protokoll %F%, Zeile 2: \"x\" ist keine Satznummer; an diese Datei wird "
                   "nichts angehängt"},
        AppendCase{"AWholeLog",
                   [](const dbf_test::TempDir& dir) {
                     return Written(dir, kStart + kLine2 + "/t/vellamor.dbf;2;'=a;\"b;c\"\r\n");
                   },
                   ""},
        AppendCase{"AHeaderOnlyLog",
                   [](const dbf_test::TempDir& dir) { return Written(dir, kStart); }, ""},
        AppendCase{"AnEmptyFile", [](const dbf_test::TempDir& dir) { return Written(dir, ""); },
                   "Protokoll %F%, Zeile 1: die Zeile ist unvollständig (ein abgebrochener "
                   "Schreibvorgang); an diese Datei wird nichts angehängt"}),
    [](const testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

}  // namespace
