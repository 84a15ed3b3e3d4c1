// Header checks: damaged headers are refused with the failed check named and the file left as it
// was; every single-byte damage of a header either opens a readable table or is refused, never
// crashes, never writes. The record count is capped at the whole records the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dbf_test_support.h"
#include "engine_test_util.h"

namespace {

// DATEI C(20), NR N(5): header 97 bytes, record 26 bytes, two records.
dbf_test::TableDef TwoRecords() {
  // The header is 32 bytes, two descriptors of 32 and the terminator, 97 in all; a record is the
  // deletion flag, 20 and 5, so 26. With two records and the closing 0x1A the file has 150 bytes.
  // The offsets and sizes in the tests below rest on these numbers, so a change here means
  // changing them too.
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 20}, {"NR", 'N', 5}};
  def.records = {{{"a", "1"}}, {{"b", "2"}, true}};
  return def;
}

// Overwrites as many bytes as it brings, so the file keeps its length and later offsets stay
// valid.
struct Patch {
  std::size_t offset;
  std::string bytes;
};

struct DamageCase {
  const char* name;
  std::vector<Patch> patches;
  // Applied after the patches. Empty leaves the length alone, which a plain number could not say,
  // as 0 is a case of its own: the empty file.
  std::optional<std::size_t> truncateTo;
  const char* check;  // what the refusal must say after "ist keine gültige Tabelle: "
};

class DamagedHeaderTest : public ::testing::TestWithParam<DamageCase> {};

// Builds a good table, damages its bytes, and expects the open to fail with the full text up to
// the named check. The file must then still hold the damaged bytes exactly as written.
TEST_P(DamagedHeaderTest, IsRefusedNamingTheCheckAndLeftUnchanged) {
  const DamageCase& c = GetParam();
  dbf_test::TempDir dir;
  std::string bytes = dbf_test::BuildDbf(TwoRecords());
  for (const Patch& p : c.patches) bytes.replace(p.offset, p.bytes.size(), p.bytes);
  if (c.truncateTo) bytes.resize(*c.truncateTo);
  const std::string path = dir.File("vellamor.dbf");
  dbf_test::WriteFileBytes(path, bytes);

  OpenTable table(path);
  EXPECT_EQ(AE_CANNOT_OPEN, table.code());
  const std::string expected =
      "7008 Fehler 7008: Die Datei " + path + " ist keine gültige Tabelle: " + c.check;
  // Only the beginning is compared, because the cases give just the start of the reason and the
  // message may go on after it.
  EXPECT_EQ(expected, LastErrorText().substr(0, expected.size())) << LastErrorText();
  EXPECT_EQ(bytes, dbf_test::ReadFileBytes(path));
}

