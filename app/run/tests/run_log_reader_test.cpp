// The run's log as the undo reads it, of this version and of the first: every field as the run
// wrote it, quoting, formula escape and the pictures of control characters undone, lines counted
// as a text editor counts them, from the start and from the end alike, whatever the size of the
// blocks read; a torn last line left out and reported; a damaged line skipped and named, the line
// a fragment ran into found by its mark; a file that is no log refused. And the check before a
// run appends to a file.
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
const std::string kFirstStart(run_log_format::kFirstHeader);
// Two marks of the same shape but with different time and suffix, so that a test can tell which
// run a line is credited to, above all where a fragment of one run is followed by a line of the
// other.
const std::string kMark = "20270103-091500-0a1b2c3d";
const std::string kOtherMark = "20270103-101500-ffff0000";

// A line of this version, its fields given as written.
std::string Line(const std::string& fields, const std::string& mark = kMark) {
  // The mark is the first of the six fields, so a well-formed line needs the other five from the
  // caller, already quoted and escaped. Nothing is checked or escaped here, which lets the tests
  // build damaged lines with the same helper.
  return mark + ";" + fields + "\r\n";
}

// Block sizes that cut lines, fields, the BOM and CR LF everywhere, and the program's own.
const std::vector<std::size_t> kBlockSizes = {1, 2, 7, 64, RunLogReader::kBlockBytes};

// What one reader reported over both passes, flattened to text so that whole runs of results can
// be compared with one equality check and a mismatch prints readably.
struct ReadLog {
  std::vector<std::string> forward;   // changes, index lines and skipped lines, in order
  std::vector<std::string> backward;  // changes
  RunLogExtent extent;
};

// Fields are joined by "|" in a fixed order, with "k|" put in only for a correction. A log of the
// first version names no run, so its descriptions begin with "|" directly.
std::string Describe(const LoggedChange& c) {
  return c.run + "|" + (c.corrects ? "k|" : "") + c.table + "|" + std::to_string(c.recno) + "|" +
         c.oldPath + "|" + c.newPath + "|" + std::to_string(c.line);
}

// One reader makes both passes, the forward one first: the backward pass covers what the forward
// pass has checked, so the two can't be swapped or split between two readers.
ReadLog Read(const std::string& path, std::size_t blockBytes) {
  ReadLog read;
  RunLogReader reader(path, blockBytes);
  RunLogHandlers handlers;
  handlers.change = [&read](const LoggedChange& c) { read.forward.push_back(Describe(c)); };
  // The words "index " and "skipped " at the start are what ChangesOf filters by. A change can't
  // be mistaken for either, since its description begins with the run's mark or, in the first
  // version, with "|".
  handlers.index = [&read](const LoggedIndex& i) {
    read.forward.push_back("index " + i.run + "|" + i.table + "|" + i.indexFile + "|" +
                           (i.germanOrder ? "deutsch" : "bytes") + "|" + std::to_string(i.line));
  };
  handlers.skipped = [&read](std::uint64_t line, const std::string& fault) {
    read.forward.push_back("skipped " + std::to_string(line) + ": " + fault);
  };
  read.extent = reader.ReadForward(handlers);
  // Only changes are collected on the way back, last one first. Index lines and skipped lines
  // therefore have to be taken out of the forward list before the two are compared.
  reader.ReadBackward([&read](const LoggedChange& c) { read.backward.push_back(Describe(c)); });
  return read;
}

// The changes among what the forward pass saw.
std::vector<std::string> ChangesOf(const std::vector<std::string>& seen) {
  std::vector<std::string> changes;
  for (const std::string& line : seen) {
    if (!line.starts_with("index ") && !line.starts_with("skipped ")) changes.push_back(line);
  }
  return changes;
}

