// Indexes kept through a run and its undo: for each key form, in both orders, built by the
// tests' own writer and by the engine's rebuild, thousands of keys of one neighbourhood move to
// another (pages split where they arrive and merge where they leave), and the tests' own
// checker finds every page reached once, the keys in order and each record's key from its data.
#include <gtest/gtest.h>

#include <cstdio>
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

// Keys as Clipper-compatible programs build them: STR() rounds the binary double the field's
// text gives (8.165 is 8.16499..., so "8.16"), a number takes the field's whole width, and a
// date that is no valid date is the empty one. The tests' checker writes the indexes so; the
// engine's check keeps them, its rebuild writes the same keys, and a run keeps them valid.
TEST(ClipperKeysTest, StrOfTheBinaryDoubleNumbersOfTheFieldsWidthAndEmptyDates) {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  // DATEI the second field, as the runs of these tests take it (kPathField).
  def.fields = {{"NAME", 'C', 8},
                {"DATEI", 'C', 20},
                {"BETRAG", 'N', 8, 3},
                {"ZAHL", 'N', 20},
                {"DATUM", 'D', 8}};
  const char* const dates[] = {"20240115", "00000000", "20241301", "20240230", "", "20240229"};
  int n = 0;
  // Every thousandth from -30 to 100 that ends in 5, but those the double holds exactly (an
  // eighth: halfway for every program, see below).
  for (int milli = -29995; milli <= 99995; milli += 10) {
    if (milli % 125 == 0) continue;
    char amount[16];
    std::snprintf(amount, sizeof amount, "%.3f", milli / 1000.0);
    ++n;
    def.records.push_back(
        {{"R" + std::to_string(n),
          n % 3 == 0 ? "C:\\Daten\\" + std::to_string(n) : "Z:\\" + std::to_string(n), amount,
          n % 7 == 0 ? "12345678901234567890" : std::to_string(n * 31), dates[n % 6]},
         false});
  }
  const std::string table = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  const char* const forms[] = {"STR(BETRAG,8,2)", "STR(ZAHL,20)", "DTOS(DATUM)+DATEI"};
  for (const char* form : forms) {
    const std::string index = dir.File("pfad.ntx");
    dbf_test::WriteNtxIndependently(index, table, form, NtxOrder::kBytes);
    const auto verdict = [&] {
      return dbf_test::CheckNtxIndependently(index, table, NtxOrder::kBytes);
    };
    {
      OpenIndexes open(table);
      ASSERT_ACE(AdsCheckIndexes(open.indexes()));
      EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << form << ": " << open.State(1).reason;
      ASSERT_ACE(AdsRebuildIndexes(open.indexes()));
    }
    EXPECT_EQ(verdict().rfind("ok " + std::to_string(n) + " ", 0), 0u) << form << ": " << verdict();
    {
      OpenIndexes open(table);
      ASSERT_ACE(AdsCheckIndexes(open.indexes()));
      ASSERT_EQ(ADS_INDEX_KEPT, open.State(1).state) << form << ": " << open.State(1).reason;
      UNSIGNED32 failed = 0;
      EXPECT_FALSE(open.Rewrite("C:\\Daten", "A:\\Akten", &failed).empty());
      EXPECT_ACE(failed);
    }
    EXPECT_EQ(verdict().rfind("ok ", 0), 0u) << form << ": " << verdict();
    dbf_test::WriteFileBytes(table, dbf_test::BuildDbf(def));
  }
}

// A value exactly halfway between two results of STR() (an eighth, as the double holds it):
// programs round it either way, so the engine is not sure of the key and keeps no such index.
TEST(ClipperKeysTest, AValueHalfwayForStrIsNoKeyTheEngineIsSureOf) {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 20}, {"BETRAG", 'N', 8, 3}};
  def.records = {{{"C:\\a", "1.250"}, false}, {{"C:\\b", "0.125"}, false}};
  const std::string table = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  dbf_test::WriteNtxIndependently(dir.File("pfad.ntx"), table, "STR(BETRAG,8,2)", NtxOrder::kBytes);
  OpenIndexes open(table);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_NOT_KEPT, open.State(1).state);
  EXPECT_NE(std::string::npos,
            open.State(1).reason.find("Satz 2: das Zahlenfeld BETRAG hält 0.125, "
                                      "das für STR() genau zwischen zwei Werten "
                                      "liegt"))
      << open.State(1).reason;
}

// The most keys a page holds, made even as some Clipper-compatible programs write it (12 for a
// key of 60 bytes, half of it 6): the engine keeps such an index through splits and merges, and
// the tests' checker takes its header, as it takes that of a real index written so.
TEST(EvenPagesTest, AnIndexWhoseHeaderMakesTheKeysAPageEvenIsKept) {
  dbf_test::TempDir dir;
  dbf_test::PathTableLayout layout;
  layout.before = {{{"NAME", 'C', 8}, "R", true}};
  layout.path = {"DATEI", 'C', 60};
  const std::string table =
      dbf_test::WriteDbf(dir, "vellamor.dbf", dbf_test::PathTable(MixedPaths(3000), layout));
  const std::string index = dir.File("pfad.ntx");
  dbf_test::WriteNtxIndependently(index, table, "UPPER(DATEI)", NtxOrder::kGerman, true);
  const std::string bytes = dbf_test::ReadFileBytes(index);
  ASSERT_EQ(bytes[18], 12) << "the header's keys a page";
  ASSERT_EQ(bytes[20], 6);
  {
    OpenIndexes open(table);
    ASSERT_ACE(AdsCheckIndexes(open.indexes()));
    ASSERT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
    UNSIGNED32 failed = 0;
    EXPECT_FALSE(open.Rewrite("C:\\Daten\\Büro", "Z:\\Neu", &failed).empty());
    EXPECT_ACE(failed);
  }
  const std::string verdict = dbf_test::CheckNtxIndependently(index, table, NtxOrder::kGerman);
  EXPECT_EQ(verdict.rfind("ok 3000 ", 0), 0u) << verdict;
  // A sample index of another project (32 keys a page for a key of 20 bytes): its records were
  // edited after it was built, which the checker finds past the header.
  const std::string fixtures = std::string(ENGINE_FIXTURES_DIR) + "xsharp/BYOR/";
  EXPECT_EQ(dbf_test::CheckNtxIndependently(fixtures + "CUSTNAME.NTX", fixtures + "customer.dbf",
                                            NtxOrder::kBytes)
                .rfind("fail record ", 0),
            0u);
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
