// The owner's program at work beside the engine, as the tests' stand-in plays it
// (clipper_stand_in.py: record lock, record written, index lock, key, unlocks; an append locked
// until its key is in): a record in flight while the engine checks the index is no verdict,
// the check waits for it and keeps the index; a rebuild waits for Clipper's file lock, so that
// no append slips between its reading of the table and its writing of the index. Each index is
// judged afterwards by the tests' own checker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "ntx_test_util.h"

namespace {

using dbf_test::ClipperStandIn;
using dbf_test::NtxOrder;

constexpr int kRecords = 2000;

class OtherProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", IndexedPathTable(MixedPaths(kRecords)));
    index_ = dir_.File("pfad.ntx");
    dbf_test::WriteNtxIndependently(index_, table_, "UPPER(DATEI)", NtxOrder::kGerman);
  }
  std::vector<ClipperStandIn::KeptIndex> Kept() const { return {{index_, NtxOrder::kGerman}}; }
  std::string Verdict() const {
    return dbf_test::CheckNtxIndependently(index_, table_, NtxOrder::kGerman);
  }

  dbf_test::TempDir dir_;
  std::string table_;
  std::string index_;
};

// The other program has written record 777 (or appended record 2001) and not yet put its key
// in; the engine's check finds the record in flight, lets go of the index, waits for the
// record's lock and finds the key then.
struct InFlightCase {
  const char* name;
  const char* operation;
  std::vector<std::string> options;
  int recordsAfter;
};

class InFlightTest : public OtherProgramTest, public ::testing::WithParamInterface<InFlightCase> {};

TEST_P(InFlightTest, ARecordInFlightIsNoVerdictAndTheIndexIsKept) {
  const InFlightCase& c = GetParam();
  std::vector<std::string> options = c.options;
  options.insert(options.end(), {"--pause", "700"});
  ClipperStandIn other(c.operation, table_, Kept(), options);
  other.WaitFor("written");
  OpenIndexes open(table_);
  ASSERT_ACE(open.code());
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  EXPECT_EQ(ADS_COLLATION_GERMAN, open.State(1).collation);
  other.Stop();
  // What the engine then writes goes in beside the other program's key.
  UNSIGNED32 failed = 0;
  EXPECT_FALSE(open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage", &failed).empty());
  EXPECT_ACE(failed);
  EXPECT_EQ(Verdict().rfind("ok " + std::to_string(c.recordsAfter) + " ", 0), 0u) << Verdict();
}

const InFlightCase kInFlightCases[] = {
    {"AnEdit", "edit", {"--record", "777", "--set", "DATEI=C:\\Daten\\Aerzte\\neu"}, kRecords},
    {"APendingAppend", "append", {"--set", "DATEI=Z:\\Bau\\angefuegt"}, kRecords + 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, InFlightTest, ::testing::ValuesIn(kInFlightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A record whose key stays wrong while nobody holds it is a verdict, however briefly the check
// waited for others.
TEST_F(OtherProgramTest, ADisagreementNobodyHoldsIsAVerdict) {
  WritePathBehindIndexes(table_, 777, "E:\\ohne Schlüssel");
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_BEHIND, open.State(1).state);
  EXPECT_NE(std::string::npos, open.State(1).reason.find("Satz 777")) << open.State(1).reason;
}

// The other program keeps editing (records of its own: the engine's run does not wait for a
// record lock) and appending while the engine checks and writes: every key it and the engine
// wrote stands in the index afterwards.
TEST_F(OtherProgramTest, AProgramAtWorkBesideACheckAndARunLosesNoKey) {
  ClipperStandIn other("work", table_, Kept(),
                       {"--records", "1-1997/4", "--set", "DATEI=C:\\Daten\\Aerzte\\{n}"});
  other.WaitFor("done");
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  ASSERT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  UNSIGNED32 failed = 0;
  EXPECT_FALSE(open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage", &failed).empty());
  EXPECT_ACE(failed);
  other.Stop();
  EXPECT_EQ(Verdict().rfind("ok ", 0), 0u) << Verdict();
}

// The rebuild takes Clipper's file lock first: the append whose key is still to come holds its
// record, so the rebuild waits until the key is in, and reads a table nobody changes while it
// builds.
TEST_F(OtherProgramTest, TheRebuildWaitsForAnAppendInFlightAndHoldsNoRecordTwice) {
  ClipperStandIn other("append", table_, Kept(),
                       {"--set", "DATEI=Z:\\Bau\\angefuegt", "--pause", "700"});
  other.WaitFor("written");
  OpenIndexes open(table_);
  ASSERT_ACE(AdsRebuildIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  other.Stop();
  EXPECT_EQ(Verdict().rfind("ok " + std::to_string(kRecords + 1) + " ", 0), 0u) << Verdict();
}

}  // namespace