// Reads `text` as a log with every block size; expects the same from each and the same changes
// from both ends.
ReadLog ReadEveryWay(const std::string& text) {
  const dbf_test::TempDir dir;
  const std::string path = dir.File("p.csv");
  dbf_test::WriteFileBytes(path, text);
  // The result for the first block size, a single byte, becomes the reference for the larger ones.
  // Tests that check the returned value thereby check the other sizes too, as a difference has
  // already failed here.
  ReadLog first;
  for (const std::size_t blockBytes : kBlockSizes) {
    ReadLog read = Read(path, blockBytes);
    // The backward pass delivers the last change first, so its list is turned round to stand in
    // file order. The line numbers are part of the descriptions, so numbers counted from the end
    // must agree with those counted from the start.
    const std::vector<std::string> reversed(read.backward.rbegin(), read.backward.rend());
    EXPECT_EQ(reversed, ChangesOf(read.forward)) << "block " << blockBytes;
    // The reference is moved into place and the loop goes on, because comparing it with itself
    // would prove nothing and `read` is no longer usable after the move.
    if (blockBytes == kBlockSizes.front()) {
      first = std::move(read);
      continue;
    }
    EXPECT_EQ(read.forward, first.forward) << "block " << blockBytes;
    EXPECT_EQ(read.extent.changes, first.extent.changes) << "block " << blockBytes;
    EXPECT_EQ(read.extent.skipped, first.extent.skipped) << "block " << blockBytes;
    EXPECT_EQ(read.extent.tornLine, first.extent.tornLine) << "block " << blockBytes;
  }
  return first;
}

TEST(RunLogReaderTest, ReadsEveryFieldWithItsQuotingAndEscapesUndoneAndTheLineItBeginsOn) {
  const std::string log =
      kStart + Line("Index;/srv/daten/vellamor.dbf;;datei.ntx;deutsch") +
      Line("geplant;/srv/daten/vellamor.dbf;17;C:\\Daten\\a.pdf;D:\\Ablage\\a.pdf") +
      Line("geplant;/srv/daten/vellamor.dbf;3;\"C:\\Daten\\x;y \"\"z\"\".pdf\";D:\\A␍␊B") +
      Line("korrigiert;\"/srv/zwei;ten/VELLAMOR.DBF\";4;;D:\\leer") +
      Line("geplant;/srv/daten/vellamor.dbf;5;\"'=HYPERLINK(\"\"x\"\")\";\"'=A1;B1\"") +
      Line("geplant;/srv/daten/vellamor.dbf;6;'''zwei;''", kOtherMark) +
      Line("geplant;/srv/daten/vellamor.dbf;7;C:\\a.pdf␀alter Rest␀␀;C:\\b.pdf␡");
  const ReadLog read = ReadEveryWay(log);
  EXPECT_EQ(read.extent.version, RunLogVersion::kMarked);
  // Seven lines give six changes, because the index line is reported but not counted as a change.
  EXPECT_EQ(read.extent.changes, 6u);
  EXPECT_EQ(read.extent.skipped, 0u);
  EXPECT_EQ(read.extent.tornLine, 0u);
  const std::string m = kMark + "|";
  // In the expected texts, "'''zwei" loses one apostrophe and keeps two, and "''" becomes "'". The
  // pictures ␍␊ turn back into a real CR LF, which doesn't move the line count, since the file
  // held no line break there. The text with NULs needs its length given, 8 + 1 + 10 + 2 = 21
  // bytes, or it would end at the first NUL.
  EXPECT_EQ(read.forward,
            (std::vector<std::string>{
                "index " + kMark + "|/srv/daten/vellamor.dbf|datei.ntx|deutsch|2",
                m + "/srv/daten/vellamor.dbf|17|C:\\Daten\\a.pdf|D:\\Ablage\\a.pdf|3",
                m + "/srv/daten/vellamor.dbf|3|C:\\Daten\\x;y \"z\".pdf|D:\\A\r\nB|4",
                m + "k|/srv/zwei;ten/VELLAMOR.DBF|4||D:\\leer|5",
                // exactly one escape taken off, inside quotes too
                m + "/srv/daten/vellamor.dbf|5|=HYPERLINK(\"x\")|=A1;B1|6",
                kOtherMark + "|/srv/daten/vellamor.dbf|6|''zwei|'|7",
                m + "/srv/daten/vellamor.dbf|7|" + std::string("C:\\a.pdf\0alter Rest\0\0", 21) +
                    "|C:\\b.pdf\x7F|8"}));
}

