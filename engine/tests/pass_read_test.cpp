// What a pass over the table reads without moving the cursor: blocks of records
// (AdsGetRecords), the table file's path (AdsGetTableFilename) and the index files beside it
// with their key expressions (AdsOpenIndexesBeside, AdsGetIndexKey).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dbf_test_support.h"
#include "engine_test_util.h"

namespace {

// Each record takes 5 bytes in the file: the deletion flag and 4 characters. "fünf" fits only
// because it is stored in ANSI, where ü is the one byte FC; in this UTF-8 source it takes 5 bytes.
std::string SixRecordTable(const dbf_test::TempDir& dir) {
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 4}};
  for (const char* text : {"eins", "zwei", "drei", "vier", "fünf", "sech"}) {
    def.records.push_back({{text}});
  }
  return dbf_test::WriteDbf(dir, "vellamor.dbf", def);
}

// count is the number of records asked for, which may reach past the end of the table; expected
// holds only those that exist.
struct BlockCase {
  const char* name;
  UNSIGNED32 first, count;
  std::string expected;  // the DATEI fields of the records read, in ANSI
};

class RecordBlockTest : public testing::TestWithParam<BlockCase> {};

// The cursor is put on record 2 first, so that a block read that moved it would show in the record
// number or in the field at the end.
TEST_P(RecordBlockTest, ReadsTheRecordsTheFileHoldsAndKeepsTheCursor) {
  const BlockCase& c = GetParam();
  dbf_test::TempDir dir;
  OpenTable table(SixRecordTable(dir));
  ASSERT_ACE(table.code());
  ASSERT_ACE(AdsGotoRecord(table.handle(), 2));
  // The extra '#' is a sentinel behind the room offered to the call. It also keeps the buffer from
  // being empty when count is 0.
  std::string buffer(c.count * 5 + 1, '#');
  // length goes in as the room in bytes and comes back as the bytes filled. For PastTheLastRecord,
  // 4 records from number 5 offer 20 bytes, but only records 5 and 6 exist, so 10 comes back and
  // buffer[10] must still be '#'.
  UNSIGNED32 length = c.count * 5;
  ASSERT_ACE(AdsGetRecords(table.handle(), c.first, c.count,
                           reinterpret_cast<UNSIGNED8*>(buffer.data()), &length));
  std::string fields;
  ASSERT_EQ(length % 5, 0u);
  for (UNSIGNED32 at = 0; at < length; at += 5) {
    EXPECT_EQ(buffer[at], ' ');  // the deletion flag
    fields += buffer.substr(at + 1, 4);
  }
  EXPECT_EQ(fields, c.expected);
  EXPECT_EQ(buffer[length], '#');  // nothing beyond the records read
  UNSIGNED32 recno = 0;
  ASSERT_ACE(AdsGetRecordNum(table.handle(), &recno));
  EXPECT_EQ(recno, 2u);
  EXPECT_EQ(table.Field(1), "zwei");
}

// A start behind the last record and a count of 0 are both successes with length 0, not errors.
const BlockCase kBlockCases[] = {
    {"AllAtOnce", 1, 6, "einszweidreivierf\xFCnfsech"},
    {"FromTheMiddle", 3, 2, "dreivier"},
    {"PastTheLastRecord", 5, 4, "f\xFCnfsech"},
    {"BeyondTheTable", 7, 3, ""},
    {"NoRecord", 2, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordBlockTest, testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Record numbers start at 1, so 0 is refused. The 20 bytes hold four records; asking for six fails
// as a whole, and length then reports the 30 bytes needed.
TEST(RecordBlockArgumentsTest, RefusesRecordZeroAndTooLittleRoom) {
  dbf_test::TempDir dir;
  OpenTable table(SixRecordTable(dir));
  ASSERT_ACE(table.code());
  UNSIGNED8 buffer[20];
  UNSIGNED32 length = sizeof buffer;
  EXPECT_EQ(AdsGetRecords(table.handle(), 0, 1, buffer, &length), AE_INVALID_RECORD);
  length = sizeof buffer;
  EXPECT_EQ(AdsGetRecords(table.handle(), 1, 6, buffer, &length), AE_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 30u);
}

TEST(TableFilenameTest, NamesTheFileAsFoundOnDisk) {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 4}};
  dbf_test::WriteDbf(dir, "VELLAMOR.DBF", def);
  ADSHANDLE connection = 0;
  ASSERT_ACE(AdsConnect(dir.Path().c_str(), &connection));
  ADSHANDLE table = 0;
  const std::string asked = dir.Path() + "\\vellamor";
  ASSERT_ACE(AdsOpenTable(connection, asked.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &table));
  char name[512];
  UNSIGNED16 length = sizeof name;
  EXPECT_ACE(AdsGetTableFilename(table, name, &length));
#ifdef _WIN32
  // Windows' file systems find the name without regard to case themselves: as asked.
  EXPECT_EQ(std::string(name, length), dir.File("vellamor.dbf"));
#else
  EXPECT_EQ(std::string(name, length), dir.File("VELLAMOR.DBF"));
#endif
  length = 3;
  EXPECT_EQ(AdsGetTableFilename(table, name, &length), AE_BUFFER_TOO_SMALL);
  EXPECT_ACE(AdsDisconnect(connection));
}

// Every .ntx file beside the table is listed, in the order of the names, each with the key its
// header holds, whatever else the file is (a header alone, another signature, text).
TEST(IndexFilesBesideTest, ListsEveryNtxFileWithItsKey) {
  dbf_test::TempDir dir;
  const std::string path = SixRecordTable(dir);
  dbf_test::WriteNtxHeader(dir.File("b.ntx"), "UPPER(DATEI)");
  dbf_test::WriteNtxHeader(dir.File("A.NTX"), "lastname + firstname", 7);
  dbf_test::WriteNtxHeader(dir.File("C.Ntx"), std::string(300, 'K'));  // key without its NUL
  std::ofstream(dir.File("kaputt.ntx")) << "nicht einmal ein Kopf";
  dbf_test::WriteNtxHeader(dir.File("falsch.ntx"), "DATEI", 8);
  dbf_test::WriteNtxHeader(dir.File("D.CDX"), "DATEI");
  std::filesystem::create_directory(dir.File("verzeichnis.ntx"));
  OpenTable table(path);
  ASSERT_ACE(table.code());
  ADSHANDLE indexes = 0;
  ASSERT_ACE(AdsOpenIndexesBeside(table.handle(), &indexes));
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetIndexCount(indexes, &count));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"A.NTX", "lastname + firstname"},
      {"C.Ntx", std::string(256, 'K')},
      {"b.ntx", "UPPER(DATEI)"},
      {"falsch.ntx", "DATEI"},
      {"kaputt.ntx", ""}};
  ASSERT_EQ(count, expected.size());
  for (UNSIGNED32 i = 1; i <= count; ++i) {
    char text[300];
    UNSIGNED16 length = sizeof text;
    ASSERT_ACE(AdsGetIndexName(indexes, i, text, &length));
    EXPECT_EQ(std::string(text, length), expected[i - 1].first);
    length = sizeof text;
    ASSERT_ACE(AdsGetIndexKey(indexes, i, text, &length));
    EXPECT_EQ(std::string(text, length), expected[i - 1].second);
  }
  char small[4];
  UNSIGNED16 room = sizeof small;
  EXPECT_EQ(AdsGetIndexKey(indexes, 1, small, &room), AE_BUFFER_TOO_SMALL);
  EXPECT_EQ(room, 21);
  ASSERT_ACE(AdsCloseIndexes(indexes));
}

}  // namespace