// Numbers in the header have their low byte first: FF 7F is 32767. Bytes with a NUL need the
// string's explicit length, or it would end there. Descriptors start at 32 and 64, with the type
// at +11 and the width at +16; the terminator is at 96. A header length of 0x50 (80) ends inside
// the second descriptor, so the 'N' (0x4E) of NR is found at 64. FieldWidthZero also lowers the
// record length from 26 to 21 (0x15), so the sum of the widths still fits and the zero width is
// what gets reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedHeaderTest,
    ::testing::Values(
        DamageCase{"DBaseIIVersion", {{0, "\x02"}}, {}, "unbekannte Versionskennung 0x02"},
        DamageCase{"DBase7Version", {{0, "\x04"}}, {}, "unbekannte Versionskennung 0x04"},
        DamageCase{"VisualFoxProWithoutBacklink",
                   {{0, "\x30"}},
                   {},
                   "Kopflänge 97 ist kleiner als die 360 Bytes"},
        DamageCase{"HeaderLengthTooSmall",
                   {{8, std::string("\x10\x00", 2)}},
                   {},
                   "Kopflänge 16 ist zu klein"},
        DamageCase{"HeaderLengthBeyondFile",
                   {{8, std::string("\xFF\x7F", 2)}},
                   {},
                   "Kopflänge 32767 ist größer als die Datei (150 Bytes)"},
        DamageCase{"HeaderEndsInsideADescriptor",
                   {{8, std::string("\x50\x00", 2)}},
                   {},
                   "an Stelle 64 steht 0x4E statt des Abschlusszeichens"},
        DamageCase{"HeaderEndsBeforeTheTerminator",
                   {{8, std::string("\x60\x00", 2)}},
                   {},
                   "die Felddefinitionen enden nicht mit dem Abschlusszeichen 0x0D"},
        DamageCase{"TerminatorIsALineFeed",
                   {{96, "\x0A"}},
                   {},
                   "an Stelle 96 steht 0x0A statt des Abschlusszeichens"},
        DamageCase{"TerminatorIsNul",
                   {{96, std::string("\x00", 1)}},
                   {},
                   "an Stelle 96 steht 0x00 statt des Abschlusszeichens"},
        DamageCase{"FieldTypeNotALetter",
                   {{32 + 11, std::string("\x00", 1)}},
                   {},
                   "Feld 1 (DATEI) hat den ungültigen Typ 0x00"},
        DamageCase{
            "FieldWithoutName", {{32, std::string("\x00", 1)}}, {}, "Feld 1 hat keinen Namen"},
        DamageCase{"FieldWidthZero",
                   {{64 + 16, std::string("\x00", 1)}, {10, std::string("\x15\x00", 2)}},
                   {},
                   "das Feld NR hat die Breite 0"},
        DamageCase{"RecordLengthOneMore",
                   {{10, std::string("\x1B\x00", 2)}},
                   {},
                   "Satzlänge 27 passt nicht zur Summe der Feldbreiten (26)"},
        DamageCase{"RecordLengthZero", {{10, std::string("\x00\x00", 2)}}, {}, "Satzlänge 0"},
        DamageCase{"FileShorterThanAHeader", {}, 20, "sie ist mit 20 Bytes kürzer als ein"},
        DamageCase{"EmptyFile", {}, 0, "sie ist mit 0 Bytes kürzer als ein"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads everything a caller could read; must not crash whatever the file holds.
void ReadEverything(ADSHANDLE table) {
  // A failed ASSERT returns from this function only; the calling test is marked as failed but goes
  // on.
  UNSIGNED16 fields = 0;
  ASSERT_ACE(AdsGetNumFields(table, &fields));
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetRecordCount(table, &count));
  ASSERT_ACE(AdsGotoTop(table));
  std::vector<UNSIGNED8> buffer(70000);
  UNSIGNED16 eof = 0;
  for (UNSIGNED32 visited = 0; AdsAtEOF(table, &eof) == AE_SUCCESS && !eof; ++visited) {
    // Ends a walk that never reaches the end of the table; a proper one gets here with count - 1
    // at most.
    ASSERT_LE(visited, count);
    UNSIGNED32 length = static_cast<UNSIGNED32>(buffer.size());
    ASSERT_ACE(AdsGetRecord(table, buffer.data(), &length));
    for (UNSIGNED16 f = 1; f <= fields; ++f) {
      length = static_cast<UNSIGNED32>(buffer.size());
      ASSERT_ACE(AdsGetField(table, f, buffer.data(), &length));
    }
    ASSERT_ACE(AdsSkip(table, 1));
  }
}

// Tries four values at each of the 97 header positions, 388 files in all, written one after the
// other to the same path. Whether a given damage opens or is refused is left open; what counts is
// that an opened table can be read through, a refusal has the right code and the file stays as
// written.
TEST(HeaderSweepTest, EverySingleByteDamageOpensReadablyOrIsRefusedAndNothingIsWritten) {
  dbf_test::TempDir dir;
  const std::string good = dbf_test::BuildDbf(TwoRecords());
  const std::string path = dir.File("vellamor.dbf");
  int opened = 0;
  int refused = 0;
  for (std::size_t at = 0; at < 97; ++at) {
    const auto original = static_cast<unsigned char>(good[at]);
    // The lowest and highest value, one flipped bit (which changes a letter's case) and the next
    // value, where the mask turns 0xFF into 0x00. The 'D' at byte 32 (0x44) becomes 0x00, 0xFF,
    // 0x64 and 0x45. A byte that is already 0x00 stays so with the first value, and the file is
    // then undamaged.
    for (unsigned value : {0x00u, 0xFFu, original ^ 0x20u, (original + 1u) & 0xFFu}) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(value);
      dbf_test::WriteFileBytes(path, bytes);
      OpenTable table(path);
      if (table.code() == AE_SUCCESS) {
        ++opened;
        ReadEverything(table.handle());
      } else {
        ++refused;
        EXPECT_EQ(AE_CANNOT_OPEN, table.code()) << "byte " << at << " = " << value;
      }
      // Closed before the file is read back, so a write made on closing would be noticed. After a
      // refusal there is no table to close and Close() returns AE_SUCCESS.
      EXPECT_ACE(table.Close());
      ASSERT_EQ(bytes, dbf_test::ReadFileBytes(path)) << "byte " << at << " = " << value;
    }
  }
  // Both outcomes must occur, or the sweep would have tested only one of the two branches.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

struct CountCase {
  const char* name;
  std::uint32_t headerCount;
  std::size_t extraRecordBytes;  // appended after the two records (instead of the 0x1A)
  // The smaller of the header's count and the whole records of 26 bytes behind the header.
  std::uint32_t expected;
};

class RecordCountTest : public ::testing::TestWithParam<CountCase> {};

// Replaces the end mark with extra bytes, sets the header's count and checks the number reported.
// The last record counted must be reachable and the one after it refused; with a count of 0,
// record 1 is refused already.
TEST_P(RecordCountTest, IsTheHeadersCountCappedAtWholeRecords) {
  const CountCase& c = GetParam();
  dbf_test::TempDir dir;
  std::string bytes = dbf_test::BuildDbf(TwoRecords());
  bytes.pop_back();  // the 0x1A
  bytes += std::string(c.extraRecordBytes, ' ');
  // The count takes bytes 4 to 7, low byte first: 15 is written as 0F 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((c.headerCount >> (8 * i)) & 0xFF);
  const std::string path = dir.File("vellamor.dbf");
  dbf_test::WriteFileBytes(path, bytes);
  OpenTable table(path);
  ASSERT_ACE(table.code());
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetRecordCount(table.handle(), &count));
  EXPECT_EQ(c.expected, count);
  EXPECT_EQ(c.expected == 0 ? AE_INVALID_RECORD : AE_SUCCESS,
            AdsGotoRecord(table.handle(), c.expected == 0 ? 1 : c.expected));
  EXPECT_EQ(AE_INVALID_RECORD, AdsGotoRecord(table.handle(), c.expected + 1));
}

