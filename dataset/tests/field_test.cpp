// Fields: found by name without regard to case; text that does not fit is refused with nothing
// stored; number, date and logical values are checked; what the grid shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exceptions.h"
#include "field_values.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

// Text is followed from SetAsString or AnsiValueOf into the edit buffer and the file, and back out
// through AsString, DisplayText and AnsiTextOf. The tests that store a value call Edit first;
// where the file matters, Post writes the buffer and FieldInFile or Read looks at the result. The
// case tables pair an input with the expected bytes or the expected refusal, and an empty refusal
// means the input is accepted. FailureOf gives the text of the exception thrown, or an empty
// string when there was none.
TEST(FieldByName, FindsTheFieldWhateverTheCase) {
  TableFile file(PathTable(1));
  for (const char* name : {"datei", "DATEI", "Datei"}) {
    ASSERT_NE(file.table().FindField(name), nullptr) << name;
    EXPECT_EQ(file.table().FieldByName(name)->FieldName(), "DATEI");
  }
  EXPECT_EQ(file.table().FindField("date"), nullptr);
  EXPECT_EQ(FailureOf([&] { file.table().FieldByName("dateien"); }),
            "vellamor: Das Feld 'dateien' wurde nicht gefunden");
}

// One text for DATEI, a field of 120 bytes. The refusal is compared as a whole, so it includes the
// table name "vellamor: " in front of the field's own reason.
struct TextCase {
  const char* name;
  TAdsCharType charType;
  std::string text;
  std::string refusal;  // "" when the text is stored
  std::string inFile;   // the bytes in the file (before padding) when it is
};