TEST(RunLogReaderTest, ReadsALogOfTheFirstVersion) {
  const std::string log = kFirstStart +
                          "/srv/daten/vellamor.dbf;17;C:\\Daten\\a.pdf;D:\\Ablage\\a.pdf\r\n"
                          "/srv/daten/vellamor.dbf;3;\"C:\\x;y \"\"z\"\"\";\"D:\\A\r\nB\"\r\n"
                          "/srv/daten/vellamor.dbf;5;\"'=A1;B1\";'''zwei\r\n"
                          "/srv/daten/vellamor.dbf;6;␀;x\r\n";
  // Quotes and the formula escape are undone as in the newer version, but ␀ stays the character it
  // is: turning it into a NUL would alter a path that really contains it.
  const ReadLog read = ReadEveryWay(log);
  EXPECT_EQ(read.extent.version, RunLogVersion::kFirst);
  EXPECT_EQ(read.forward, (std::vector<std::string>{
                              "|/srv/daten/vellamor.dbf|17|C:\\Daten\\a.pdf|D:\\Ablage\\a.pdf|2",
                              "|/srv/daten/vellamor.dbf|3|C:\\x;y \"z\"|D:\\A\r\nB|3",
                              // the quoted line break of line 3 counts
                              "|/srv/daten/vellamor.dbf|5|=A1;B1|''zwei|5",
                              // no pictures in the first version
                              "|/srv/daten/vellamor.dbf|6|␀|x|6"}));
}

TEST(RunLogReaderTest, ALogWithItsHeaderOnlyHoldsNoChange) {
  for (const std::string& start : {kStart, kFirstStart}) {
    const ReadLog read = ReadEveryWay(start);
    EXPECT_TRUE(read.forward.empty());
    EXPECT_EQ(read.extent.changes, 0u);
    EXPECT_EQ(read.extent.tornLine, 0u);
  }
}

// What AppendField writes, ReadField reads back exactly: the texts a spreadsheet would take for
// a formula, quotes, separators and line breaks, alone and together; and every control character
// goes into its picture and back, next to characters of every UTF-8 length.
TEST(RunLogFormatTest, EveryTextReadsBackAsWritten) {
  // The characters are appended one by one from 0x00 to 0x1F, with 0x7F at the end. As the first
  // is a NUL, a string literal without its length would come out empty.
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  controls += "\x7F";
  // The list mixes texts that need no treatment with those that need one or several at once. Texts
  // that already begin with an apostrophe, such as "'=", matter most: if writing left them alone,
  // reading would take off an apostrophe that belongs to the text. The last entry puts control
  // characters next to characters of two, three and four UTF-8 bytes.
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
                                          "=HYPERLINK(\"http://h/?\"&A1;\"C:\\alt\")",
                                          controls,
                                          std::string("a\0b\0\0", 5),
                                          "ä\x01€\x1F𝄞\x7F"};
  for (const std::string& text : texts) {
    // Writing takes two steps, escaping and then building the field, and reading reverses them:
    // ReadField removes the quotes, Unescape the rest. After the first step no control character
    // may be left, so a written line can't contain a line break of its own.
    std::string escaped;
    run_log_format::AppendEscaped(escaped, text);
    EXPECT_FALSE(run_log_format::HoldsControlCharacter(escaped)) << escaped;
    std::string line;
    run_log_format::AppendField(line, escaped);
    // The cell as a spreadsheet sees it, its quotes taken off.
    const std::string_view cell = std::string_view(line).substr(line.starts_with('"') ? 1 : 0);
    // Emptiness is tested first because front() on an empty view is undefined, and the empty text
    // does give an empty cell. For the others only the first character counts: "=1+1" must not
    // reach the file with "=" in front, whether or not the field is quoted.
    EXPECT_TRUE(cell.empty() || std::string_view("=+-@\t\r").find(cell.front()) == cell.npos)
        << "a spreadsheet would take " << line << " for a formula";
    // The line end lets the field finish as the last one of a line. ReadField must then step over
    // CR LF as well, so that `next` equals the size of the whole line and not the end of the
    // field's text.
    line += "\r\n";
    std::string field;
    const run_log_format::FieldRead read = run_log_format::ReadField(line, 0, field);
    EXPECT_EQ(read.end, run_log_format::FieldEnd::kLineEnd) << line;
    EXPECT_EQ(read.next, line.size()) << line;
    // Unescaping works in place and only after the quotes are gone, since in a quoted field the
    // escape stands behind the opening quote.
    run_log_format::Unescape(field);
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
// GoogleTest finds PrintTo by the parameter's type and uses it when it prints a parameter. The
// short name keeps the raw bytes of the log out of the test output.
void PrintTo(const TornCase& c, std::ostream* os) { *os << c.name; }

class RunLogReaderTornTest : public testing::TestWithParam<TornCase> {};

TEST_P(RunLogReaderTornTest, IsLeftOutAndReportedWithItsNumber) {
  // ReadEveryWay also runs the backward pass at each block size, so a torn end must be left out
  // when reading starts from the end of the file too.
  const ReadLog read = ReadEveryWay(GetParam().text);
  EXPECT_EQ(read.extent.changes, GetParam().changes);
  EXPECT_EQ(ChangesOf(read.forward).size(), GetParam().changes);
  EXPECT_EQ(read.extent.skipped, 0u);
  EXPECT_EQ(read.extent.tornLine, GetParam().tornLine);
}

// These constants call Line, which reads kMark, while the program is still initialising its
// globals. That works because globals of one source file are initialised in the order they are
// defined, so they have to stay below kMark.
const std::string kLine2 = Line("geplant;/t/vellamor.dbf;1;a;b");
const std::string kFirstLine2 = "/t/vellamor.dbf;1;a;b\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogReaderTornTest,
    testing::Values(TornCase{"EmptyFile", "", 0, 1}, TornCase{"PartOfTheBom", "\xEF\xBB", 0, 1},
                    TornCase{"BomOnly", "\xEF\xBB\xBF", 0, 1},
                    TornCase{"HeaderCut", "\xEF\xBB\xBFLauf;Art;Tab", 0, 1},
                    TornCase{"FirstHeaderWithoutLf", "\xEF\xBB\xBFTabelle;Satz;Alt;Neu\r", 0, 1},
                    TornCase{"InTheMark", kStart + kLine2 + "20270103-09", 1, 3},
                    TornCase{"InTheLastField",
                             kStart + kLine2 + kMark + ";geplant;/t/vellamor.dbf;2;a;D:\\Ab", 1, 3},
                    TornCase{"BetweenCrAndLf",
                             kStart + kLine2 + kMark + ";geplant;/t/vellamor.dbf;2;a;b\r", 1, 3},
                    TornCase{"InsideQuotes",
                             kStart + kLine2 + kMark + ";geplant;/t/vellamor.dbf;2;\"a;b", 1, 3},
                    TornCase{"FirstVersionInTheTablesPath", kFirstStart + kFirstLine2 + "/t/vel", 1,
                             3},
                    TornCase{"FirstVersionAfterADoubledQuote",
                             kFirstStart + kFirstLine2 + "/t/vellamor.dbf;2;\"a\"\"", 1, 3}),
    [](const testing::TestParamInfo<TornCase>& info) { return info.param.name; });

