// The end-of-table flag as a table: which operations set it, which clear it, and which record
// is current afterwards.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace dataset_test {
namespace {

// Each row below lists operations that ApplyAll runs on a freshly built file whose table starts
// closed, so a row that needs an open table has to open it itself. The test then compares Eof and
// RecNo with the row's last two values. A recNo of 0 means that no record is current, as in a
// closed or empty table, and the NAME check is skipped for it.
struct EofCase {
  const char* name;
  int records;
  std::vector<Op> ops;  // applied to the closed table
  bool eof;
  std::uint32_t recNo;
};

// The flag and the current record are separate: Last sets the flag while record 3 stays current,
// so a Prior after it lands on 2. A Post or Refresh on that record clears the flag without moving.
const EofCase kCases[] = {
    {"ClosedNeverOpened", 3, {}, true, 0},
    {"ClosedAgain", 3, {Op::Open, Op::Close}, true, 0},
    {"OpenedEmpty", 0, {Op::Open}, true, 0},
    {"OpenedWithRecords", 3, {Op::Open}, false, 1},
    {"AStepThatReachesARecord", 3, {Op::Open, Op::Next}, false, 2},
    {"NextFromTheLastRecord", 3, {Op::Open, Op::Next, Op::Next, Op::Next}, true, 3},
    {"NextAgainAtTheEnd", 3, {Op::Open, Op::Last, Op::Next}, true, 3},
    {"Last", 3, {Op::Open, Op::Last}, true, 3},
    {"LastInATableOfOneRecord", 1, {Op::Open, Op::Last}, true, 1},
    {"StandAtEnd", 3, {Op::Open, Op::StandAtEnd}, true, 3},
    {"StandAtEndOfAnEmptyTable", 0, {Op::Open, Op::StandAtEnd}, true, 0},
    {"PostAfterStandAtEnd",
     3,
     {Op::Open, Op::StandAtEnd, Op::Edit, Op::SetDatei, Op::Post},
     false,
     3},
    {"FirstAfterLast", 3, {Op::Open, Op::Last, Op::First}, false, 1},
    {"PriorAfterLast", 3, {Op::Open, Op::Last, Op::Prior}, false, 2},
    {"PostAfterLast", 3, {Op::Open, Op::Last, Op::Edit, Op::SetDatei, Op::Post}, false, 3},
    {"PostOfANewRecord", 3, {Op::Open, Op::Last, Op::Insert, Op::Post}, false, 4},
    {"RefreshAfterLast", 3, {Op::Open, Op::Last, Op::Refresh}, false, 3},
    {"RefreshAfterNextFromTheLast", 2, {Op::Open, Op::Next, Op::Next, Op::Refresh}, false, 2},
    {"RefreshOfAnEmptyTable", 0, {Op::Open, Op::Refresh}, true, 0},
    {"FirstInAnEmptyTable", 0, {Op::Open, Op::First}, true, 0},
};

class EofFlag : public testing::TestWithParam<EofCase> {};

TEST_P(EofFlag, AfterOperations) {
  const EofCase& c = GetParam();
  SCOPED_TRACE(c.name);
  TableFile file(PathTable(c.records), /*open=*/false);
  ASSERT_EQ(ApplyAll(file.table(), c.ops), "");
  EXPECT_EQ(file.table().Eof(), c.eof);
  EXPECT_EQ(file.table().RecNo(), c.recNo);
  if (c.recNo != 0) {
    // A number above c.records belongs to a record the row inserted without setting NAME: with 3
    // records, PostOfANewRecord ends on 4 and expects an empty text.
    EXPECT_EQ(
        file.table().FieldByName("NAME")->AsString(),
        c.recNo <= static_cast<std::uint32_t>(c.records) ? "name" + std::to_string(c.recNo) : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EofFlag, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dataset_test