// The rows also fix the order of the checks, since some texts break two rules at once. "€\x01" in
// an OEM table is refused for the control character, not for the euro sign, and 130 x with a line
// feed is refused for the line feed, not for the length.
const TextCase kTextCases[] = {
    {"WidthExactly", TAdsCharType::OEM, std::string(120, 'x'), "", std::string(120, 'x')},
    {"OneByteTooLong", TAdsCharType::OEM, std::string(121, 'x'),
     "vellamor: Der Text für das Feld 'DATEI' ist 121 Zeichen lang, das Feld fasst 120 Zeichen",
     ""},
    {"FarTooLong", TAdsCharType::OEM, "C:\\" + std::string(127, 'p'),
     "vellamor: Der Text für das Feld 'DATEI' ist 130 Zeichen lang, das Feld fasst 120 Zeichen",
     ""},
    // The width counts bytes of the ANSI form, not of UTF-8.
    {"UmlautsCountOnce", TAdsCharType::OEM,
     [] {
       // The 120 umlauts take 240 bytes in UTF-8 but one byte each in the code page, so they fill
       // the field exactly and are accepted.
       std::string s;
       for (int i = 0; i < 120; ++i) s += "ä";
       return s;
     }(),
     "", std::string(120, '\x84')},
    {"OEMUmlaut", TAdsCharType::OEM, "C:\\Müller.PDF", "", "C:\\M\x81ller.PDF"},
    {"OEMBoxDrawing", TAdsCharType::OEM, "╬", "", "\xCE"},
    {"OEMLacksTheEuro", TAdsCharType::OEM, "C:\\€.PDF",
     "vellamor: Das Zeichen '€' (U+20AC) kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"ANSIUmlaut", TAdsCharType::ANSI, "C:\\Müller.PDF", "", "C:\\M\xFCller.PDF"},
    {"ANSIEuro", TAdsCharType::ANSI, "€", "", "\x80"},
    {"ANSILacksBoxDrawing", TAdsCharType::ANSI, "a╬",
     "vellamor: Das Zeichen '╬' (U+256C) kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"BeyondTheBMP", TAdsCharType::OEM, "😀",
     "vellamor: Das Zeichen '😀' (U+1F600) kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"NotUTF8", TAdsCharType::OEM, "a\xC3(",
     "vellamor: Das Zeichen '\xEF\xBF\xBD' (U+FFFD) kann im Feld 'DATEI' nicht gespeichert "
     "werden",
     ""},
    {"BlanksOnlyStoreBlanks", TAdsCharType::OEM, "   ", "", ""},
    // A line break or tab pasted with a path would end up inside every path the run writes.
    {"LineFeedAtTheEnd", TAdsCharType::OEM, "D:\\Ablage\n",
     "vellamor: Das Steuerzeichen U+000A wird nicht in das Feld 'DATEI' geschrieben", ""},
    {"CarriageReturnFirst", TAdsCharType::OEM, "D:\\Ablage\r\n",
     "vellamor: Das Steuerzeichen U+000D wird nicht in das Feld 'DATEI' geschrieben", ""},
    {"TabInside", TAdsCharType::ANSI, "D:\\Ab\tlage",
     "vellamor: Das Steuerzeichen U+0009 wird nicht in das Feld 'DATEI' geschrieben", ""},
    {"NULInside", TAdsCharType::OEM, std::string("D:\\a\0b", 5),
     "vellamor: Das Steuerzeichen U+0000 wird nicht in das Feld 'DATEI' geschrieben", ""},
    {"DeleteCharacter", TAdsCharType::OEM, "D:\\\x7F",
     "vellamor: Das Steuerzeichen U+007F wird nicht in das Feld 'DATEI' geschrieben", ""},
    {"UnitSeparator", TAdsCharType::OEM, "D:\\\x1F",
     "vellamor: Das Steuerzeichen U+001F wird nicht in das Feld 'DATEI' geschrieben", ""},
    {"ControlNamedBeforeTheCodePage", TAdsCharType::OEM, "€\x01",
     "vellamor: Das Steuerzeichen U+0001 wird nicht in das Feld 'DATEI' geschrieben", ""},
    {"ControlNamedBeforeTheWidth", TAdsCharType::OEM, std::string(130, 'x') + "\n",
     "vellamor: Das Steuerzeichen U+000A wird nicht in das Feld 'DATEI' geschrieben", ""},
};

class StoreText : public testing::TestWithParam<TextCase> {};

// Post runs after a refusal too, so the check of the file shows that nothing of the refused text
// was left in the buffer to be written.
TEST_P(StoreText, FitsOrIsRefusedWithNothingStored) {
  const TextCase& c = GetParam();
  dbf_test::TableDef def = PathTable(1);
  // The file's bytes and the table's AdsCharType have to name the same code page; the character
  // type is therefore set below while the table is still closed, and Open comes after it.
  if (c.charType == TAdsCharType::ANSI) def.encoding = dbf_test::TextEncoding::kAnsi1252;
  TableFile file(def, /*open=*/false);
  file.table().AdsTableOptions.AdsCharType = c.charType;
  file.table().Open();
  TField& datei = *file.table().FieldByName("datei");
  file.table().Edit();
  EXPECT_EQ(FailureOf([&] { datei.SetAsString(c.text); }), c.refusal);
  // Modified tells the two outcomes apart before Post: a stored text sets it, even one of blanks
  // only, and a refused text leaves it false.
  EXPECT_EQ(file.table().Modified(), c.refusal.empty());
  file.table().Post();

  const std::string inFile = file.FieldInFile(0, 0);
  if (c.refusal.empty()) {
    EXPECT_EQ(inFile, dbf_test::Padded(c.inFile, 120));
    // Blanks at the end cannot be told from the field's padding, so the text reads back without
    // them: three blanks come back as an empty string.
    const std::string back = dbf_test::Trimmed(c.text);
    EXPECT_EQ(datei.AsString(), back);
  } else {
    // After a refusal, both the file and the field still hold the path that PathTable gave record
    // 1.
    EXPECT_EQ(inFile, dbf_test::Padded("C:\\Daten\\1.PDF", 120));
    EXPECT_EQ(datei.AsString(), "C:\\Daten\\1.PDF");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreText, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// AnsiValueOf is the check SetAsString makes, usable before any edit (the run's forecast).
TEST(AnsiValueOf, GivesTheBytesOrTheRefusalWithoutStoringInAnyState) {
  TableFile file(PathTable(1));
  const TField& datei = *file.table().FieldByName("datei");
  const field_values::AnsiValue fits = datei.AnsiValueOf("C:\\Müller");
  EXPECT_EQ(fits.bytes, "C:\\M\xFCller");  // ANSI at the engine API, OEM in the file
  EXPECT_FALSE(fits.refusal);
  const field_values::AnsiValue refused = datei.AnsiValueOf("C:\\a\n");
  // The refusal here is the field's reason alone; the "vellamor: " that SetAsString puts in front
  // is absent.
  EXPECT_EQ(refused.refusal, "Das Steuerzeichen U+000A wird nicht in das Feld 'DATEI' geschrieben");
  // The bytes are the stored form, not the typed one: day and month are filled to two digits and
  // the order is turned to year, month, day.
  EXPECT_EQ(file.table().FieldByName("datum")->AnsiValueOf("1.2.2024").bytes, "20240201");
  EXPECT_EQ(file.table().State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(file.table().Modified());
}

// The refusal carries the field's own reason apart from the table's name in front of it.
TEST(StoreText, RaisesTheFieldsReasonApartFromTheTable) {
  TableFile file(PathTable(1));
  file.table().Edit();
  // The exception is caught by its type because FailureOf would give only the message, and
  // Reason() has to be compared separately.
  try {
    file.table().FieldByName("datei")->SetAsString(std::string(121, 'x'));
    FAIL() << "the text was stored";
  } catch (const EFieldValueError& refusal) {
    EXPECT_EQ(refusal.Reason(),
              "Der Text für das Feld 'DATEI' ist 121 Zeichen lang, das Feld fasst 120 Zeichen");
    EXPECT_EQ(refusal.Message(), "vellamor: " + refusal.Reason());
  }
}

// Programs written in C store NUL-terminated paths and leave old bytes behind the NUL: the text
// ends at the NUL for reading and display, and a rewrite pads with blanks, so the leftovers go.
TEST(NulTerminatedText, EndsAtTheNulAndLosesTheLeftoversWhenRewritten) {
  dbf_test::TableDef def = PathTable(2);
  // The explicit length keeps what follows the NUL, as a string built from the bare literal would
  // end there: 14 characters of path, the NUL and 12 leftover bytes make 27.
  def.records[0].values[0] = std::string("C:\\Daten\\b.pdf\0old-leftover", 27);
  def.records[1].values[0] = std::string("\0leftover", 9);
  TableFile file(def);
  TAdsTable& table = file.table();
  TField& datei = *table.FieldByName("datei");
  EXPECT_EQ(datei.AsString(), "C:\\Daten\\b.pdf");
  EXPECT_EQ(datei.DisplayText(), "C:\\Daten\\b.pdf");
  EXPECT_EQ(table.DisplayTextAt(1, datei), "C:\\Daten\\b.pdf");
  EXPECT_EQ(table.DisplayTextAt(2, datei), "");

  table.Edit();
  EXPECT_EQ(datei.AsString(), "C:\\Daten\\b.pdf");  // as read again under the lock
  datei.SetAsString("D:\\b.pdf");
  table.Post();
  // All 120 bytes are compared: 8 of the new path and 112 blanks, so none of the old leftover
  // survives behind the shorter text.
  EXPECT_EQ(file.FieldInFile(0, 0), dbf_test::Padded("D:\\b.pdf", 120));
  // Record 2 was displayed but not edited, so its NUL and leftover bytes are still in the file;
  // reading alone cleans up nothing.
  EXPECT_EQ(file.FieldInFile(1, 0), dbf_test::Padded(std::string("\0leftover", 9), 120));
}

// The ANSI text of a field, as the plain definition says it: a text field up to its first
// NUL without its blanks at the end, a number without blanks and NULs at either end.
std::string PlainAnsiText(std::string bytes, bool isText) {
  // Without a NUL, find returns npos and substr keeps the whole field.
  if (isText) bytes = bytes.substr(0, bytes.find('\0'));
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
  // Blanks in front go only for numbers, so "   12.50" becomes "12.50". If nothing is left after
  // the trimming above, find_first_not_of returns npos and the min turns it into a count of 0.
  if (!isText) bytes.erase(0, std::min(bytes.find_first_not_of(' '), bytes.size()));
  return bytes;
}

// Every length of text in the 120 bytes of DATEI and the 8 of BETRAG, padded with blanks, with
// NULs, with blanks then NULs, and cut by a NUL with leftovers behind it: the fast scans agree
// with the plain definition at every place of their blocks.
TEST(AnsiTextOf, AgreesWithThePlainDefinitionForEveryLengthAndPadding) {
  TableFile file(PathTable(1));
  TAdsTable& table = file.table();
  const std::string record(table.CurrentRecordBytes());
  for (const char* name : {"DATEI", "BETRAG"}) {
    const TField& field = *table.FieldByName(name);
    const bool isText = field.DataType() == TFieldType::ftString;
    const std::size_t width = field.Size();
    // The bounds include 0, a field of padding alone, and the full width, where no padding is left
    // to stop a scan.
    for (std::size_t length = 0; length <= width; ++length) {
      std::string text(length, 'x');
      if (length > 0) text.front() = ' ';  // a leading blank, kept only by text
      const std::size_t rest = width - length;
      // Each padding fills the field to its exact width. With 3 bytes left, the mixed one is 1
      // blank and 2 NULs. The last one needs its test for 0, because rest - 1 would wrap around to
      // a huge unsigned length.
      const std::vector<std::string> paddings = {
          std::string(rest, ' '), std::string(rest, '\0'),
          std::string(rest / 2, ' ') + std::string(rest - rest / 2, '\0'),
          rest == 0 ? std::string() : std::string(1, '\0') + std::string(rest - 1, 'y')};
      for (const std::string& padding : paddings) {
        std::string bytes = record;
        // Exactly as many bytes are replaced as are put in, so the record keeps its length and the
        // other fields their offsets.
        bytes.replace(field.Def().offset, width, text + padding);
        // A NUL inside cuts text but not a number: for BETRAG, " xx", a NUL and "yyyy" lose only
        // the leading blank, while in DATEI everything from the NUL on is dropped.
        EXPECT_EQ(std::string(field.AnsiTextOf(bytes)), PlainAnsiText(text + padding, isText))
            << name << ", length " << length;
      }
    }
  }
}

struct ValueCase {
  const char* name;
  const char* field;
  std::string input;
  std::string ansiBytes;  // the field's bytes in the edit buffer
  std::string refusal;    // "" when accepted
};

// The % is the place where With puts the refused number. This string has to be defined above
// kValueCases, whose initializers copy it, because objects in one file are initialized in the
// order of their definitions.
const std::string kNumberTooWide =
    "vellamor: Die Zahl '%' passt nicht in das Feld 'BETRAG' (8 Stellen, davon 2 "
    "Nachkommastellen)";

// The pattern is taken by value, so the shared constant stays unchanged. Only the first % is
// replaced, and a pattern without one makes replace throw std::out_of_range.
std::string With(std::string pattern, const std::string& value) {
  return pattern.replace(pattern.find('%'), 1, value);
}

// Numbers are written right-aligned with two decimals in 8 bytes: "12,5" becomes 12.50 behind 3
// blanks. "100000" is refused because 100000.00 takes 9 characters, and the minus sign counts as
// well, so -9999.99 fits and -99999.99 does not. Zeros beyond the second decimal are dropped, but
// 1.234 is refused rather than rounded.
const ValueCase kValueCases[] = {
    {"NumberDecimalComma", "BETRAG", "12,5", "   12.50", ""},
    {"NumberBlanksAround", "BETRAG", " -3 ", "   -3.00", ""},
    {"NumberPlusSign", "BETRAG", "+0.10", "    0.10", ""},
    {"NumberMinusZero", "BETRAG", "-0", "    0.00", ""},
    {"NumberLeadingZeros", "BETRAG", "007", "    7.00", ""},
    {"NumberLargest", "BETRAG", "99999.99", "99999.99", ""},
    {"NumberZerosBeyondTheDecimals", "BETRAG", "1.2500", "    1.25", ""},
    {"NumberEmpty", "BETRAG", "", "        ", ""},
    {"NumberTooManyDigits", "BETRAG", "100000", "", With(kNumberTooWide, "100000")},
    {"NumberTooManyDecimals", "BETRAG", "1.234", "", With(kNumberTooWide, "1.234")},
    {"NumberNegativeFits", "BETRAG", "-9999.99", "-9999.99", ""},
    {"NumberNegativeTooWide", "BETRAG", "-99999.99", "", With(kNumberTooWide, "-99999.99")},
    {"NumberLetters", "BETRAG", "12a", "",
     "vellamor: Der Wert '12a' ist keine Zahl und passt nicht in das Feld 'BETRAG'"},
    {"NumberExponent", "BETRAG", "1e3", "",
     "vellamor: Der Wert '1e3' ist keine Zahl und passt nicht in das Feld 'BETRAG'"},
    {"DateGerman", "DATUM", "31.12.2024", "20241231", ""},
    {"DateGermanWithoutZeros", "DATUM", "1.2.2024", "20240201", ""},
    {"CompactDateOfALeapDay", "DATUM", "20240229", "20240229", ""},
    {"DateEmpty", "DATUM", "", "        ", ""},
    {"DateNotALeapYear", "DATUM", "29.02.2023", "",
     "vellamor: Der Wert '29.02.2023' ist kein gültiges Datum für das Feld 'DATUM' (erwartet "
     "TT.MM.JJJJ oder JJJJMMTT)"},
    {"DateIso", "DATUM", "2024-01-31", "",
     "vellamor: Der Wert '2024-01-31' ist kein gültiges Datum für das Feld 'DATUM' (erwartet "
     "TT.MM.JJJJ oder JJJJMMTT)"},
    {"LogicalSmallJ", "OK", "j", "T", ""},
    {"LogicalY", "OK", "Y", "T", ""},
    {"LogicalSmallN", "OK", "n", "F", ""},
    {"LogicalF", "OK", "F", "F", ""},
    {"LogicalEmpty", "OK", "", " ", ""},
    {"LogicalJa", "OK", "ja", "",
     "vellamor: Der Wert 'ja' ist kein Wahrheitswert für das Feld 'OK' (erwartet T, F, J, N oder "
     "Y)"},
};

class CheckedValues : public testing::TestWithParam<ValueCase> {};

TEST_P(CheckedValues, AreStoredInTheFieldsAnsiFormOrRefused) {
  const ValueCase& c = GetParam();
  TableFile file(PathTable(1));
  TField& field = *file.table().FieldByName(c.field);
  // The bytes are copied into a string, not held as a view, since they have to outlast changes to
  // the record buffer.
  const std::string before(
      file.table().CurrentRecordBytes().substr(field.Def().offset, field.Size()));
  file.table().Edit();
  EXPECT_EQ(FailureOf([&] { field.SetAsString(c.input); }), c.refusal);
  const std::string_view now =
      file.table().CurrentRecordBytes().substr(field.Def().offset, field.Size());
  // A refused value must leave the field's bytes exactly as they were before Edit; nothing is
  // posted here, so only the buffer is checked.
  EXPECT_EQ(now, c.refusal.empty() ? c.ansiBytes : before);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedValues, testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckedValues, ReachTheFileAsSet) {
  TableFile file(PathTable(1));
  file.table().Edit();
  file.table().FieldByName("betrag")->SetAsString("-12,5");
  file.table().FieldByName("datum")->SetAsString("24.12.2025");
  file.table().FieldByName("ok")->SetAsString("n");
  file.table().Post();
  const dbf_test::ReadRecord record = file.Read().records.at(0);
  // Fields are counted from 0 in the order of the file, so 2, 3 and 4 are BETRAG, DATUM and OK;
  // the number keeps its blanks in front.
  EXPECT_EQ(record.fields[2], "  -12.50");
  EXPECT_EQ(record.fields[3], "20251224");
  EXPECT_EQ(record.fields[4], "F");
}

TEST(DisplayText, ShowsMemoMarksDatesAndNumbersAsTheGridShowsThem) {
  dbf_test::TableDef def;
  def.version = 0x83;
  def.fields = {
      {"NOTIZ", 'M', 10, 0}, {"DATUM", 'D', 8, 0}, {"BETRAG", 'N', 8, 2}, {"ROH", 'X', 4, 0}};
  // The first record has an entry in each field and the second has none, which gives the memo both
  // of its marks: "(MEMO)" when filled and "(memo)" when empty.
  def.records = {{{"12", "20240131", "1.5", "ab"}}, {{"", "", "", ""}}};
  def.encoding = dbf_test::TextEncoding::kRaw;
  TableFile file(def);
  TAdsTable& table = file.table();
  const TField& memo = *table.FieldByName("notiz");
  const TField& date = *table.FieldByName("datum");
  const TField& number = *table.FieldByName("betrag");
  EXPECT_EQ(memo.DataType(), TFieldType::ftMemo);
  // The type letter X is not refused; such a field is treated as plain bytes that can be shown but
  // not modified.
  EXPECT_EQ(table.FieldByName("roh")->DataType(), TFieldType::ftBytes);
  EXPECT_FALSE(memo.CanModify());
  EXPECT_FALSE(table.FieldByName("roh")->CanModify());
  EXPECT_TRUE(date.CanModify());

  EXPECT_EQ(memo.DisplayText(), "(MEMO)");
  EXPECT_EQ(date.DisplayText(), "31.01.2024");
  EXPECT_EQ(date.AsString(), "20240131");
  // The number is shown as stored, without being filled up to the field's two decimals.
  EXPECT_EQ(number.DisplayText(), "1.5");
  // DisplayTextAt reads record 2 by its number while record 1 stays current, so the Edit below
  // still concerns record 1.
  EXPECT_EQ(table.DisplayTextAt(2, memo), "(memo)");
  EXPECT_EQ(table.DisplayTextAt(2, date), "");
  // The width follows the displayed form: 31.01.2024 needs 10 characters, although the field
  // stores 8.
  EXPECT_EQ(date.DisplayWidth(), 10);
  EXPECT_EQ(memo.DisplayWidth(), 10);

  table.Edit();
  // Edit state does not help with these two types: both refuse, and the record does not count as
  // modified.
  EXPECT_THROW(table.FieldByName("notiz")->SetAsString("x"), EDatabaseError);
  EXPECT_THROW(table.FieldByName("roh")->SetAsString("x"), EDatabaseError);
  EXPECT_FALSE(table.Modified());
}

}  // namespace
}  // namespace dataset_test
