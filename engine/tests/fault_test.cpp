// Refused system calls (through the fault hook of ace_testing.h) become numbered German errors
// naming the file and the system's reason, and leave the table as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "ace_testing.h"
#include "dbf_test_support.h"
#include "engine_test_util.h"

namespace {

dbf_test::TableDef TwoRecords() {
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 10}};
  def.records = {{{"eins"}}, {{"zwei"}}};
  return def;
}

// Stops at the first step that fails and returns its code, so the write is reached only with the
// record current, locked and changed. The record lock is not released here. The value is passed as
// three bytes without a terminator.
UNSIGNED32 EditRecord(ADSHANDLE table, UNSIGNED32 recno) {
  UNSIGNED32 rc = AdsGotoRecord(table, recno);
  if (rc == AE_SUCCESS) rc = AdsLockRecord(table, recno);
  const UNSIGNED8 value[] = {'n', 'e', 'u'};
  if (rc == AE_SUCCESS) rc = AdsSetField(table, 1, value, 3);
  return rc == AE_SUCCESS ? AdsWriteRecord(table) : rc;
}

struct FaultCase {
  const char* name;
  UNSIGNED32 operation;
  // How many calls of the operation still succeed before the refusal: 0 refuses the first one, 1
  // the second. Once reached, the fault stays armed until it is cleared.
  UNSIGNED32 countdown;
  int sysErrno;
  std::function<UNSIGNED32(ADSHANDLE)> action;
  // Must start with the error number, since the test also reads the expected return code from it.
  const char* text;  // "{path}" stands for the table file
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  // Also runs when an ASSERT has left the test early, so an armed fault does not reach the next
  // test.
  void TearDown() override { AceTestingClearFaults(); }
};

// Arms one fault, runs the case's action and compares code and text. Then it reads the file twice,
// with the independent reader and through a fresh handle, to see that nothing was changed.
TEST_P(FaultTest, FailsWithTheFileAndReasonAndChangesNothing) {
  const FaultCase& c = GetParam();
  dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", TwoRecords());
  const auto before = dbf_test::ReadWithIndependentReader(path);
  {
    OpenTable table(path);
    ASSERT_ACE(table.code());
    // Armed only after the table is open, so the reads and locks of opening neither use up the
    // countdown nor fail.
    ASSERT_ACE(AceTestingFailAfter(c.operation, c.countdown, c.sysErrno));
    const UNSIGNED32 rc = c.action(table.handle());
    EXPECT_EQ(1u, AceTestingFaultsFired(c.operation)) << "the fault did not fire once";
    std::string text = c.text;
    // The placeholder has to be in the text: without it find gives npos and replace throws.
    text.replace(text.find("{path}"), 6, path);
    EXPECT_EQ(text, LastErrorText());
    // stoul stops at the first blank, so "6101 Fehler 6101: ..." gives 6101.
    EXPECT_EQ(std::stoul(text), rc);
    // Disarmed before the block ends, because the table's destructor closes the file and its
    // system calls must go through.
    AceTestingClearFaults();
  }
  const auto after = dbf_test::ReadWithIndependentReader(path);
  EXPECT_EQ(before.headerRecordCount, after.headerRecordCount);
  for (std::size_t r = 0; r < before.records.size(); ++r) {
    EXPECT_EQ(before.records[r].fields, after.records[r].fields) << "record " << r + 1;
  }
  OpenTable reopened(path);
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetRecordCount(reopened.handle(), &count));
  EXPECT_EQ(2u, count);
}

