// A table file that another program cuts, empties, replaces or deletes while a handle has it
// open: the next record write through the C API, or at the latest the flush after it, fails with
// AE_TABLE_CHANGED and a text naming the file, and nothing is written to what the path now names.
// A write that cannot reach the file the user sees must not look like success: the data would be
// lost without a word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

constexpr unsigned kPathWidth = 12;

dbf_test::TableDef Records(int count) {
  dbf_test::TableDef table;
  table.fields = {{"DATEI", 'C', kPathWidth}};
  for (int i = 1; i <= count; ++i) table.records.push_back({{"alt" + std::to_string(i)}});
  return table;
}

struct Change {
  const char* name;
  void (*apply)(const std::string& path);
};

// Test names in ctest show the case, not its bytes.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

void CutToTwoRecords(const std::string& path) {
  const std::string bytes = dbf_test::ReadFileBytes(path);
  const unsigned headerLength =
      static_cast<std::uint8_t>(bytes[8]) | static_cast<std::uint8_t>(bytes[9]) << 8;
  ASSERT_EQ(truncate(path.c_str(), headerLength + 2 * (1 + kPathWidth)), 0);
}

void Empty(const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }

void ReplaceByAnotherTable(const std::string& path) {
  dbf_test::WriteFileBytes(path + ".new", dbf_test::BuildDbf(Records(5)));
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

void Delete(const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }

class ReliabilityFileChangeTest : public testing::TestWithParam<Change> {};

TEST_P(ReliabilityFileChangeTest, WriteOrItsFlushFailsAsTableChanged) {
  const dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", Records(5));
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ASSERT_EQ(AdsConnect(dir.Path().c_str(), &connection), AE_SUCCESS);
  ASSERT_EQ(AdsOpenTable(connection, (dir.Path() + "/vellamor").c_str(), ADS_OEM, ADS_CHECKRIGHTS,
                         0, &table),
            AE_SUCCESS);
  ASSERT_EQ(AdsGotoRecord(table, 4), AE_SUCCESS);
  GetParam().apply(path);
  const std::string changed = access(path.c_str(), F_OK) == 0 ? dbf_test::ReadFileBytes(path) : "";

  // What a run does with record 4: lock (and reread), set the field, write.
  const std::string value = "neu4";
  UNSIGNED32 code = AdsLockRecord(table, 4);
  if (code == AE_SUCCESS) {
    code = AdsSetField(table, 1, reinterpret_cast<const UNSIGNED8*>(value.data()),
                       static_cast<UNSIGNED32>(value.size()));
  }
  if (code == AE_SUCCESS) code = AdsWriteRecord(table);
  // A replaced or deleted file may be noticed only when what was written is flushed.
  if (code == AE_SUCCESS) code = AdsFlushFileBuffers(table);
  EXPECT_EQ(code, static_cast<UNSIGNED32>(AE_TABLE_CHANGED));
  if (code != AE_SUCCESS) {
    char text[600];
    UNSIGNED16 length = sizeof text;
    UNSIGNED32 lastCode = 0;
    ASSERT_EQ(AdsGetLastError(&lastCode, text, &length), AE_SUCCESS);
    EXPECT_NE(std::string(text).find(path), std::string::npos) << text;
  }
  if (!changed.empty()) {
    EXPECT_EQ(dbf_test::ReadFileBytes(path), changed);
  }

  AdsCloseTable(table);
  AdsDisconnect(connection);
}

INSTANTIATE_TEST_SUITE_P(Changes, ReliabilityFileChangeTest,
                         testing::Values(Change{"CutToTwoRecords", CutToTwoRecords},
                                         Change{"Emptied", Empty},
                                         Change{"ReplacedByAnotherTable", ReplaceByAnotherTable},
                                         Change{"Deleted", Delete}),
                         [](const testing::TestParamInfo<Change>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
