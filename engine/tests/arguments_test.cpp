// Whatever a caller passes, every call answers with a code and a text: bad handles, NULL
// pointers, field and record numbers out of range, buffers too small, values too long.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbf_test_support.h"
#include "engine_test_util.h"

namespace {

using Call = std::function<UNSIGNED32(ADSHANDLE)>;

// The name becomes part of the test's name, for which GoogleTest accepts only letters, digits and
// underscores. The call receives an open table with record 1 locked and must leave it current and
// locked again.
struct ArgumentCase {
  const char* name;
  Call call;
  UNSIGNED32 expected;
};

// DATEI C(10), STAMP T(8) (shown, not written); one record.
class ArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {
 protected:
  // A record takes 19 bytes: the flag, 10 for DATEI and 8 for STAMP. The case with the small
  // record buffer depends on this sum.
  void SetUp() override {
    dbf_test::TableDef def;
    def.fields = {{"DATEI", 'C', 10}, {"STAMP", 'T', 8}};
    def.records = {{{"eins", "12345678"}}};
    path_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", def);
  }
  dbf_test::TempDir dir_;
  std::string path_;
};

TEST_P(ArgumentsTest, AnswersWithTheCodeAndATextAndChangesNothing) {
  const ArgumentCase& c = GetParam();
  const std::string before = dbf_test::ReadFileBytes(path_);
  {
    // The inner scope ends the table's life before the file is read again.
    OpenTable table(path_);
    ASSERT_ACE(table.code());
    // The lock is there for the closing AdsWriteRecord, which would otherwise be refused whatever
    // the case did.
    ASSERT_ACE(AdsLockRecord(table.handle(), 1));
    EXPECT_EQ(c.expected, c.call(table.handle()));
    // Several cases make successful calls after the failing one, to clean up. The text must still
    // be that of the failure, so a success must not clear the last error.
    const std::string text = LastErrorText();
    const std::string prefix =
        std::to_string(c.expected) + " Fehler " + std::to_string(c.expected) + ": ";
    EXPECT_EQ(prefix, text.substr(0, prefix.size())) << text;
    EXPECT_GT(text.size(), prefix.size() + 10) << "no cause given";
    // The write must succeed and yet leave the record's bytes alone, which shows that a refused
    // call put nothing into the record buffer.
    EXPECT_ACE(AdsWriteRecord(table.handle()));  // whatever the call left in the buffer
  }
  const std::string after = dbf_test::ReadFileBytes(path_);
  // The first four bytes, version and last-update date, are left out, as a handle that wrote may
  // set the date.
  EXPECT_EQ(before.substr(4), after.substr(4)) << "the record changed";
}

UNSIGNED8 buffer[64];
// The calls write the needed or used length back into these, so each case sets its own before the
// call and never relies on an earlier value.
UNSIGNED32 room = 0;
UNSIGNED16 small = 0;
char name[16];

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsTest,
    ::testing::Values(
        ArgumentCase{"UnknownHandle", [](ADSHANDLE) { return AdsGotoTop(0xDEAD); },
                     AE_INVALID_HANDLE},
        ArgumentCase{"ZeroHandle", [](ADSHANDLE) { return AdsWriteRecord(0); }, AE_INVALID_HANDLE},
        ArgumentCase{"ConnectionAsTable",
                     [](ADSHANDLE) {
                       // The handle is valid but of the wrong kind. The code is kept before the
                       // disconnect, whose own result is not the point here.
                       ADSHANDLE c = 0;
                       AdsConnect("/", &c);
                       const UNSIGNED32 rc = AdsGotoTop(c);
                       AdsDisconnect(c);
                       return rc;
                     },
                     AE_INVALID_HANDLE},
        ArgumentCase{"NullCount", [](ADSHANDLE t) { return AdsGetRecordCount(t, nullptr); },
                     AE_INVALID_ARGUMENT},
        ArgumentCase{"NullBuffer",
                     [](ADSHANDLE t) {
                       // The room is large enough for the record, so only the null pointer can be
                       // the reason for the refusal.
                       room = 64;
                       return AdsGetRecord(t, nullptr, &room);
                     },
                     AE_INVALID_ARGUMENT},
        ArgumentCase{"NullValueWithLength",
                     [](ADSHANDLE t) { return AdsSetField(t, 1, nullptr, 3); },
                     AE_INVALID_ARGUMENT},
        ArgumentCase{"FieldZero",
                     [](ADSHANDLE t) {
                       room = 64;
                       return AdsGetField(t, 0, buffer, &room);
                     },
                     AE_INVALID_FIELD},
        ArgumentCase{"FieldBeyondTheLast",
                     [](ADSHANDLE t) {
                       // The table has two fields, so 3 is the first number out of range.
                       UNSIGNED16 type = 0;
                       return AdsGetFieldType(t, 3, &type);
                     },
                     AE_INVALID_FIELD},
        ArgumentCase{"RecordZero", [](ADSHANDLE t) { return AdsGotoRecord(t, 0); },
                     AE_INVALID_RECORD},
        ArgumentCase{"RecordBeyondTheLast", [](ADSHANDLE t) { return AdsLockRecord(t, 2); },
                     AE_INVALID_RECORD},
        ArgumentCase{"RecordBufferTooSmall",
                     [](ADSHANDLE t) {
                       // One byte less than the record's 19. The call must also report the size
                       // needed; if it does not, the case returns AE_SUCCESS, which fails the
                       // comparison with the expected code.
                       room = 18;
                       const UNSIGNED32 rc = AdsGetRecord(t, buffer, &room);
                       return rc == AE_BUFFER_TOO_SMALL && room == 19 ? rc : AE_SUCCESS;
                     },
                     AE_BUFFER_TOO_SMALL},
        ArgumentCase{"NameBufferTooSmall",
                     [](ADSHANDLE t) {
                       // DATEI has five characters, but a name is returned with its terminating
                       // NUL, so the room needed is 6.
                       small = 5;
                       const UNSIGNED32 rc = AdsGetFieldName(t, 1, name, &small);
                       return rc == AE_BUFFER_TOO_SMALL && small == 6 ? rc : AE_SUCCESS;
                     },
                     AE_BUFFER_TOO_SMALL},
        ArgumentCase{"ValueLongerThanTheField",
                     [](ADSHANDLE t) {
                       // Eleven bytes for a field of ten: the value is refused as a whole, not cut
                       // to fit, or the final write would change the file.
                       const UNSIGNED8 value[11] = {'1', '2', '3', '4', '5', '6',
                                                    '7', '8', '9', '0', '1'};
                       return AdsSetField(t, 1, value, 11);
                     },
                     AE_VALUE_TOO_LONG},
        ArgumentCase{"FieldTheEngineDoesNotWrite",
                     [](ADSHANDLE t) {
                       // One byte would fit the field's width, so the refusal comes from its type
                       // T.
                       const UNSIGNED8 value[1] = {'1'};
                       return AdsSetField(t, 2, value, 1);
                     },
                     AE_FIELD_NOT_WRITABLE},
        ArgumentCase{"UnlockOfAnUnlockedRecord",
                     [](ADSHANDLE t) {
                       // The first unlock releases the lock the test body took, the second is the
                       // one examined. The lock is then taken again for the test's final write.
                       AdsUnlockRecord(t, 1);
                       const UNSIGNED32 rc = AdsUnlockRecord(t, 1);
                       AdsLockRecord(t, 1);
                       return rc;
                     },
                     AE_NOT_LOCKED},
        ArgumentCase{"ReadAtTheEnd",
                     [](ADSHANDLE t) {
                       // With a single record, one step forward is the end. Going back to the top
                       // gives the final write a current record again.
                       AdsSkip(t, 1);
                       UNSIGNED16 deleted = 0;
                       const UNSIGNED32 rc = AdsIsRecordDeleted(t, &deleted);
                       AdsGotoTop(t);
                       return rc;
                     },
                     AE_NO_CURRENT_RECORD},
        ArgumentCase{"UnknownCharType",
                     [](ADSHANDLE) {
                       ADSHANDLE c = 0;
                       ADSHANDLE t = 0;
                       AdsConnect("/", &c);
                       // The unknown char type 3 must be the reason given, whether or not a table
                       // /x exists.
                       const UNSIGNED32 rc = AdsOpenTable(c, "/x", 3, ADS_CHECKRIGHTS, 0, &t);
                       AdsDisconnect(c);
                       return rc;
                     },
                     AE_INVALID_ARGUMENT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LastErrorTest, IsCutToTheRoomGivenAndTerminated) {
  EXPECT_EQ(AE_INVALID_HANDLE, AdsGotoTop(0));
  UNSIGNED32 code = 0;
  char text[10];
  UNSIGNED16 length = sizeof text;
  ASSERT_EQ(AE_SUCCESS, AdsGetLastError(&code, text, &length));
  EXPECT_EQ(AE_INVALID_HANDLE, code);
  // Of the ten bytes of room one goes to the NUL, leaving nine characters; the returned length
  // does not count the NUL.
  EXPECT_EQ(9, length);
  EXPECT_STREQ("Fehler 50", text);
  EXPECT_EQ(AE_INVALID_ARGUMENT, AdsGetLastError(&code, nullptr, &length));
}

TEST(LastErrorTest, IsCutBeforeACharacterNeverInsideOne) {
  ADSHANDLE connection = 0;
  EXPECT_EQ(AE_INVALID_PATH, AdsConnect("/nichtda/日本語", &connection));
  const std::string whole = LastErrorText().substr(5);  // without "5020 "
  const std::size_t at = whole.find("日");
  ASSERT_NE(std::string::npos, at) << whole;
  // The character takes three bytes in UTF-8. With room for one or two of them the text must end
  // before it, at the same place as with none; only with all three does it appear.
  for (const std::size_t cut : {at, at + 1, at + 2, at + 3}) {
    SCOPED_TRACE(cut);
    UNSIGNED32 code = 0;
    char text[600];
    auto length = static_cast<UNSIGNED16>(cut + 1);  // the room, NUL included
    ASSERT_EQ(AE_SUCCESS, AdsGetLastError(&code, text, &length));
    const std::size_t expected = cut == at + 3 ? at + 3 : at;
    EXPECT_EQ(whole.substr(0, expected), std::string(text, length));
    EXPECT_EQ('\0', text[length]);
  }
}

TEST(LastErrorTest, ClosedHandlesAreInvalidAndDisconnectClosesTables) {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 10}};
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ASSERT_ACE(AdsConnect(dir.Path().c_str(), &connection));
  ASSERT_ACE(AdsOpenTable(connection, path.c_str(), ADS_OEM, 1, 0, &table));
  // The table is deliberately left open, so that disconnecting has to close it and make its handle
  // invalid.
  ASSERT_ACE(AdsDisconnect(connection));
  EXPECT_EQ(AE_INVALID_HANDLE, AdsGotoTop(table));
  EXPECT_EQ(AE_INVALID_HANDLE, AdsCloseTable(table));
  EXPECT_EQ(AE_INVALID_HANDLE, AdsDisconnect(connection));
  // An exclusive open succeeds only when no other handle shares the table, which makes it a probe
  // for a lock left behind.
  OpenTable exclusive(path, ADS_EXCLUSIVE);
  EXPECT_ACE(exclusive.code()) << "the closed table still holds its share lock";
}

}  // namespace