// The injected errno chooses the number: EIO gives 6101, ENOSPC 6102, and a lock refused with
// EAGAIN counts as held by someone else, 5035. AppendCountNotWritten has countdown 1: the append's
// first write succeeds and its second is refused, yet the table must still show two records. The
// other cases refuse the first call of their kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    ::testing::Values(
        FaultCase{"WriteInputOutputError", ACE_TESTING_WRITE, 0, EIO,
                  [](ADSHANDLE t) { return EditRecord(t, 1); },
                  "6101 Fehler 6101: Schreiben in {path} fehlgeschlagen: Eingabe-/Ausgabefehler "
                  "(errno 5)"},
        FaultCase{"WriteDiskFull", ACE_TESTING_WRITE, 0, ENOSPC,
                  [](ADSHANDLE t) { return EditRecord(t, 2); },
                  "6102 Fehler 6102: Schreiben in {path} fehlgeschlagen: Kein Platz mehr auf dem "
                  "Datenträger (errno 28)"},
        FaultCase{"AppendCountNotWritten", ACE_TESTING_WRITE, 1, EIO,
                  [](ADSHANDLE t) { return AdsAppendRecord(t); },
                  "6101 Fehler 6101: Schreiben in {path} fehlgeschlagen: Eingabe-/Ausgabefehler "
                  "(errno 5)"},
        FaultCase{"FlushFails", ACE_TESTING_SYNC, 0, EIO,
                  [](ADSHANDLE t) { return AdsFlushFileBuffers(t); },
                  "6101 Fehler 6101: Sichern von {path} auf den Datenträger fehlgeschlagen: "
                  "Eingabe-/Ausgabefehler (errno 5)"},
        FaultCase{
            "ReadFails", ACE_TESTING_READ, 0, EIO, [](ADSHANDLE t) { return AdsRefreshRecord(t); },
            "6101 Fehler 6101: Lesen aus {path} fehlgeschlagen: Eingabe-/Ausgabefehler (errno 5)"},
        FaultCase{
            "LockFailsInTheSystem", ACE_TESTING_LOCK, 0, EIO,
            [](ADSHANDLE t) { return AdsLockRecord(t, 1); },
            "6101 Fehler 6101: Sperren in {path} fehlgeschlagen: Eingabe-/Ausgabefehler (errno 5)"},
        FaultCase{"LockHeldElsewhere", ACE_TESTING_LOCK, 0, EAGAIN,
                  [](ADSHANDLE t) { return AdsLockRecord(t, 2); },
                  "5035 Fehler 5035: Satz 2 der Tabelle {path} ist von einem anderen Programm "
                  "oder Zugriff gesperrt"},
        // An injected refusal has no holder to ask, as when the holder let go meanwhile.
        FaultCase{"RunLockHeldElsewhere", ACE_TESTING_LOCK, 0, EAGAIN,
                  [](ADSHANDLE t) { return AdsLockRun(t); },
                  "5035 Fehler 5035: Die Tabelle {path} ist von einem anderen Lauf oder Programm "
                  "gesperrt"}),
    [](const auto& info) { return std::string(info.param.name); });

// With countdown 1 the first edit's write passes and the second edit's is refused. So record 1
// must hold the new value in the file afterwards and record 2 the old one.
TEST(FaultCountdownTest, TheWritesBeforeTheCountdownSucceed) {
  dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", TwoRecords());
  OpenTable table(path);
  ASSERT_ACE(table.code());
  ASSERT_ACE(AceTestingFailAfter(ACE_TESTING_WRITE, 1, EIO));
  EXPECT_ACE(EditRecord(table.handle(), 1));
  EXPECT_EQ(0u, AceTestingFaultsFired(ACE_TESTING_WRITE));
  EXPECT_EQ(AE_IO_ERROR, EditRecord(table.handle(), 2));
  EXPECT_EQ(1u, AceTestingFaultsFired(ACE_TESTING_WRITE));
  // The update date is written on close; its failure is reported, not swallowed.
  EXPECT_EQ(AE_IO_ERROR, table.Close());
  // The fault was still armed after its first refusal, so the write on closing is the second one
  // counted.
  EXPECT_EQ(2u, AceTestingFaultsFired(ACE_TESTING_WRITE));
  AceTestingClearFaults();
  EXPECT_EQ(0u, AceTestingFaultsFired(ACE_TESTING_WRITE)) << "clearing resets the count";
  const auto after = dbf_test::ReadWithIndependentReader(path);
  // The three bytes of the new value are padded with blanks to the field's width of 10.
  EXPECT_EQ("neu       ", after.records[0].fields[0]);
  EXPECT_EQ(dbf_test::EncodeOem850("zwei      "), after.records[1].fields[0]);
}

// Operation 0 and the number after ACE_TESTING_LOCK are refused, and so is errno 0 with a known
// operation, as it would name no failure. Asking for the count of an unknown operation gives 0.
TEST(FaultCountdownTest, UnknownOperationsAreRefused) {
  EXPECT_EQ(AE_INVALID_ARGUMENT, AceTestingFailAfter(0, 0, EIO));
  EXPECT_EQ(AE_INVALID_ARGUMENT, AceTestingFailAfter(ACE_TESTING_LOCK + 1, 0, EIO));
  EXPECT_EQ(AE_INVALID_ARGUMENT, AceTestingFailAfter(ACE_TESTING_WRITE, 0, 0));
  EXPECT_EQ(0u, AceTestingFaultsFired(0));
  EXPECT_EQ(0u, AceTestingFaultsFired(ACE_TESTING_LOCK + 1));
}

}  // namespace
