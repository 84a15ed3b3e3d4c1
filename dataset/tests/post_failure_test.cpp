// A Post that the system refuses halfway (the engine's fault injection fails its writes): the
// table stays in edit or insert mode with its lock, and the next Post completes the same record,
// never a second one.
#include <gtest/gtest.h>

#include <cerrno>

#include "ace_testing.h"
#include "exceptions.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

class PostFailure : public testing::TestWithParam<unsigned> {
 protected:
  ~PostFailure() override { AceTestingClearFaults(); }
};

TEST_P(PostFailure, OfAnEditKeepsTheEditAndItsLock) {
  TableFile file(PathTable(2));
  TAdsTable& table = file.table();
  table.Edit();
  table.FieldByName("datei")->SetAsString("D:\\Neu\\1.PDF");
  AceTestingFailAfter(ACE_TESTING_WRITE, GetParam(), EIO);
  const std::string failure = FailureOf([&] { table.Post(); });
  EXPECT_EQ(failure.empty(), AceTestingFaultsFired(ACE_TESTING_WRITE) == 0) << failure;
  AceTestingClearFaults();
  if (!failure.empty()) {
    EXPECT_EQ(failure.rfind("vellamor: ", 0), 0u) << failure;
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(table.FieldByName("datei")->AsString(), "D:\\Neu\\1.PDF");
    TableSession other(file.dir.Path());
    EXPECT_THROW(other.table.Edit(), EAdsDatabaseError);  // the lock is still ours
    table.Post();
  }
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(dbf_test::Trimmed(file.FieldInFile(0, 0)), "D:\\Neu\\1.PDF");
}

TEST_P(PostFailure, OfAnInsertAddsExactlyOneRecordAtTheNextPost) {
  TableFile file(PathTable(2));
  TAdsTable& table = file.table();
  table.Append();
  table.FieldByName("datei")->SetAsString("D:\\Neu\\3.PDF");
  AceTestingFailAfter(ACE_TESTING_WRITE, GetParam(), EIO);
  const std::string failure = FailureOf([&] { table.Post(); });
  EXPECT_EQ(failure.empty(), AceTestingFaultsFired(ACE_TESTING_WRITE) == 0) << failure;
  AceTestingClearFaults();
  if (!failure.empty()) {
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
    table.Post();
  }
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.RecNo(), 3u);
  const dbf_test::ReadTable read = file.Read();
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_EQ(read.headerRecordCount, 3u);
  EXPECT_EQ(dbf_test::Trimmed(read.records[2].fields[0]), "D:\\Neu\\3.PDF");
  TableSession other(file.dir.Path());
  other.table.Last();
  other.table.Edit();  // no lock left behind
}

// The write that fails: the first, the second, ... and one past the last.
INSTANTIATE_TEST_SUITE_P(Countdown, PostFailure, testing::Values(0u, 1u, 2u, 3u, 4u, 8u),
                         [](const auto& info) {
                           return "After" + std::to_string(info.param) + "Writes";
                         });

}  // namespace
}  // namespace dataset_test