// The two records take 52 bytes. With 13 more there are 65, still only two whole records, so a
// claimed 3 becomes 2. With 26 more there are three, but the header's 1 is smaller and wins.
INSTANTIATE_TEST_SUITE_P(Cases, RecordCountTest,
                         ::testing::Values(CountCase{"AsWritten", 2, 0, 2},
                                           CountCase{"HeaderClaimsMore", 15, 0, 2},
                                           CountCase{"HalfARecordAtTheEnd", 3, 13, 2},
                                           CountCase{"HeaderClaimsFewer", 1, 26, 1},
                                           CountCase{"HeaderClaimsNone", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two handles on one file: what the writer appends must show in the reader's next count, without
// opening again. After that the file is cut and then replaced while the reader still holds it.
TEST(RecordCountTest, FollowsTheFileWhileOpen) {
  dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", TwoRecords());
  OpenTable reader(path);
  OpenTable writer(path);
  ASSERT_ACE(reader.code());
  ASSERT_ACE(writer.code());
  ASSERT_ACE(AdsAppendRecord(writer.handle()));
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetRecordCount(reader.handle(), &count));
  EXPECT_EQ(3u, count);
  // Puts the reader on the last record while it exists, so that cutting the file takes away the
  // record it stands on.
  ASSERT_ACE(AdsGotoRecord(reader.handle(), 3));

  // Another program cuts the file to one record: a clear error, never garbage.
  std::filesystem::resize_file(dbf_test::FsPath(path), 97 + 26);
  UNSIGNED8 buffer[64];
  UNSIGNED32 length = sizeof buffer;
  EXPECT_EQ(AE_TABLE_CHANGED, AdsGetRecord(reader.handle(), buffer, &length));
  EXPECT_NE(std::string::npos, LastErrorText().find("ist kürzer geworden")) << LastErrorText();
  // The header still claims 3, but behind its 97 bytes there is room for only one record of 26, so
  // the count is capped at 1.
  ASSERT_ACE(AdsGetRecordCount(reader.handle(), &count));
  EXPECT_EQ(1u, count);
  EXPECT_EQ(AE_INVALID_RECORD, AdsGotoRecord(reader.handle(), 2));

  // A file replaced by another table under the open handle is not read with the old layout.
  std::string bytes = dbf_test::ReadFileBytes(path);
  // Changes the low byte of the record length from 26 to 30, which no longer agrees with the
  // layout the reader took over when it opened the table.
  bytes[10] = 30;
  dbf_test::WriteFileBytes(path, bytes);
  EXPECT_EQ(AE_TABLE_CHANGED, AdsGetRecordCount(reader.handle(), &count));
  EXPECT_NE(std::string::npos, LastErrorText().find("hat sich geändert")) << LastErrorText();
}

// 300 is 1 * 256 + 44, so the width byte holds 44 and the decimals byte 1. The engine has to
// report width 300 with 0 decimals, while the numeric field's decimals byte keeps its usual
// meaning.
TEST(LongCharacterFieldTest, WidthAbove255IsStoredTheClipperWay) {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 300}, {"BETRAG", 'N', 8, 2}};
  def.records = {{{"kurz", "1.50"}}};
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  {
    OpenTable table(path);
    ASSERT_ACE(table.code());
    UNSIGNED32 width = 0;
    // Starts at a value that is not expected, so the 0 checked below must come from the call.
    UNSIGNED16 decimals = 9;
    ASSERT_ACE(AdsGetFieldLength(table.handle(), 1, &width));
    ASSERT_ACE(AdsGetFieldDecimals(table.handle(), 1, &decimals));
    EXPECT_EQ(300u, width);
    EXPECT_EQ(0u, decimals);
    ASSERT_ACE(AdsGetFieldDecimals(table.handle(), 2, &decimals));
    EXPECT_EQ(2u, decimals);
    ASSERT_ACE(AdsLockRecord(table.handle(), 1));
    ASSERT_ACE(table.SetField(1, std::string(300, 'x')));
    // One character too many is refused and not cut off. The 300 accepted before stay in the
    // record and are what gets written next.
    EXPECT_EQ(AE_VALUE_TOO_LONG, table.SetField(1, std::string(301, 'y')));
    ASSERT_ACE(AdsWriteRecord(table.handle()));
  }
  const auto read = dbf_test::ReadWithIndependentReader(path);
  ASSERT_EQ(1u, read.records.size());
  EXPECT_EQ(std::string(300, 'x'), read.records[0].fields[0]);
  // Numbers stand at the right of their field: "1.50" in a width of 8 has four blanks before it.
  EXPECT_EQ("    1.50", read.records[0].fields[1]);
}

}  // namespace
