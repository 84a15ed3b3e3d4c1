// The end-of-table flag as a table: which operations set it, which clear it, and which record
// is current afterwards.
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace dataset_test {
namespace {

struct EofCase {
  const char* name;
  int records;
  std::vector<Op> ops;  // applied to the closed table
  bool eof;
  std::uint32_t recNo;
};

const EofCase kCases[] = {
    {"closed, never opened", 3, {}, true, 0},
    {"closed again", 3, {Op::Open, Op::Close}, true, 0},
    {"opened, empty", 0, {Op::Open}, true, 0},
    {"opened with records", 3, {Op::Open}, false, 1},
    {"a step that reaches a record", 3, {Op::Open, Op::Next}, false, 2},
    {"Next from the last record", 3, {Op::Open, Op::Next, Op::Next, Op::Next}, true, 3},
    {"Next again at the end", 3, {Op::Open, Op::Last, Op::Next}, true, 3},
    {"Last", 3, {Op::Open, Op::Last}, true, 3},
    {"Last in a table of one record", 1, {Op::Open, Op::Last}, true, 1},
    {"First after Last", 3, {Op::Open, Op::Last, Op::First}, false, 1},
    {"Prior after Last", 3, {Op::Open, Op::Last, Op::Prior}, false, 2},
    {"Post after Last", 3, {Op::Open, Op::Last, Op::Edit, Op::SetDatei, Op::Post}, false, 3},
    {"Post of a new record", 3, {Op::Open, Op::Last, Op::Insert, Op::Post}, false, 4},
    {"Refresh after Last", 3, {Op::Open, Op::Last, Op::Refresh}, false, 3},
    {"Refresh after Next from the last", 2, {Op::Open, Op::Next, Op::Next, Op::Refresh}, false, 2},
    {"Refresh of an empty table", 0, {Op::Open, Op::Refresh}, true, 0},
    {"First in an empty table", 0, {Op::Open, Op::First}, true, 0},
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
    EXPECT_EQ(
        file.table().FieldByName("NAME")->AsString(),
        c.recNo <= static_cast<std::uint32_t>(c.records) ? "name" + std::to_string(c.recNo) : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EofFlag, testing::ValuesIn(kCases));

}  // namespace
}  // namespace dataset_test