// A damaged line is named and left out; every other line is read, the line a fragment ran into
// among them.
struct SkippedCase {
  const char* name;
  std::string text;
  std::vector<std::string> seen;  // what the forward pass saw: "skipped <line>: ..." or a change
};
void PrintTo(const SkippedCase& c, std::ostream* os) { *os << c.name; }

class RunLogReaderSkippedTest : public testing::TestWithParam<SkippedCase> {};

TEST_P(RunLogReaderSkippedTest, IsNamedAndTheOtherLinesAreRead) {
  const ReadLog read = ReadEveryWay(GetParam().text);
  EXPECT_EQ(read.forward, GetParam().seen);
  // No case here may report a torn line, not even those whose last line is incomplete: a fault
  // found in that line makes it a skipped line, and it is named only once.
  EXPECT_EQ(read.extent.tornLine, 0u);
}

const std::string kLine4 = Line("geplant;/t/vellamor.dbf;4;c;d");
const std::string kSeen2 = kMark + "|/t/vellamor.dbf|1|a|b|2";
const std::string kSeen4 = kMark + "|/t/vellamor.dbf|4|c|d|4";
// The old path alone is as long as the longest line allowed, so with the other fields the line is
// certain to exceed the limit, whatever its value.
const std::string kLongLine =
    Line("geplant;/t/vellamor.dbf;2;" + std::string(RunLogReader::kLongestLine, 'a') + ";b");

