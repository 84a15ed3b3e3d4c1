// Fields: found by name without regard to case; text that does not fit is refused with nothing
// stored; number, date and logical values are checked; what the grid shows.
#include <gtest/gtest.h>

#include "exceptions.h"
#include "field_values.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

std::string Padded(const std::string& bytes, std::size_t width) {
  return bytes + std::string(width - bytes.size(), ' ');
}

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

struct TextCase {
  const char* name;
  TAdsCharType charType;
  std::string text;
  std::string refusal;  // "" when the text is stored
  std::string stored;   // the bytes in the file (before padding) when it is
};

const TextCase kTextCases[] = {
    {"width exactly", TAdsCharType::OEM, std::string(120, 'x'), "", std::string(120, 'x')},
    {"one byte too long", TAdsCharType::OEM, std::string(121, 'x'),
     "vellamor: Der Text für Feld 'DATEI' ist 121 Bytes lang, das Feld fasst 120 Bytes", ""},
    {"far too long", TAdsCharType::OEM, "C:\\" + std::string(127, 'p'),
     "vellamor: Der Text für Feld 'DATEI' ist 130 Bytes lang, das Feld fasst 120 Bytes", ""},
    // The width counts bytes of the ANSI form, not of UTF-8.
    {"umlauts count once", TAdsCharType::OEM,
     [] {
       std::string s;
       for (int i = 0; i < 120; ++i) s += "ä";
       return s;
     }(),
     "", std::string(120, '\x84')},
    {"OEM umlaut", TAdsCharType::OEM, "C:\\Müller.PDF", "", "C:\\M\x81ller.PDF"},
    {"OEM box drawing", TAdsCharType::OEM, "╬", "", "\xCE"},
    {"OEM lacks the euro", TAdsCharType::OEM, "C:\\€.PDF",
     "vellamor: Das Zeichen '€' (U+20AC) kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"ANSI umlaut", TAdsCharType::ANSI, "C:\\Müller.PDF", "", "C:\\M\xFCller.PDF"},
    {"ANSI euro", TAdsCharType::ANSI, "€", "", "\x80"},
    {"ANSI lacks box drawing", TAdsCharType::ANSI, "a╬",
     "vellamor: Das Zeichen '╬' (U+256C) kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"beyond the BMP", TAdsCharType::OEM, "😀",
     "vellamor: Das Zeichen '😀' (U+1F600) kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"not UTF-8", TAdsCharType::OEM, "a\xC3(",
     "vellamor: Das Zeichen '\xEF\xBF\xBD' (U+FFFD) kann im Feld 'DATEI' nicht gespeichert "
     "werden",
     ""},
    {"blanks only store blanks", TAdsCharType::OEM, "   ", "", ""},
    // A line break or tab pasted with a path would end up inside every path the run writes.
    {"line feed at the end", TAdsCharType::OEM, "D:\\Ablage\n",
     "vellamor: Das Steuerzeichen U+000A kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"carriage return first", TAdsCharType::OEM, "D:\\Ablage\r\n",
     "vellamor: Das Steuerzeichen U+000D kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"tab inside", TAdsCharType::ANSI, "D:\\Ab\tlage",
     "vellamor: Das Steuerzeichen U+0009 kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"NUL inside", TAdsCharType::OEM, std::string("D:\\a\0b", 5),
     "vellamor: Das Steuerzeichen U+0000 kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"delete character", TAdsCharType::OEM, "D:\\\x7F",
     "vellamor: Das Steuerzeichen U+007F kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"unit separator", TAdsCharType::OEM, "D:\\\x1F",
     "vellamor: Das Steuerzeichen U+001F kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"control named before the code page", TAdsCharType::OEM, "€\x01",
     "vellamor: Das Steuerzeichen U+0001 kann im Feld 'DATEI' nicht gespeichert werden", ""},
    {"control named before the width", TAdsCharType::OEM, std::string(130, 'x') + "\n",
     "vellamor: Das Steuerzeichen U+000A kann im Feld 'DATEI' nicht gespeichert werden", ""},
};

class StoreText : public testing::TestWithParam<TextCase> {};

TEST_P(StoreText, FitsOrIsRefusedWithNothingStored) {
  const TextCase& c = GetParam();
  dbf_test::TableDef def = PathTable(1);
  if (c.charType == TAdsCharType::ANSI) def.encoding = dbf_test::TextEncoding::kAnsi1252;
  TableFile file(def, /*open=*/false);
  file.table().AdsTableOptions.AdsCharType = c.charType;
  file.table().Open();
  TField& datei = *file.table().FieldByName("datei");
  file.table().Edit();
  EXPECT_EQ(FailureOf([&] { datei.SetAsString(c.text); }), c.refusal);
  EXPECT_EQ(file.table().Modified(), c.refusal.empty());
  file.table().Post();

  const std::string stored = file.FieldAsStored(0, 0);
  if (c.refusal.empty()) {
    EXPECT_EQ(stored, Padded(c.stored, 120));
    const std::string back = dbf_test::Trimmed(c.text);
    EXPECT_EQ(datei.AsString(), back);
  } else {
    EXPECT_EQ(stored, Padded("C:\\Daten\\1.PDF", 120));
    EXPECT_EQ(datei.AsString(), "C:\\Daten\\1.PDF");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreText, testing::ValuesIn(kTextCases));

// StoredFormOf is the check SetAsString makes, usable before any edit (the run's forecast).
TEST(StoredFormOf, GivesTheBytesOrTheRefusalWithoutStoringInAnyState) {
  TableFile file(PathTable(1));
  const TField& datei = *file.table().FieldByName("datei");
  const field_values::Stored fits = datei.StoredFormOf("C:\\Müller");
  EXPECT_EQ(fits.bytes, "C:\\M\xFCller");  // ANSI at the engine API, OEM in the file
  EXPECT_FALSE(fits.refusal);
  const field_values::Stored refused = datei.StoredFormOf("C:\\a\n");
  EXPECT_EQ(refused.refusal,
            "Das Steuerzeichen U+000A kann im Feld 'DATEI' nicht gespeichert werden");
  EXPECT_EQ(file.table().FieldByName("datum")->StoredFormOf("1.2.2024").bytes, "20240201");
  EXPECT_EQ(file.table().State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(file.table().Modified());
}

// The refusal carries the field's own reason apart from the table's name in front of it.
TEST(StoreText, RaisesTheFieldsReasonApartFromTheTable) {
  TableFile file(PathTable(1));
  file.table().Edit();
  try {
    file.table().FieldByName("datei")->SetAsString(std::string(121, 'x'));
    FAIL() << "the text was stored";
  } catch (const EFieldValueError& refusal) {
    EXPECT_EQ(refusal.Reason(),
              "Der Text für Feld 'DATEI' ist 121 Bytes lang, das Feld fasst 120 Bytes");
    EXPECT_EQ(refusal.Message(), "vellamor: " + refusal.Reason());
  }
}

// Programs written in C store NUL-terminated paths and leave old bytes behind the NUL: the text
// ends at the NUL for reading and display, and a rewrite pads with blanks, so the leftovers go.
TEST(NulTerminatedText, EndsAtTheNulAndLosesTheLeftoversWhenRewritten) {
  dbf_test::TableDef def = PathTable(2);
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
  EXPECT_EQ(file.FieldAsStored(0, 0), Padded("D:\\b.pdf", 120));
  EXPECT_EQ(file.FieldAsStored(1, 0), Padded(std::string("\0leftover", 9), 120));
}

struct ValueCase {
  const char* field;
  std::string input;
  std::string stored;   // the field's bytes in the edit buffer
  std::string refusal;  // "" when accepted
};

const std::string kNumberTooWide =
    "vellamor: Die Zahl '%' passt nicht in das Feld 'BETRAG' (8 Stellen, davon 2 "
    "Nachkommastellen)";

std::string With(std::string pattern, const std::string& value) {
  return pattern.replace(pattern.find('%'), 1, value);
}

const ValueCase kValueCases[] = {
    {"BETRAG", "12,5", "   12.50", ""},
    {"BETRAG", " -3 ", "   -3.00", ""},
    {"BETRAG", "+0.10", "    0.10", ""},
    {"BETRAG", "-0", "    0.00", ""},
    {"BETRAG", "007", "    7.00", ""},
    {"BETRAG", "99999.99", "99999.99", ""},
    {"BETRAG", "1.2500", "    1.25", ""},
    {"BETRAG", "", "        ", ""},
    {"BETRAG", "100000", "", With(kNumberTooWide, "100000")},
    {"BETRAG", "1.234", "", With(kNumberTooWide, "1.234")},
    {"BETRAG", "-9999.99", "-9999.99", ""},
    {"BETRAG", "-99999.99", "", With(kNumberTooWide, "-99999.99")},
    {"BETRAG", "12a", "",
     "vellamor: Der Wert '12a' ist keine Zahl und passt nicht in das Feld 'BETRAG'"},
    {"BETRAG", "1e3", "",
     "vellamor: Der Wert '1e3' ist keine Zahl und passt nicht in das Feld 'BETRAG'"},
    {"DATUM", "31.12.2024", "20241231", ""},
    {"DATUM", "1.2.2024", "20240201", ""},
    {"DATUM", "20240229", "20240229", ""},
    {"DATUM", "", "        ", ""},
    {"DATUM", "29.02.2023", "",
     "vellamor: Der Wert '29.02.2023' ist kein gültiges Datum für das Feld 'DATUM' (erwartet "
     "TT.MM.JJJJ oder JJJJMMTT)"},
    {"DATUM", "2024-01-31", "",
     "vellamor: Der Wert '2024-01-31' ist kein gültiges Datum für das Feld 'DATUM' (erwartet "
     "TT.MM.JJJJ oder JJJJMMTT)"},
    {"OK", "j", "T", ""},
    {"OK", "Y", "T", ""},
    {"OK", "n", "F", ""},
    {"OK", "F", "F", ""},
    {"OK", "", " ", ""},
    {"OK", "ja", "",
     "vellamor: Der Wert 'ja' ist kein Wahrheitswert für das Feld 'OK' (erwartet T, F, J, N oder "
     "Y)"},
};

class CheckedValues : public testing::TestWithParam<ValueCase> {};

TEST_P(CheckedValues, AreStoredInTheFieldsFormOrRefused) {
  const ValueCase& c = GetParam();
  TableFile file(PathTable(1));
  TField& field = *file.table().FieldByName(c.field);
  const std::string before(
      file.table().CurrentRecordBytes().substr(field.Def().offset, field.Size()));
  file.table().Edit();
  EXPECT_EQ(FailureOf([&] { field.SetAsString(c.input); }), c.refusal);
  const std::string_view now =
      file.table().CurrentRecordBytes().substr(field.Def().offset, field.Size());
  EXPECT_EQ(now, c.refusal.empty() ? c.stored : before);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedValues, testing::ValuesIn(kValueCases));

TEST(CheckedValues, ReachTheFileAsStored) {
  TableFile file(PathTable(1));
  file.table().Edit();
  file.table().FieldByName("betrag")->SetAsString("-12,5");
  file.table().FieldByName("datum")->SetAsString("24.12.2025");
  file.table().FieldByName("ok")->SetAsString("n");
  file.table().Post();
  const dbf_test::ReadRecord record = file.Read().records.at(0);
  EXPECT_EQ(record.fields[2], "  -12.50");
  EXPECT_EQ(record.fields[3], "20251224");
  EXPECT_EQ(record.fields[4], "F");
}

TEST(DisplayText, ShowsMemoMarksDatesAndNumbersAsTheGridShowsThem) {
  dbf_test::TableDef def;
  def.version = 0x83;
  def.fields = {
      {"NOTIZ", 'M', 10, 0}, {"DATUM", 'D', 8, 0}, {"BETRAG", 'N', 8, 2}, {"ROH", 'X', 4, 0}};
  def.records = {{{"12", "20240131", "1.5", "ab"}}, {{"", "", "", ""}}};
  def.encoding = dbf_test::TextEncoding::kRaw;
  TableFile file(def);
  TAdsTable& table = file.table();
  const TField& memo = *table.FieldByName("notiz");
  const TField& date = *table.FieldByName("datum");
  const TField& number = *table.FieldByName("betrag");
  EXPECT_EQ(memo.DataType(), TFieldType::ftMemo);
  EXPECT_EQ(table.FieldByName("roh")->DataType(), TFieldType::ftBytes);
  EXPECT_FALSE(memo.CanModify());
  EXPECT_FALSE(table.FieldByName("roh")->CanModify());
  EXPECT_TRUE(date.CanModify());

  EXPECT_EQ(memo.DisplayText(), "(MEMO)");
  EXPECT_EQ(date.DisplayText(), "31.01.2024");
  EXPECT_EQ(date.AsString(), "20240131");
  EXPECT_EQ(number.DisplayText(), "1.5");
  EXPECT_EQ(table.DisplayTextAt(2, memo), "(memo)");
  EXPECT_EQ(table.DisplayTextAt(2, date), "");
  EXPECT_EQ(date.DisplayWidth(), 10);
  EXPECT_EQ(memo.DisplayWidth(), 10);

  table.Edit();
  EXPECT_THROW(table.FieldByName("notiz")->SetAsString("x"), EDatabaseError);
  EXPECT_THROW(table.FieldByName("roh")->SetAsString("x"), EDatabaseError);
  EXPECT_FALSE(table.Modified());
}

}  // namespace
}  // namespace dataset_test
