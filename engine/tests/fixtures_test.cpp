// Every table of the fixtures (real files from other projects' test suites, MANIFEST.md in
// fixtures/) opens with the expected records or is refused with the expected check; none
// crashes, none changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "dbf_test_support.h"
#include "engine_test_util.h"

namespace {

// File paths are made as kFixtures + name, so the folder has to end with a separator.
const std::string kFixtures = ENGINE_FIXTURES_DIR;

struct Expected {
  int records;         // -1: refused
  // Searched for anywhere in the last error's text; not looked at when the table is expected to
  // open.
  const char* reason;  // for a refusal: part of the text
};

// Keys are paths relative to the fixtures folder, with "/" and the file's own upper and lower
// case. The map is built on the first call and shared from then on.
const std::map<std::string, Expected>& Expectations() {
  static const std::map<std::string, Expected> table = {
      {"dbase-rs/KUNDEN-schema-only.DBF", {0, ""}},
      {"dbase-rs/contain_null_padded_numeric.dbf", {1, ""}},
      {"dbase-rs/cp850.dbf", {1, ""}},
      {"dbase-rs/cp936.dbf", {1, ""}},
      {"dbase-rs/stations_with_deleted.dbf", {-1, "Satzlänge 1016 passt nicht"}},
      {"dbffile/PYACFL.DBF", {45, ""}},
      {"dbffile/dbase_not_latin1.dbf", {2, ""}},
      {"dbffile/vfp9_memo_bs1.dbf", {5, ""}},
      {"dbfread/invalid_value.dbf", {3, ""}},
      {"dbfread/memotest.dbf", {3, ""}},
      {"dbfread/no_memofile.dbf", {3, ""}},
      {"dbfread/people.dbf", {3, ""}},
      {"infused-dbf/contacts.dbf", {5, ""}},
      {"infused-dbf/cp1251.dbf", {4, ""}},
      {"infused-dbf/dbase_02.dbf", {-1, "unbekannte Versionskennung 0x02"}},
      {"infused-dbf/dbase_03.dbf", {14, ""}},
      {"infused-dbf/dbase_03_cyrillic.dbf", {2, ""}},
      {"infused-dbf/dbase_30.dbf", {34, ""}},
      {"infused-dbf/dbase_31.dbf", {77, ""}},
      {"infused-dbf/dbase_32.dbf", {1, ""}},
      {"infused-dbf/dbase_83.dbf", {67, ""}},
      {"infused-dbf/dbase_8b.dbf", {10, ""}},
      {"infused-dbf/dbase_8b_incorrect_record_count.dbf", {10, ""}},
      {"infused-dbf/dbase_8c.dbf", {-1, "unbekannte Versionskennung 0x8C"}},
      {"infused-dbf/mazovia.dbf", {2, ""}},
      {"infused-dbf/polygon.dbf", {1, ""}},
      {"javadbf/060.dbf", {1, ""}},
      {"javadbf/a3.dbf", {1, ""}},
      {"javadbf/agencias.dbf", {0, ""}},
      {"javadbf/continents-null-header-record-terminator.dbf",
       {-1, "an Stelle 64 steht 0x00 statt des Abschlusszeichens"}},
      {"javadbf/continents_no_header_record_terminator.dbf",
       {-1, "enden nicht mit dem Abschlusszeichen 0x0D innerhalb der Kopflänge 64"}},
      {"javadbf/gbk.dbf", {28, ""}},
      {"javadbf/myfileafter-corrupted.dbf", {-1, "Kopflänge 705 ist kleiner als die 968 Bytes"}},
      {"javadbf/provincias_es.dbf", {52, ""}},
      {"javadbf/test_delete.dbf", {-1, "unbekannte Versionskennung 0x04"}},
      {"javadbf/testfile.dbf", {13, ""}},
      {"javadbf/wrong-exented-character-field.dbf", {16, ""}},
      {"php-xbase/cbrf_122019N1.dbf", {442, ""}},
      {"php-xbase/pr90.dbf", {5, ""}},
      {"pyshp/corrupt_too_long.dbf", {10, ""}},
      {"pyshp/latin1.dbf", {1, ""}},
      {"shapelib/3dpoints.dbf", {-1, "an Stelle 64 steht 0x0A statt des Abschlusszeichens"}},
      {"xsharp/BYOR/customer.dbf", {20, ""}},
      {"xsharp/German/TEST1ANSI.DBF", {255, ""}},
      {"xsharp/German/TEST1OEM.DBF", {255, ""}},
  };
  return table;
}

// Searches the subfolders too and compares the extension in lower case, so "dbffile/PYACFL.DBF" is
// found like "dbffile/vfp9_memo_bs1.dbf". The name itself keeps its case, because it has to match
// a key of Expectations().
std::vector<std::string> FixtureTables() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kFixtures)) {
    std::string ext = dbf_test::Utf8Path(entry.path().extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (entry.is_regular_file() && ext == ".dbf") {
      // Named as the expectations name them, with "/" on every system.
      std::string name = dbf_test::Utf8Path(std::filesystem::relative(entry.path(), kFixtures));
      std::replace(name.begin(), name.end(), '\\', '/');
      found.push_back(name);
    }
  }
  // The binary search in EveryExpectationHasItsTableInTheFolder needs this order, and it keeps the
  // order of the parameterized tests the same whatever order the folder is listed in.
  std::sort(found.begin(), found.end());
  return found;
}

// Together with the next test this holds the folder and the map to the same set of names. A new
// file is reported here with a hint; in FixtureTest its name would make Expectations().at throw.
TEST(FixturesTest, EveryTableInTheFolderHasAnExpectation) {
  for (const std::string& name : FixtureTables()) {
    EXPECT_EQ(1u, Expectations().count(name)) << name << " is new: add its expectation";
  }
}