// A line of this version with its middle field replaced.
std::string Bad(const std::string& fields) { return kStart + kLine2 + Line(fields) + kLine4; }
std::vector<std::string> SeenAround(const std::string& fault) {
  return {kSeen2, "skipped 3: " + fault, kSeen4};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogReaderSkippedTest,
    testing::Values(
        // Two runs into one log, the first killed in mid-line: its fragment ran into the
        // second's first line, which is taken.
        SkippedCase{"AFragmentMidLog",
                    kStart + kLine2 + kMark + ";geplant;/t/vellamor.dbf;2;C:\\al" +
                        Line("geplant;/t/vellamor.dbf;3;x;y", kOtherMark) + kLine4,
                    {kSeen2,
                     "skipped 3: sie beginnt mit dem Rest einer abgebrochenen Zeile, der "
                     "unbeachtet bleibt (10 Felder statt 6 (Lauf;Art;Tabelle;Satz;Alt;Neu))",
                     kOtherMark + "|/t/vellamor.dbf|3|x|y|3", kSeen4}},
        SkippedCase{"AFragmentInsideQuotesMidLog",
                    kStart + kLine2 + kMark + ";geplant;/t/vellamor.dbf;2;\"C:\\a;" +
                        Line("geplant;/t/vellamor.dbf;3;\"x;\";y", kOtherMark) + kLine4,
                    {kSeen2,
                     "skipped 3: sie beginnt mit dem Rest einer abgebrochenen Zeile, der "
                     "unbeachtet bleibt (nach dem schließenden Anführungszeichen folgt weder \";\" "
                     "noch das Zeilenende)",
                     kOtherMark + "|/t/vellamor.dbf|3|x;|y|3", kSeen4}},
        SkippedCase{"QuoteNotClosedInTheLine", Bad("geplant;/t/vellamor.dbf;2;\"a;b"),
                    SeenAround("ein Anführungszeichen wird nicht geschlossen")},
        SkippedCase{"FiveFields", Bad("geplant;/t/vellamor.dbf;2;a"),
                    SeenAround("5 Felder statt 6 (Lauf;Art;Tabelle;Satz;Alt;Neu)")},
        SkippedCase{"SevenFields", Bad("geplant;/t/vellamor.dbf;2;a;b;c"),
                    SeenAround("7 Felder statt 6 (Lauf;Art;Tabelle;Satz;Alt;Neu)")},
        SkippedCase{"EmptyLine", kStart + kLine2 + "\r\n" + kLine4,
                    SeenAround("1 Felder statt 6 (Lauf;Art;Tabelle;Satz;Alt;Neu)")},
        SkippedCase{"NoMark", kStart + kLine2 + "Lauf 1;geplant;/t/vellamor.dbf;2;a;b\r\n" + kLine4,
                    SeenAround("\"Lauf 1\" ist keine Kennung eines Laufs")},
        SkippedCase{"UnknownKind", Bad("geändert;/t/vellamor.dbf;2;a;b"),
                    SeenAround("\"geändert\" ist keine Art einer Zeile (geplant, korrigiert oder "
                               "Index)")},
        SkippedCase{"RecordNumberWord", Bad("geplant;/t/vellamor.dbf;Satz;a;b"),
                    SeenAround("\"Satz\" ist keine Satznummer")},
        SkippedCase{"RecordNumberZero", Bad("geplant;/t/vellamor.dbf;0;a;b"),
                    SeenAround("\"0\" ist keine Satznummer")},
        SkippedCase{"RecordNumberTooLarge", Bad("geplant;/t/vellamor.dbf;4294967296;a;b"),
                    SeenAround("\"4294967296\" ist keine Satznummer")},
        SkippedCase{"RelativeTable", Bad("geplant;vellamor.dbf;1;a;b"),
                    SeenAround("\"vellamor.dbf\" ist kein absoluter Pfad einer Tabelle")},
        SkippedCase{"IndexWithARecord", Bad("Index;/t/vellamor.dbf;2;datei.ntx;bytes"),
                    SeenAround("eine Zeile eines Index nennt keinen Satz, nicht \"2\"")},
        SkippedCase{"IndexInAFolder", Bad("Index;/t/vellamor.dbf;;sub/datei.ntx;bytes"),
                    SeenAround("\"sub/datei.ntx\" ist kein Name einer Indexdatei")},
        SkippedCase{"IndexOrderUnknown", Bad("Index;/t/vellamor.dbf;;datei.ntx;Deutsch"),
                    SeenAround("\"Deutsch\" ist keine Sortierfolge (deutsch oder bytes)")},
        SkippedCase{"LineFeedAlone", kStart + kLine2 + kMark + ";geplant;/t/v.dbf;2;a;b\n" + kLine4,
                    SeenAround("ein Zeilenende ohne CR LF oder ein einzelnes CR")},
        SkippedCase{"QuoteInUnquotedField", Bad("geplant;/t/vellamor.dbf;2;a\"x;b"),
                    SeenAround("ein Anführungszeichen in einem Feld, das nicht in "
                               "Anführungszeichen steht")},
        SkippedCase{"LineLongerThanAnyRunWrites", kStart + kLine2 + kLongLine + kLine4,
                    SeenAround("die Zeile ist länger als 1 MB; so lange Zeilen schreibt kein "
                               "Lauf")},
        SkippedCase{"FaultInTheTornLine",
                    kStart + kLine2 + kMark + ";gep\"",
                    {kSeen2,
                     "skipped 3: ein Anführungszeichen in einem Feld, das nicht in "
                     "Anführungszeichen steht"}},
        SkippedCase{"TornLineThatBeginsLikeNoLine",
                    kStart + kLine2 + "Einkauf",
                    {kSeen2,
                     "skipped 3: die letzte Zeile ist unvollständig und beginnt nicht "
                     "wie eine Zeile eines Laufs"}},
        // The first version: its quotes may hold a line break.
        SkippedCase{
            "FirstVersionFragmentMidLog",
            kFirstStart + kFirstLine2 + "/t/vellamor.dbf;2;C:\\al/t/vellamor.dbf;3;x;y\r\n" +
                "/t/vellamor.dbf;4;c;d\r\n",
            {"|/t/vellamor.dbf|1|a|b|2", "skipped 3: 6 Felder statt 4 (Tabelle;Satz;Alt;Neu)",
             "|/t/vellamor.dbf|4|c|d|4"}},
        SkippedCase{"FirstVersionTornLineHoldingAQuotedLineBreak",
                    kFirstStart + kFirstLine2 + "/t/vellamor.dbf;2;\"C:\\a\nb\";\"D:\\a\nb",
                    {"|/t/vellamor.dbf|1|a|b|2",
                     "skipped 3: die letzte Zeile ist unvollständig, und ein Anführungszeichen "
                     "über einen Zeilenumbruch hinweg wird nicht geschlossen"}},
        SkippedCase{
            "FirstVersionTextAfterClosingQuote",
            kFirstStart + kFirstLine2 + "/t/vellamor.dbf;2;\"a\"x;b\r\n/t/vellamor.dbf;4;c;d\r\n",
            {"|/t/vellamor.dbf|1|a|b|2",
             "skipped 3: nach dem schließenden Anführungszeichen folgt weder \";\" noch "
             "das Zeilenende",
             "|/t/vellamor.dbf|4|c|d|4"}}),
    [](const testing::TestParamInfo<SkippedCase>& info) { return info.param.name; });

