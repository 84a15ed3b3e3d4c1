// The handle's copy of the current record: when AdsGotoRecord may keep it and when it must read
// the record again. Reads are refused (ace_testing.h) right before the move, so a read the engine
// makes shows as AE_IO_ERROR.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ace_testing.h"
#include "dbf_test_support.h"
#include "engine_test_util.h"

namespace {

struct BufferCase {
  const char* name;
  UNSIGNED32 from;      // the record current before the move to record 1
  bool lockRecordOne;   // this handle holds record 1's lock
  bool keepsTheBuffer;  // the move needs no read; what was set in the buffer stays
};

class RecordBufferTest : public ::testing::TestWithParam<BufferCase> {
 protected:
  void TearDown() override { AceTestingClearFaults(); }
};

TEST_P(RecordBufferTest, GotoTheCurrentLockedRecordKeepsItsBufferElseReadsAgain) {
  const BufferCase& c = GetParam();
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 10}};
  def.records = {{{"eins"}}, {{"zwei"}}};
  dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  {
    OpenTable table(path);
    ASSERT_ACE(table.code());
    const ADSHANDLE t = table.handle();
    ASSERT_ACE(AdsGotoRecord(t, c.from));
    if (c.lockRecordOne) {
      ASSERT_ACE(AdsLockRecord(t, 1));
    }
    const UNSIGNED8 value[] = {'n', 'e', 'u'};
    ASSERT_ACE(AdsSetField(t, 1, value, 3));  // into the buffer of record `from`

    ASSERT_ACE(AceTestingFailAfter(ACE_TESTING_READ, 0, EIO));
    ASSERT_ACE(AdsGotoRecord(t, 1));
    UNSIGNED8 field[10];
    UNSIGNED32 length = sizeof field;
    const UNSIGNED32 read = AdsGetField(t, 1, field, &length);
    if (!c.keepsTheBuffer) {
      EXPECT_EQ(AE_IO_ERROR, read) << "the record must be read again";
      EXPECT_EQ(1u, AceTestingFaultsFired(ACE_TESTING_READ));
      return;
    }
    EXPECT_EQ(0u, AceTestingFaultsFired(ACE_TESTING_READ)) << "the buffer was read again";
    ASSERT_ACE(read);
    EXPECT_EQ("neu       ", std::string(reinterpret_cast<char*>(field), length));
    ASSERT_ACE(AdsWriteRecord(t));
    AceTestingClearFaults();
    ASSERT_ACE(AdsUnlockRecord(t, 1));
  }
  const auto after = dbf_test::ReadWithIndependentReader(path);
  ASSERT_EQ(2u, after.records.size());
  EXPECT_EQ("neu       ", after.records[0].fields[0]);
  EXPECT_EQ("zwei      ", after.records[1].fields[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordBufferTest,
                         ::testing::Values(BufferCase{"OnItsLockedRecord", 1, true, true},
                                           BufferCase{"OnAnUnlockedRecord", 1, false, false},
                                           BufferCase{"FromAnotherRecord", 2, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A value shorter than its field fills the rest with blanks, after a text and before a number,
// over whatever the field held before; a value of the whole width leaves no blank.
struct PaddingCase {
  const char* name;
  UNSIGNED16 field;
  std::string value;
  std::string stored;
};

class SetFieldPaddingTest : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(SetFieldPaddingTest, FillsTheRestOfTheFieldWithBlanks) {
  const PaddingCase& c = GetParam();
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 10}, {"NR", 'N', 8}};
  def.records = {{{"abcdefghij", "12345678"}}};
  dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  {
    OpenTable table(path);
    ASSERT_ACE(table.code());
    const ADSHANDLE t = table.handle();
    ASSERT_ACE(AdsGotoRecord(t, 1));
    ASSERT_ACE(AdsLockRecord(t, 1));
    ASSERT_ACE(AdsSetField(t, c.field, reinterpret_cast<const UNSIGNED8*>(c.value.data()),
                           static_cast<UNSIGNED32>(c.value.size())));
    ASSERT_ACE(AdsWriteRecord(t));
    ASSERT_ACE(AdsUnlockRecord(t, 1));
  }
  const auto after = dbf_test::ReadWithIndependentReader(path);
  ASSERT_EQ(1u, after.records.size());
  EXPECT_EQ(c.stored, after.records[0].fields[c.field - 1u]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetFieldPaddingTest,
                         ::testing::Values(PaddingCase{"ShorterText", 1, "neu", "neu       "},
                                           PaddingCase{"WholeText", 1, "0123456789", "0123456789"},
                                           PaddingCase{"EmptyText", 1, "", "          "},
                                           PaddingCase{"ShorterNumber", 2, "42", "      42"},
                                           PaddingCase{"WholeNumber", 2, "87654321", "87654321"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
