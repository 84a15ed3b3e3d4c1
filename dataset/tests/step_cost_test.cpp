// What a step of the current record costs and what it still finds: steps within the record count
// last taken read nothing (the record is read when asked for); a step past it takes the count
// fresh and finds records that another program appended; standing at the end reads nothing.
#include <gtest/gtest.h>

#include <cerrno>

#include "ace_testing.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

struct ClearFaults {
  ~ClearFaults() { AceTestingClearFaults(); }
};

TEST(StepCost, StepsWithinTheCountReadNothingUntilTheRecordIsAskedFor) {
  TableFile file(PathTable(4));
  TAdsTable& table = file.table();
  const ClearFaults clear;
  ASSERT_EQ(AceTestingFailAfter(ACE_TESTING_READ, 0, EIO), AE_SUCCESS);
  table.Next();
  table.Next();
  table.Prior();
  EXPECT_EQ(table.RecNo(), 2u);
  EXPECT_FALSE(table.Eof());
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_READ), 0u) << "a step read a record";
  // The record is read where it is asked for, and its failure raises there.
  EXPECT_EQ(FailureOf([&] { (void)table.FieldByName("datei")->AsString(); }).rfind("vellamor: ", 0),
            0u);
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_READ), 1u);
  AceTestingClearFaults();
  EXPECT_EQ(table.FieldByName("datei")->AsString(), "C:\\Daten\\2.PDF");
}

// A run that stops on a failing disk still stands at the end.
TEST(StepCost, StandAtEndReadsNothing) {
  TableFile file(PathTable(4));
  TAdsTable& table = file.table();
  const ClearFaults clear;
  ASSERT_EQ(AceTestingFailAfter(ACE_TESTING_READ, 0, EIO), AE_SUCCESS);
  table.StandAtEnd();
  EXPECT_EQ(table.RecNo(), 4u);
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_READ), 0u);
}

TEST(StepCost, AStepPastTheCountFindsWhatAnotherProgramAppended) {
  TableFile file(PathTable(2));
  TAdsTable& table = file.table();
  table.Next();
  ASSERT_EQ(table.RecNo(), 2u);

  TableSession other(file.dir.Path());
  other.table.Append();
  other.table.FieldByName("datei")->SetAsString("C:\\Neu.PDF");
  other.table.Post();

  table.Next();
  EXPECT_EQ(table.RecNo(), 3u);
  EXPECT_FALSE(table.Eof());
  EXPECT_EQ(table.FieldByName("datei")->AsString(), "C:\\Neu.PDF");
  table.Next();
  EXPECT_EQ(table.RecNo(), 3u);
  EXPECT_TRUE(table.Eof());
}

}  // namespace
}  // namespace dataset_test