// A file that is no log at all is refused whole, naming the fault.
struct RefusedCase {
  const char* name;
  std::string text;
  // The test puts the path and "Zeile 1" in front and compares the whole message, so the text here
  // must be complete up to its last character.
  std::string expected;  // the error's message ends with this
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Each parameter pairs a case with a block size, so that the refusal is shown not to depend on how
// much of the first line arrives at once.
class RunLogReaderRefusedTest
    : public testing::TestWithParam<std::tuple<RefusedCase, std::size_t>> {};

TEST_P(RunLogReaderRefusedTest, IsRefusedNamingTheFault) {
  const auto& [c, blockBytes] = GetParam();
  const dbf_test::TempDir dir;
  const std::string path = dir.File("p.csv");
  dbf_test::WriteFileBytes(path, c.text);
  // The reader is created outside the try block: opening such a file must succeed, and the refusal
  // has to come from the forward pass. An exception from the constructor would fail the test.
  RunLogReader reader(path, blockBytes);
  try {
    reader.ReadForward();
    FAIL() << "accepted";
  } catch (const ERunLogError& error) {
    EXPECT_EQ(error.Message(), "Protokoll " + path + ", Zeile 1: " + c.expected);
  }
}

constexpr const char* kNoBom =
    "die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein Protokoll eines Laufs";
// Also part of an expected message in the check before appending, which reports a foreign header
// in the same words.
constexpr const char* kOtherHeader =
    "die Kopfzeile ist weder Lauf;Art;Tabelle;Satz;Alt;Neu noch Tabelle;Satz;Alt;Neu";

// HeaderCutAfterSomethingElse has no line end either, yet it isn't treated as torn: its extra ";"
// already departs from both headers. "Lauf;Art;Tab" in the torn cases is still the beginning of a
// header. A block of three bytes is filled by the BOM exactly, so the header arrives only with
// later blocks. The bytes of ATableFile contain NULs and need their length given.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogReaderRefusedTest,
    testing::Combine(
        testing::Values(RefusedCase{"NoBom", "Lauf;Art;Tabelle;Satz;Alt;Neu\r\n", kNoBom},
                        RefusedCase{"ATableFile", std::string("\x03\x7e\x0c\x12\x01\0\0\0", 8),
                                    kNoBom},
                        RefusedCase{"OtherHeader",
                                    "\xEF\xBB\xBF"
                                    "Tabelle;Satz;Alt\r\n",
                                    kOtherHeader},
                        RefusedCase{"HeaderCutAfterSomethingElse",
                                    "\xEF\xBB\xBF"
                                    "Tabelle;Satz;Alt;Neu;",
                                    kOtherHeader}),
        testing::Values(std::size_t{3}, RunLogReader::kBlockBytes)),
    [](const testing::TestParamInfo<std::tuple<RefusedCase, std::size_t>>& info) {
      // The block size is part of the name because each case occurs once per size and GoogleTest
      // requires the names within a suite to be unique.
      return std::string(std::get<0>(info.param).name) + "_Block" +
             std::to_string(std::get<1>(info.param));
    });

