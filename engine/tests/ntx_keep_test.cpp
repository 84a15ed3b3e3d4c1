// Indexes kept through a run and its undo: for each key form, in both orders, built by the
// tests' own writer and by the engine's rebuild, thousands of keys of one neighbourhood move to
// another (pages split where they arrive and merge where they leave), and the tests' own
// checker finds every page reached once, the keys in order and each record's key from its data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "ntx_test_util.h"

namespace {

using dbf_test::NtxOrder;

constexpr int kRecords = 8000;

std::uint16_t Counter(const std::string& index) {
  const std::string bytes = dbf_test::ReadFileBytes(index);
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2]) |
                                    (static_cast<unsigned char>(bytes[3]) << 8));
}

struct KeepCase {
  const char* name;
  const char* expression;
  NtxOrder order;
  bool builtByEngine;  // the tests' writer lays it out first, the engine's rebuild anew
};

class KeepTest : public ::testing::TestWithParam<KeepCase> {
 protected:
  void SetUp() override {
    table_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", IndexedPathTable(MixedPaths(kRecords)));
    index_ = dir_.File("pfad.ntx");
    dbf_test::WriteNtxIndependently(index_, table_, GetParam().expression, GetParam().order);
    if (GetParam().builtByEngine) {
      OpenIndexes open(table_);
      ASSERT_ACE(open.code());
      ASSERT_ACE(AdsRebuildIndexes(open.indexes()));
    }
  }

  std::string Verdict() {
    return dbf_test::CheckNtxIndependently(index_, table_, GetParam().order);
  }

  dbf_test::TempDir dir_;
  std::string table_;
  std::string index_;
};

TEST_P(KeepTest, RunAndUndoLeaveTheIndexValid) {
  const KeepCase& c = GetParam();
  const UNSIGNED16 collation =
      c.order == NtxOrder::kGerman ? ADS_COLLATION_GERMAN : ADS_COLLATION_BYTES;
  ASSERT_EQ(0u, Verdict().rfind("ok ", 0)) << Verdict();
  const std::uint16_t counterBefore = Counter(index_);
  {
    OpenIndexes open(table_);
    ASSERT_ACE(open.code());
    ASSERT_ACE(AdsCheckIndexes(open.indexes()));
    IndexState state = open.State(1);
    ASSERT_EQ(ADS_INDEX_KEPT, state.state) << state.reason;
    EXPECT_EQ(collation, state.collation);
    UNSIGNED32 failed = 0;
    const auto changed = open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage\\Buero", &failed);
    ASSERT_ACE(failed);
    EXPECT_EQ(std::size_t{kRecords / 4}, changed.size());
  }
  EXPECT_EQ(0u, Verdict().rfind("ok ", 0)) << Verdict();
  EXPECT_NE(counterBefore, Counter(index_)) << "programs that cached the index would not reread it";
  {
    OpenIndexes undo(table_);
    ASSERT_ACE(undo.code());
    ASSERT_ACE(AdsCheckIndexes(undo.indexes()));
    ASSERT_EQ(ADS_INDEX_KEPT, undo.State(1).state) << undo.State(1).reason;
    UNSIGNED32 failed = 0;
    undo.Rewrite("D:\\Ablage\\Buero", "C:\\Daten\\Büro", &failed);
    ASSERT_ACE(failed);
    // A second neighbourhood moves to the front, through the one just restored.
    undo.Rewrite("C:\\Daten\\Ärzte", "A:\\Ärzte", &failed);
    ASSERT_ACE(failed);
  }
  EXPECT_EQ(0u, Verdict().rfind("ok ", 0)) << Verdict();
  OpenIndexes again(table_);
  ASSERT_ACE(AdsCheckIndexes(again.indexes()));
  EXPECT_EQ(ADS_INDEX_KEPT, again.State(1).state) << again.State(1).reason;
}

std::vector<KeepCase> KeepCases() {
  const struct {
    const char* name;
    const char* expression;
  } forms[] = {{"Upper", "UPPER(DATEI)"},
               {"Plain", "DATEI"},
               {"LeftAndStr", "LEFT(DATEI,20)+STR(NR,8)"},
               {"DateAndUpper", "DTOS(DATUM)+UPPER(DATEI)"},
               {"SubstrAndStrWithDecimals", "SUBSTR(DATEI,4,30)+STR(NR,10,2)"}};
  std::vector<KeepCase> cases;
  for (const auto& form : forms) {
    for (NtxOrder order : {NtxOrder::kBytes, NtxOrder::kGerman}) {
      for (bool engine : {false, true}) {
        cases.push_back({form.name, form.expression, order, engine});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Forms, KeepTest, ::testing::ValuesIn(KeepCases()), [](const auto& info) {
  return std::string(info.param.name) +
         (info.param.order == NtxOrder::kGerman ? "German" : "Bytes") +
         (info.param.builtByEngine ? "Rebuilt" : "Written");
});

// UPPER() of every byte a path holds, at every place of an eight-byte word (the engine upper-
// cases eight bytes at a time), agrees with the tests' own writer in both orders: the check
// finds every record's key equal to its entry.
TEST(UpperTest, EveryByteAtEveryPlaceAgreesWithTheTestsWriter) {
  constexpr std::uint32_t kBytes = 0x100 - 0x20;
  for (NtxOrder order : {NtxOrder::kBytes, NtxOrder::kGerman}) {
    dbf_test::TempDir dir;
    const std::string table = dir.File("vellamor.dbf");
    dbf_test::WriteLargeDbf(table, {{"DATEI", 'C', 40}}, kBytes,
                            [](std::uint32_t n, std::string* record) {
                              for (std::uint32_t i = 0; i < 40; ++i) {
                                (*record)[1 + i] = static_cast<char>(0x20 + (5 * n + i) % kBytes);
                              }
                            });
    dbf_test::WriteNtxIndependently(dir.File("pfad.ntx"), table, "UPPER(DATEI)", order);
    OpenIndexes open(table);
    ASSERT_ACE(open.code());
    ASSERT_ACE(AdsCheckIndexes(open.indexes()));
    EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  }
}

// A record appended has no old key: its blank record's key goes in with the append, and its
// key from its data with its write.
TEST(AppendKeepTest, AnAppendedRecordsKeyGoesIn) {
  dbf_test::TempDir dir;
  const std::string table =
      dbf_test::WriteDbf(dir, "vellamor.dbf", IndexedPathTable(MixedPaths(300)));
  const std::string index = dir.File("pfad.ntx");
  dbf_test::WriteNtxIndependently(index, table, "UPPER(DATEI)", NtxOrder::kGerman);
  {
    OpenIndexes open(table);
    ASSERT_ACE(open.code());
    ASSERT_ACE(AdsCheckIndexes(open.indexes()));
    ASSERT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
    ASSERT_ACE(AdsAppendRecord(open.table()));
    ASSERT_ACE(AdsSetField(open.table(), kPathField,
                           reinterpret_cast<const UNSIGNED8*>("C:\\Daten\\Neu.pdf"), 16));
    ASSERT_ACE(AdsWriteRecord(open.table()));
    ASSERT_ACE(AdsUnlockRecord(open.table(), 301));
    ASSERT_ACE(AdsFlushIndexes(open.indexes()));
  }
  const std::string verdict = dbf_test::CheckNtxIndependently(index, table, NtxOrder::kGerman);
  EXPECT_EQ(0u, verdict.rfind("ok 301 ", 0)) << verdict;
}

}  // namespace
