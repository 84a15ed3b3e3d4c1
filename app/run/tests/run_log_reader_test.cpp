// The run's log as the undo reads it: every field as the run wrote it, quoting undone, lines
// counted as a text editor counts them; anything that is not such a log is refused with the
// line and the fault.
#include "run_log_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The root of the logged tables' absolute paths, as the system spells it (the reader refuses
// a path that is not absolute there).
#ifdef _WIN32
const std::string kRoot = "C:\\";
#else
const std::string kRoot = "/";
#endif

const std::string kStart =
    "\xEF\xBB\xBF"
    "Tabelle;Satz;Alt;Neu\r\n";

TEST(RunLogReaderTest, ReadsEveryFieldWithItsQuotingUndoneAndTheLineItBeginsOn) {
  const std::string log =
      kStart + kRoot + "srv/daten/vellamor.dbf;17;C:\\Daten\\a.pdf;D:\\Ablage\\a.pdf\r\n" + kRoot +
      "srv/daten/vellamor.dbf;3;\"C:\\Daten\\x;y \"\"z\"\".pdf\";\"D:\\A\r\nB\"\r\n" + "\"" +
      kRoot + "srv/zwei;ten/VELLAMOR.DBF\";4;;D:\\leer\r\n";
  const std::vector<LoggedChange> changes = ParseRunLog(log, "p.csv");
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].table, kRoot + "srv/daten/vellamor.dbf");
  EXPECT_EQ(changes[0].recno, 17u);
  EXPECT_EQ(changes[0].oldPath, "C:\\Daten\\a.pdf");
  EXPECT_EQ(changes[0].newPath, "D:\\Ablage\\a.pdf");
  EXPECT_EQ(changes[0].line, 2u);
  EXPECT_EQ(changes[1].oldPath, "C:\\Daten\\x;y \"z\".pdf");
  EXPECT_EQ(changes[1].newPath, "D:\\A\r\nB");
  EXPECT_EQ(changes[1].line, 3u);
  EXPECT_EQ(changes[2].table, kRoot + "srv/zwei;ten/VELLAMOR.DBF");
  EXPECT_EQ(changes[2].oldPath, "");
  EXPECT_EQ(changes[2].line, 5u) << "the quoted line break of line 3 counts";
}

TEST(RunLogReaderTest, ALogWithItsHeaderOnlyHoldsNoChange) {
  EXPECT_TRUE(ParseRunLog(kStart, "p.csv").empty());
}

struct MalformedCase {
  const char* name;
  std::string text;
  std::string expected;  // the error's message ends with this
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class RunLogReaderMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(RunLogReaderMalformedTest, IsRefusedNamingTheLineAndTheFault) {
  try {
    ParseRunLog(GetParam().text, "/tmp/p.csv");
    FAIL() << "accepted";
  } catch (const ERunLogError& error) {
    EXPECT_TRUE(error.Message().starts_with("Protokoll /tmp/p.csv, Zeile ")) << error.Message();
    EXPECT_TRUE(error.Message().ends_with(GetParam().expected)) << error.Message();
  }
}

const std::string kLine2 = kRoot + "t/vellamor.dbf;1;a;b\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLogReaderMalformedTest,
    testing::Values(
        MalformedCase{"NoBom", "Tabelle;Satz;Alt;Neu\r\n",
                      "Zeile 1: die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein "
                      "Protokoll eines Laufs"},
        MalformedCase{"Empty", "\xEF\xBB\xBF", "Zeile 1: die Kopfzeile Tabelle;Satz;Alt;Neu fehlt"},
        MalformedCase{"OtherHeader",
                      "\xEF\xBB\xBF"
                      "Tabelle;Satz;Alt\r\n",
                      "Zeile 1: die Kopfzeile ist nicht Tabelle;Satz;Alt;Neu"},
        MalformedCase{"ThreeFields", kStart + kLine2 + kRoot + "t/vellamor.dbf;2;a\r\n",
                      "Zeile 3: 3 Felder statt 4 (Tabelle;Satz;Alt;Neu)"},
        MalformedCase{"FiveFields", kStart + kRoot + "t/vellamor.dbf;2;a;b;c\r\n",
                      "Zeile 2: 5 Felder statt 4 (Tabelle;Satz;Alt;Neu)"},
        MalformedCase{"EmptyLine", kStart + kLine2 + "\r\n",
                      "Zeile 3: 1 Felder statt 4 (Tabelle;Satz;Alt;Neu)"},
        MalformedCase{"RecordNumberWord", kStart + kRoot + "t/vellamor.dbf;Satz;a;b\r\n",
                      "Zeile 2: \"Satz\" ist keine Satznummer"},
        MalformedCase{"RecordNumberZero", kStart + kRoot + "t/vellamor.dbf;0;a;b\r\n",
                      "Zeile 2: \"0\" ist keine Satznummer"},
        MalformedCase{"RecordNumberWithBlank", kStart + kRoot + "t/vellamor.dbf; 7;a;b\r\n",
                      "Zeile 2: \" 7\" ist keine Satznummer"},
        MalformedCase{"RecordNumberTooLarge", kStart + kRoot + "t/vellamor.dbf;4294967296;a;b\r\n",
                      "Zeile 2: \"4294967296\" ist keine Satznummer"},
        MalformedCase{"RelativeTable", kStart + "vellamor.dbf;1;a;b\r\n",
                      "Zeile 2: \"vellamor.dbf\" ist kein absoluter Pfad einer Tabelle"},
        MalformedCase{"QuoteNotClosed", kStart + kLine2 + kRoot + "t/vellamor.dbf;2;\"a;b\r\n",
                      "Zeile 3: ein Anführungszeichen wird nicht geschlossen"},
        MalformedCase{"TextAfterClosingQuote", kStart + kRoot + "t/vellamor.dbf;2;\"a\"x;b\r\n",
                      "Zeile 2: nach dem schließenden Anführungszeichen folgt weder \";\" noch "
                      "das Zeilenende"},
        MalformedCase{"QuoteInUnquotedField", kStart + kRoot + "t/vellamor.dbf;2;a\"x;b\r\n",
                      "Zeile 2: ein Anführungszeichen in einem Feld, das nicht in "
                      "Anführungszeichen steht"},
        MalformedCase{"LineFeedAlone", kStart + kRoot + "t/vellamor.dbf;2;a;b\n",
                      "Zeile 2: ein Zeilenende ohne CR LF oder ein einzelnes CR"},
        MalformedCase{"LastLineCutShort", kStart + kLine2 + kRoot + "t/vellamor.dbf;2;a;D:\\Abl",
                      "Zeile 3: die Zeile endet nicht mit CR LF (das Protokoll ist "
                      "unvollständig)"},
        MalformedCase{"CutBetweenCrAndLf", kStart + kRoot + "t/vellamor.dbf;2;a;b\r",
                      "Zeile 2: ein Zeilenende ohne CR LF oder ein einzelnes CR"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(RunLogReaderTest, AFileThatCannotBeReadIsRefusedWithTheSystemsReasonInGerman) {
  try {
    ReadRunLog("/nonexistent/vellamor-log.csv");
    FAIL() << "read";
  } catch (const ERunLogError& error) {
    EXPECT_EQ(error.Message(),
              "Das Protokoll /nonexistent/vellamor-log.csv kann nicht gelesen werden: Datei oder "
              "Verzeichnis nicht vorhanden (errno 2)");
  }
}

}  // namespace