TEST(RunLogReaderTest, AFileThatCannotBeReadIsRefusedWithTheSystemsReasonInGerman) {
  try {
    // The constructor itself opens the file and throws, so no pass has to be started to get the
    // message.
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
    // The run of x grows from 0 to 36 and starts again, so that line ends fall at shifting places
    // within the blocks. The new path holds a ";" inside quotes, which a search for separators
    // from the end must not take for the end of a field. Record n stands on line n + 1.
    text += Line("geplant;/t/vellamor.dbf;" + std::to_string(n) + ";C:\\" +
                 std::string(n % 37, 'x') + ";\"D:\\;" + std::to_string(n) + "\"");
  }
  return text;
}

TEST(RunLogReaderTest, ReadsALongLogBackwardPieceByPieceAsItReadsItForward) {
  const ReadLog read = ReadEveryWay(LongLog(3000));
  ASSERT_EQ(read.forward.size(), 3000u);
  EXPECT_EQ(read.forward.back(),
            kMark + "|/t/vellamor.dbf|3000|C:\\" + std::string(3000 % 37, 'x') + "|D:\\;3000|3001");
}

// The file changes between the check and the backward pass: what it then holds is not what
// was checked, and is refused rather than undone.
struct ChangedCase {
  const char* name;
  // A plain function pointer is enough because the changes are lambdas without captures. Each
  // alters the text in place, and the test then writes it back over the same file.
  void (*change)(std::string& text);
};
void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }

class RunLogReaderChangedTest : public testing::TestWithParam<ChangedCase> {};

TEST_P(RunLogReaderChangedTest, AFileChangedAfterTheCheckIsRefusedOnTheWayBack) {
  const dbf_test::TempDir dir;
  const std::string path = dir.File("p.csv");
  std::string text = LongLog(2000);
  dbf_test::WriteFileBytes(path, text);
  // With blocks of 4096 bytes the 2000 lines span many blocks, so the file can't be held complete
  // from the first pass in one block, and the backward pass has to read it again.
  RunLogReader reader(path, 4096);
  ASSERT_EQ(reader.ReadForward().changes, 2000u);
  GetParam().change(text);
  // The file is replaced under the same path while the reader that checked it lives on. A new
  // reader would know nothing of the earlier state and could not notice the change.
  dbf_test::WriteFileBytes(path, text);
  try {
    reader.ReadBackward([](const LoggedChange&) {});
    FAIL() << "read back";
  } catch (const ERunLogError& error) {
    // Only the beginning is compared, because the line number that follows depends on where each
    // change is noticed.
    EXPECT_TRUE(error.Message().starts_with("Das Protokoll " + path +
                                            " hat sich geändert, seit es geprüft wurde (ab Zeile "))
        << error.Message();
  }
}