TEST(FixturesTest, EveryExpectationHasItsTableInTheFolder) {
  const std::vector<std::string> tables = FixtureTables();
  for (const auto& [name, expected] : Expectations()) {
    EXPECT_TRUE(std::binary_search(tables.begin(), tables.end(), name)) << name << " is missing";
  }
}

class FixtureTest : public ::testing::TestWithParam<std::string> {};

// Works on a copy in a temporary folder. An expected refusal is checked by code and reason;
// otherwise the whole table is walked, record by record and field by field. Either way the copy
// must equal the original byte for byte at the end.
TEST_P(FixtureTest, OpensAndReadsAsExpectedOrIsRefusedClearlyAndStaysUnchanged) {
  const std::string name = GetParam();
  const Expected expected = Expectations().at(name);
  dbf_test::TempDir dir;
  // Keeps only the last part of the name, "dbase-rs/cp850.dbf" becoming "cp850.dbf", so no
  // subfolder is needed. Just the table is copied, so one with memo fields has to open without its
  // memo file.
  const std::string copy = dir.File(dbf_test::Utf8Path(dbf_test::FsPath(name).filename()));
  const std::string original = dbf_test::ReadFileBytes(kFixtures + name);
  dbf_test::WriteFileBytes(copy, original);
  {
    OpenTable table(copy);
    if (expected.records < 0) {
      EXPECT_EQ(AE_CANNOT_OPEN, table.code());
      EXPECT_NE(std::string::npos, LastErrorText().find(expected.reason)) << LastErrorText();
    } else {
      ASSERT_ACE(table.code());
      UNSIGNED32 count = 0;
      ASSERT_ACE(AdsGetRecordCount(table.handle(), &count));
      EXPECT_EQ(static_cast<UNSIGNED32>(expected.records), count);
      UNSIGNED16 fields = 0;
      ASSERT_ACE(AdsGetNumFields(table.handle(), &fields));
      // Larger than 65535, the highest record length the header's two bytes can state, so no
      // record or field is too long for it.
      std::vector<UNSIGNED8> buffer(70000);
      UNSIGNED32 visited = 0;
      UNSIGNED16 eof = 0;
      ASSERT_ACE(AdsGotoTop(table.handle()));
      // An empty table is at its end right after AdsGotoTop, so the loop does not run and visited
      // stays 0, as expected for "javadbf/agencias.dbf".
      while (AdsAtEOF(table.handle(), &eof) == AE_SUCCESS && !eof) {
        UNSIGNED32 length = static_cast<UNSIGNED32>(buffer.size());
        ASSERT_ACE(AdsGetRecord(table.handle(), buffer.data(), &length));
        // The flag's value is not compared; the call only has to succeed on the record.
        UNSIGNED16 deleted = 0;
        ASSERT_ACE(AdsIsRecordDeleted(table.handle(), &deleted));
        for (UNSIGNED16 f = 1; f <= fields; ++f) {
          // The call before left the length of its own result here, so the full room is set again;
          // otherwise a short field would leave too little for a longer one after it.
          length = static_cast<UNSIGNED32>(buffer.size());
          ASSERT_ACE(AdsGetField(table.handle(), f, buffer.data(), &length));
        }
        ++visited;
        ASSERT_ACE(AdsSkip(table.handle(), 1));
      }
      // The walk must meet as many records as the count reports, so neither may leave out records
      // that the other includes.
      EXPECT_EQ(count, visited);
      EXPECT_ACE(table.Close());
    }
  }
  // Compared after the block has closed the table, so a write made on closing would show too, even
  // one that only touched the header's date.
  EXPECT_EQ(original, dbf_test::ReadFileBytes(copy)) << name << " changed";
}

// Test names may hold only letters, digits and underscores, so "dbase-rs/cp850.dbf" runs as
// "dbase_rs_cp850_dbf". Two files whose names differ only in other characters would get the same
// test name, which GoogleTest does not accept.
INSTANTIATE_TEST_SUITE_P(All, FixtureTest, ::testing::ValuesIn(FixtureTables()),
                         [](const auto& info) {
                           std::string id = info.param;
                           for (char& c : id) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return id;
                         });

// A character field's decimals byte is the width's high byte only where the record length
// confirms that reading.
TEST(FixturesTest, LongCharacterWidthsFollowTheRecordLength) {
  // Both readings are covered. A width of 300 is stored as 44 with 1 in the decimals byte (44 + 1
  // * 256), and the decimals are then reported as 0. In the second file 8 and 2 would make 520 the
  // same way, but the record length does not bear that out, so width 8 and decimals 2 stand as
  // they are.
  const struct {
    const char* file;
    UNSIGNED16 field;
    UNSIGNED32 width;
    UNSIGNED16 decimals;
  } cases[] = {{"php-xbase/pr90.dbf", 4, 300, 0},
               {"javadbf/wrong-exented-character-field.dbf", 10, 8, 2}};
  for (const auto& c : cases) {
    dbf_test::TempDir dir;
    const std::string copy = dir.File("t.dbf");
    dbf_test::WriteFileBytes(copy, dbf_test::ReadFileBytes(kFixtures + c.file));
    OpenTable table(copy);
    ASSERT_ACE(table.code());
    UNSIGNED32 width = 0;
    UNSIGNED16 decimals = 0;
    ASSERT_ACE(AdsGetFieldLength(table.handle(), c.field, &width));
    ASSERT_ACE(AdsGetFieldDecimals(table.handle(), c.field, &decimals));
    EXPECT_EQ(c.width, width) << c.file;
    EXPECT_EQ(c.decimals, decimals) << c.file;
  }
}

}  // namespace
