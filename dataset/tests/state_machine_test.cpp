// The table's state machine as a table of transitions: from a state reached by some operations,
// one more operation, and the state, error and file that follow. The file is checked with the
// independent reader, so a transition that writes too much or too little shows.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace dataset_test {
namespace {

constexpr const char* kClosed = "vellamor: Operation bei geschlossener Datenmenge nicht ausführbar";
constexpr const char* kNotEditing =
    "vellamor: Datenmenge befindet sich nicht im Bearbeitungs- oder Einfügemodus";

struct Transition {
  std::vector<Op> before;  // applied to a table of three records, closed at first
  Op op;
  TDataSetState state;
  std::string error;          // of `op`; "" when it succeeds
  std::size_t recordsInFile;  // as the independent reader sees them afterwards
  bool firstDateiWritten;     // record 1 holds the new DATEI
};

using S = TDataSetState;
const Transition kTransitions[] = {
    {{}, Op::Open, S::dsBrowse, "", 3, false},
    {{}, Op::Close, S::dsInactive, "", 3, false},
    {{}, Op::Edit, S::dsInactive, kClosed, 3, false},
    {{}, Op::Insert, S::dsInactive, kClosed, 3, false},
    {{}, Op::Post, S::dsInactive, kClosed, 3, false},
    {{}, Op::Next, S::dsInactive, kClosed, 3, false},
    {{}, Op::Refresh, S::dsInactive, kClosed, 3, false},
    {{Op::Open}, Op::Edit, S::dsEdit, "", 3, false},
    {{Op::Open}, Op::Insert, S::dsInsert, "", 3, false},
    {{Op::Open}, Op::Post, S::dsBrowse, "", 3, false},
    {{Op::Open}, Op::Cancel, S::dsBrowse, "", 3, false},
    {{Op::Open}, Op::SetDatei, S::dsBrowse, kNotEditing, 3, false},
    {{Op::Open}, Op::Delete, S::dsBrowse, "", 3, false},
    {{Op::Open}, Op::Close, S::dsInactive, "", 3, false},
    {{Op::Open, Op::Edit}, Op::Edit, S::dsEdit, "", 3, false},
    {{Op::Open, Op::Edit, Op::SetDatei}, Op::Post, S::dsBrowse, "", 3, true},
    {{Op::Open, Op::Edit, Op::SetDatei}, Op::Cancel, S::dsBrowse, "", 3, false},
    {{Op::Open, Op::Edit, Op::SetDatei}, Op::Next, S::dsBrowse, "", 3, true},
    {{Op::Open, Op::Edit, Op::SetDatei}, Op::Refresh, S::dsBrowse, "", 3, true},
    {{Op::Open, Op::Edit, Op::SetDatei}, Op::Close, S::dsInactive, "", 3, false},
    {{Op::Open, Op::Edit}, Op::Next, S::dsBrowse, "", 3, false},
    {{Op::Open, Op::Edit}, Op::Insert, S::dsInsert, "", 3, false},
    {{Op::Open, Op::Insert}, Op::Edit, S::dsInsert, "", 3, false},
    {{Op::Open, Op::Insert}, Op::Post, S::dsBrowse, "", 4, false},
    {{Op::Open, Op::Insert}, Op::Cancel, S::dsBrowse, "", 3, false},
    {{Op::Open, Op::Insert}, Op::Next, S::dsBrowse, "", 3, false},
    {{Op::Open, Op::Insert, Op::SetDatei}, Op::Next, S::dsBrowse, "", 4, false},
    {{Op::Open, Op::Insert, Op::SetDatei}, Op::Delete, S::dsBrowse, "", 3, false},
    {{Op::Open, Op::Insert, Op::SetDatei}, Op::Close, S::dsInactive, "", 3, false},
};

// The operations in order, e.g. "OpenEditThenPost"; "Closed" when the table is not opened first.
std::string CaseName(const Transition& t) {
  std::string name = t.before.empty() ? "Closed" : "";
  for (Op op : t.before) name += NameOf(op);
  return name + "Then" + NameOf(t.op);
}

class StateMachine : public testing::TestWithParam<Transition> {};

TEST_P(StateMachine, Transition) {
  const Transition& t = GetParam();
  TableFile file(PathTable(3), /*open=*/false);
  ASSERT_EQ(ApplyAll(file.table(), t.before), "");
  EXPECT_EQ(ApplyAll(file.table(), {t.op}), t.error);
  EXPECT_EQ(file.table().State(), t.state);

  const dbf_test::ReadTable read = file.Read();
  ASSERT_EQ(read.records.size(), t.recordsInFile);
  const std::string datei = read.records[0].fields[0];
  EXPECT_EQ(dbf_test::Trimmed(datei), t.firstDateiWritten ? "D:\\Neu\\X.PDF" : "C:\\Daten\\1.PDF");
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(read.records[i].fields[0].substr(0, 15),
              "C:\\Daten\\" + std::to_string(i + 1) + ".PDF ");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StateMachine, testing::ValuesIn(kTransitions),
                         [](const auto& info) { return CaseName(info.param); });

// A posted new record holds what was typed into it and blanks elsewhere, and is current.
TEST(StateMachineInsert, PostedRecordIsTheNewLastRecord) {
  TableFile file(PathTable(3));
  ASSERT_EQ(ApplyAll(file.table(), {Op::Insert, Op::SetDatei}), "");
  EXPECT_EQ(file.table().RecNo(), 4u);
  ASSERT_EQ(ApplyAll(file.table(), {Op::Post}), "");
  EXPECT_EQ(file.table().RecNo(), 4u);
  EXPECT_EQ(file.table().FieldByName("datei")->AsString(), "D:\\Neu\\X.PDF");
  const dbf_test::ReadTable read = file.Read();
  ASSERT_EQ(read.records.size(), 4u);
  EXPECT_EQ(read.headerRecordCount, 4u);
  EXPECT_EQ(read.records[3].fields[1], std::string(20, ' '));
  EXPECT_EQ(read.records[3].fields[2], std::string(8, ' '));
}

// Delete marks the record under its lock; it stays visible and current.
TEST(StateMachineDelete, MarksTheCurrentRecord) {
  TableFile file(PathTable(3));
  ASSERT_EQ(ApplyAll(file.table(), {Op::Next, Op::Delete}), "");
  EXPECT_TRUE(file.table().IsDeleted());
  EXPECT_EQ(file.table().RecNo(), 2u);
  EXPECT_EQ(file.table().RecordCount(), 3u);
  const dbf_test::ReadTable read = file.Read();
  EXPECT_FALSE(read.records[0].Deleted());
  EXPECT_TRUE(read.records[1].Deleted());
  EXPECT_TRUE(file.table().IsDeletedAt(2));
}

}  // namespace
}  // namespace dataset_test