// Cut shortens the file and the two line break cases shift its length and its line count.
// ANumberNoMore keeps both: ";1000;" becomes ";x000;", so only reading the line again shows that
// it is no longer a valid change. The search finds the record number and not the new path, where a
// quote follows the number.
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
  // The part already checked stays byte for byte the same and a line is added behind it. That
  // isn't a change to refuse: the backward pass starts where the forward pass ended, so record 4
  // is not delivered.
  dbf_test::WriteFileBytes(path, kStart + kLine2 + kLine4);
  std::vector<std::uint32_t> records;
  reader.ReadBackward([&records](const LoggedChange& c) { records.push_back(c.recno); });
  EXPECT_EQ(records, std::vector<std::uint32_t>{1});
}

// --- The check before a run appends to a file --------------------------------------------------

struct AppendCase {
  const char* name;
  // A function instead of ready bytes, since the file must lie in the temporary directory of the
  // running test and its path is known only then.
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

TEST_P(CheckLogToAppendToTest, PassesOnlyAWholeLogOfThisVersion) {
  const dbf_test::TempDir dir;
  const std::string path = GetParam().make(dir);
  // Kept to show that the check only reads: a refused file, perhaps the user's own table, must be
  // left exactly as it was, and so must an accepted one.
  const std::string bytesBefore = dbf_test::ReadFileBytes(path);
  std::string refusal;
  std::unique_ptr<ace::File> file;
  const ace::Status opened = ace::SystemFileSystem().OpenToRead(path, &file);
  // Ends the test before `file` is dereferenced, as nothing usable is there if opening failed.
  ASSERT_TRUE(opened.ok()) << ace::Render(opened.error());
  try {
    // A refusal arrives as an exception and a pass is silent, so `refusal` stays empty exactly
    // when nothing was thrown. That is why an empty text in the case can mean "may be appended
    // to".
    CheckLogToAppendTo(path, *file);
  } catch (const ERunLogError& error) {
    refusal = error.Message();
  }
  std::string expected = GetParam().refusal;
  // The path replaces the three characters of %F%. The accepted cases expect an empty text, where
  // nothing is found and nothing is replaced.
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
                   std::string("Protokoll %F%, Zeile 1: ") + kOtherHeader +
                       "; an diese Datei wird nichts angehängt"},
        AppendCase{"ATornLog",
                   [](const dbf_test::TempDir& dir) {
                     return Written(dir, kStart + kLine2 + kMark + ";geplant;/t/v.dbf;2;a;D:\\Ab");
                   },
                   "Protokoll %F%, Zeile 3: die Zeile ist unvollständig (ein abgebrochener "
                   "Schreibvorgang); an diese Datei wird nichts angehängt"},
        AppendCase{"ALogWithADamagedLine",
                   [](const dbf_test::TempDir& dir) {
                     return Written(dir, kStart + Line("geplant;/t/vellamor.dbf;x;a;b") + kLine2);
                   },
                   "Protokoll %F%, Zeile 2: \"x\" ist keine Satznummer; an diese Datei wird "
                   "nichts angehängt"},
        AppendCase{
            "ALogOfTheFirstVersion",
            [](const dbf_test::TempDir& dir) { return Written(dir, kFirstStart + kFirstLine2); },
            "Das Protokoll %F% stammt von einer früheren Version dieses Programms "
            "(Kopfzeile Tabelle;Satz;Alt;Neu) und lässt sich weiter zurücknehmen; für neue "
            "Läufe ist ein neues Protokoll nötig; an diese Datei wird nichts angehängt"},
        AppendCase{"AWholeLog",
                   [](const dbf_test::TempDir& dir) {
                     return Written(dir,
                                    kStart + kLine2 + Line("korrigiert;/t/v.dbf;2;'=a;\"b;c\""));
                   },
                   ""},
        AppendCase{"AHeaderOnlyLog",
                   [](const dbf_test::TempDir& dir) { return Written(dir, kStart); }, ""},
        AppendCase{"AnEmptyFile", [](const dbf_test::TempDir& dir) { return Written(dir, ""); },
                   "Protokoll %F%, Zeile 1: die Zeile ist unvollständig (ein abgebrochener "
                   "Schreibvorgang); an diese Datei wird nichts angehängt"}),
    [](const testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

}  // namespace
