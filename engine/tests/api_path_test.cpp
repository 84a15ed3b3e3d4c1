// The whole path a caller takes through the C API: open, structure, moves, reads, the write of
// an edit under its lock, an append, a deletion, flush and close; every write checked with the
// independent reader.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

using dbf_test::TableDef;

// The length goes in as the room of the text and comes back as the text's length. The engine's
// text carries the code itself, so a refused write reads "5062 ... Fehler 5062: ...", and a test
// can search for either part.
std::string LastErrorText() {
  UNSIGNED32 code = 0;
  char text[600];
  UNSIGNED16 length = sizeof text;
  AdsGetLastError(&code, text, &length);
  return std::to_string(code) + " " + text;
}

// The text is fetched only when the comparison fails, right after the failing call, before another
// failure can replace it. A fatal assertion returns from the enclosing function, so this fits only
// functions returning void.
#define ASSERT_ACE(call) ASSERT_EQ(AE_SUCCESS, (call)) << LastErrorText()

// A record takes 54 bytes: the deletion flag, then 40 + 5 + 8. The second record is marked deleted
// and holds an umlaut, the third has an empty path and a blank date; the tests below count on
// these positions.
TableDef ThreeRecords() {
  TableDef def;
  def.fields = {{"DATEI", 'C', 40}, {"NR", 'N', 5}, {"DATUM", 'D', 8}};
  def.records = {{{"C:\\Daten\\A.PDF", "1", "20240131"}},
                 {{"C:\\Daten\\Übersicht.pdf", "22", "20240201"}, true},
                 {{"", "333", "        "}}};
  return def;
}

class ApiPathTest : public ::testing::Test {
 protected:
  // The table is named without its extension and after a backslash, so each test also needs the
  // engine to find vellamor.dbf from such a name.
  void SetUp() override {
    path_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", ThreeRecords());
    ASSERT_ACE(AdsConnect(dir_.Path().c_str(), &connection_));
    const std::string tablePath = dir_.Path() + "\\vellamor";
    ASSERT_ACE(AdsOpenTable(connection_, tablePath.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &table_));
  }
  // A table_ of 0 means that the test has closed the table already. The checks are non-fatal, so a
  // failed close still lets the connection be closed.
  void TearDown() override {
    if (table_ != 0) {
      EXPECT_EQ(AE_SUCCESS, AdsCloseTable(table_)) << LastErrorText();
    }
    EXPECT_EQ(AE_SUCCESS, AdsDisconnect(connection_)) << LastErrorText();
  }
  // The string is built from the returned length, so the blanks that pad a field to its width stay
  // in the result. The check is non-fatal because a fatal one cannot return from a function with a
  // result.
  std::string Field(UNSIGNED16 field) {
    UNSIGNED8 buffer[64];
    UNSIGNED32 length = sizeof buffer;
    EXPECT_EQ(AE_SUCCESS, AdsGetField(table_, field, buffer, &length)) << LastErrorText();
    return std::string(reinterpret_cast<char*>(buffer), length);
  }
  // Setting table_ to 0 keeps TearDown from closing the handle twice. Tests that inspect the file
  // call this first, since closing still writes to the header.
  void Close() {
    ASSERT_ACE(AdsCloseTable(table_));
    table_ = 0;
  }

  dbf_test::TempDir dir_;
  std::string path_;
  ADSHANDLE connection_ = 0;
  ADSHANDLE table_ = 0;
};

TEST_F(ApiPathTest, StructureIsTheHeaders) {
  UNSIGNED16 count = 0;
  ASSERT_ACE(AdsGetNumFields(table_, &count));
  ASSERT_EQ(3, count);
  // Offsets count from the start of the record, whose byte 0 is the deletion flag: 1, then 1 + 40
  // = 41, then 41 + 5 = 46. The last field ends at 46 + 8 = 54, the record length checked below.
  const struct {
    const char* name;
    char type;
    UNSIGNED32 width;
    UNSIGNED32 offset;
  } expected[] = {{"DATEI", 'C', 40, 1}, {"NR", 'N', 5, 41}, {"DATUM", 'D', 8, 46}};
  // The API numbers fields from 1, the array from 0.
  for (UNSIGNED16 f = 1; f <= 3; ++f) {
    char name[16];
    UNSIGNED16 length = sizeof name;
    UNSIGNED16 type = 0;
    UNSIGNED32 width = 0;
    UNSIGNED32 offset = 0;
    ASSERT_ACE(AdsGetFieldName(table_, f, name, &length));
    ASSERT_ACE(AdsGetFieldType(table_, f, &type));
    ASSERT_ACE(AdsGetFieldLength(table_, f, &width));
    ASSERT_ACE(AdsGetFieldOffset(table_, f, &offset));
    EXPECT_STREQ(expected[f - 1].name, name);
    EXPECT_EQ(expected[f - 1].type, type);
    EXPECT_EQ(expected[f - 1].width, width);
    EXPECT_EQ(expected[f - 1].offset, offset);
  }
  UNSIGNED32 recordLength = 0;
  UNSIGNED32 records = 0;
  ASSERT_ACE(AdsGetRecordLength(table_, &recordLength));
  ASSERT_ACE(AdsGetRecordCount(table_, &records));
  EXPECT_EQ(54u, recordLength);
  EXPECT_EQ(3u, records);
}

TEST_F(ApiPathTest, MovesVisitEveryRecordInFileOrderDeletedOnesFlagged) {
  ASSERT_ACE(AdsGotoTop(table_));
  std::string seen;
  for (UNSIGNED16 eof = 0; AdsAtEOF(table_, &eof) == AE_SUCCESS && !eof; AdsSkip(table_, 1)) {
    UNSIGNED32 recno = 0;
    UNSIGNED16 deleted = 0;
    ASSERT_ACE(AdsGetRecordNum(table_, &recno));
    ASSERT_ACE(AdsIsRecordDeleted(table_, &deleted));
    seen += std::to_string(recno) + (deleted ? "*" : "") + " ";
  }
  EXPECT_EQ("1 2* 3 ", seen);
  UNSIGNED8 record[64];
  UNSIGNED32 length = sizeof record;
  // The loop has left the table past record 3, where there is no record to read, refresh or
  // number.
  EXPECT_EQ(AE_NO_CURRENT_RECORD, AdsGetRecord(table_, record, &length));
  EXPECT_EQ(AE_NO_CURRENT_RECORD, AdsRefreshRecord(table_));
  UNSIGNED32 none = 0;
  EXPECT_EQ(AE_NO_CURRENT_RECORD, AdsGetRecordNum(table_, &none));
  // One step back from the end lands on the last record, not on the one before it.
  ASSERT_ACE(AdsSkip(table_, -1));
  UNSIGNED32 recno = 0;
  ASSERT_ACE(AdsGetRecordNum(table_, &recno));
  EXPECT_EQ(3u, recno);
  // Five back from record 3 would pass the beginning: the move still succeeds, stops on record 1
  // and sets the BOF flag, and the record stays readable.
  ASSERT_ACE(AdsSkip(table_, -5));
  UNSIGNED16 bof = 0;
  ASSERT_ACE(AdsAtBOF(table_, &bof));
  ASSERT_ACE(AdsGetRecordNum(table_, &recno));
  EXPECT_TRUE(bof);
  EXPECT_EQ(1u, recno);
}

TEST_F(ApiPathTest, OemTextReadsAsAnsi) {
  ASSERT_ACE(AdsGotoRecord(table_, 2));
  // Ü is one byte in both code pages, 0x9A in the file and 0xDC in the result. The path is
  // therefore 22 bytes long and 18 blanks fill the field; the UTF-8 literal would count 23.
  const std::string ansi = dbf_test::EncodeAnsi1252("C:\\Daten\\Übersicht.pdf");
  EXPECT_EQ(ansi + std::string(40 - ansi.size(), ' '), Field(1));
  EXPECT_EQ("   22", Field(2));
}

TEST_F(ApiPathTest, EditWritesExactlyTheFieldsBytes) {
  const auto before = dbf_test::ReadWithIndependentReader(path_);
  // Record 2 is the deleted one, so the comparison of flags below also shows that an edit does not
  // recall it.
  ASSERT_ACE(AdsGotoRecord(table_, 2));
  ASSERT_ACE(AdsLockRecord(table_, 2));
  const std::string value = dbf_test::EncodeAnsi1252("D:\\Ablage\\Übersicht.pdf");
  ASSERT_ACE(AdsSetField(table_, 1, reinterpret_cast<const UNSIGNED8*>(value.data()),
                         static_cast<UNSIGNED32>(value.size())));
  ASSERT_ACE(AdsWriteRecord(table_));
  ASSERT_ACE(AdsUnlockRecord(table_, 2));
  ASSERT_ACE(AdsFlushFileBuffers(table_));
  Close();

  const auto after = dbf_test::ReadWithIndependentReader(path_);
  // The expectation is the old content with a single field replaced, so a stray change to any
  // other field or flag fails the comparison.
  auto expected = before.records;
  const std::string oem = dbf_test::EncodeOem850("D:\\Ablage\\Übersicht.pdf");
  expected[1].fields[0] = oem + std::string(40 - oem.size(), ' ');
  ASSERT_EQ(expected.size(), after.records.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(expected[r].flag, after.records[r].flag) << "record " << r + 1;
    EXPECT_EQ(expected[r].fields, after.records[r].fields) << "record " << r + 1;
  }
  EXPECT_EQ(3u, after.headerRecordCount);
}

TEST_F(ApiPathTest, AHandleThatWroteSetsTheUpdateDateWhenItCloses) {
  // The old date is planted while the table is closed, so that the date found at the end can only
  // come from the handle opened afterwards.
  Close();
  std::string bytes = dbf_test::ReadFileBytes(path_);
  bytes.replace(1, 3, "\x63\x01\x02");  // 1999-01-02
  dbf_test::WriteFileBytes(path_, bytes);
  const std::string tablePath = dir_.Path() + "/vellamor";
  ASSERT_ACE(AdsOpenTable(connection_, tablePath.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &table_));
  ASSERT_ACE(AdsLockRecord(table_, 1));
  // Two real writes (a record written unchanged is not written): the path changed, then back.
  for (const std::string path : {"C:\\Daten\\B.PDF", "C:\\Daten\\A.PDF"}) {
    ASSERT_ACE(AdsSetField(table_, 1, reinterpret_cast<const UNSIGNED8*>(path.data()),
                           static_cast<UNSIGNED32>(path.size())));
    ASSERT_ACE(AdsWriteRecord(table_));
  }
  Close();
  const std::string after = dbf_test::ReadFileBytes(path_);
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // The header stores the year as years since 1900, just as tm_year does, while tm_mon counts from
  // 0. The cast matters from 2028 on: 128 would be negative in a signed char.
  EXPECT_EQ(today.tm_year, static_cast<unsigned char>(after[1]));
  EXPECT_EQ(today.tm_mon + 1, after[2]);
  EXPECT_EQ(today.tm_mday, after[3]);
  // The second write restored the path, so everything behind the version byte and the three date
  // bytes must be as before.
  EXPECT_EQ(bytes.substr(4), after.substr(4));
}

TEST_F(ApiPathTest, WriteWithoutLockIsRefusedAndWritesNothing) {
  const std::string bytes = dbf_test::ReadFileBytes(path_);
  ASSERT_ACE(AdsGotoRecord(table_, 1));
  const UNSIGNED8 x[] = {'X'};
  // Setting a field needs no lock, because it changes only the record buffer; the lock is demanded
  // when the record is written.
  ASSERT_ACE(AdsSetField(table_, 1, x, 1));
  EXPECT_EQ(AE_WRITE_WITHOUT_LOCK, AdsWriteRecord(table_));
  EXPECT_NE(std::string::npos, LastErrorText().find("Fehler 5062: Satz 1 der Tabelle"));
  Close();
  // The whole file is compared, header date included: closing neither saves the refused edit nor
  // counts it as a write.
  EXPECT_EQ(bytes, dbf_test::ReadFileBytes(path_));
}

TEST_F(ApiPathTest, AppendAddsALockedBlankRecordCountAndEndMarker) {
  // The new record becomes the current one and is already locked, so the write below succeeds
  // without AdsLockRecord, and the unlock of record 4 has a lock to release.
  ASSERT_ACE(AdsAppendRecord(table_));
  UNSIGNED32 recno = 0;
  ASSERT_ACE(AdsGetRecordNum(table_, &recno));
  EXPECT_EQ(4u, recno);
  const UNSIGNED8 value[] = {'n', 'e', 'u'};
  ASSERT_ACE(AdsSetField(table_, 1, value, 3));
  ASSERT_ACE(AdsWriteRecord(table_));
  ASSERT_ACE(AdsUnlockRecord(table_, 4));
  Close();

  const std::string bytes = dbf_test::ReadFileBytes(path_);
  EXPECT_EQ(0x1A, bytes.back());
  // Header 32, three field descriptors 96 and their terminator 1 make 129; four records of 54 add
  // 216 and the end marker 1, in total 346. A second end marker left behind the old records would
  // show here.
  EXPECT_EQ(32u + 3 * 32 + 1 + 4 * 54 + 1, bytes.size());
  const auto after = dbf_test::ReadWithIndependentReader(path_);
  EXPECT_EQ(4u, after.headerRecordCount);
  ASSERT_EQ(4u, after.records.size());
  EXPECT_EQ("neu" + std::string(37, ' '), after.records[3].fields[0]);
  // A field never set in an appended record holds blanks, not a zero.
  EXPECT_EQ(std::string(5, ' '), after.records[3].fields[1]);
}

TEST_F(ApiPathTest, DeleteAndRecallFlipOnlyTheFlag) {
  ASSERT_ACE(AdsGotoRecord(table_, 1));
  ASSERT_ACE(AdsLockRecord(table_, 1));
  ASSERT_ACE(AdsDeleteRecord(table_));
  ASSERT_ACE(AdsGotoRecord(table_, 2));
  // The lock on record 1 is still held but does not cover record 2, so recalling needs a lock of
  // its own.
  EXPECT_EQ(AE_WRITE_WITHOUT_LOCK, AdsRecallRecord(table_));
  ASSERT_ACE(AdsLockRecord(table_, 2));
  ASSERT_ACE(AdsRecallRecord(table_));
  Close();
  const auto after = dbf_test::ReadWithIndependentReader(path_);
  EXPECT_TRUE(after.records[0].Deleted());
  EXPECT_FALSE(after.records[1].Deleted());
  // Deletion leaves the text in place: 14 bytes of path and 26 blanks. No AdsWriteRecord was
  // needed to get the flag into the file.
  EXPECT_EQ(dbf_test::EncodeOem850("C:\\Daten\\A.PDF") + std::string(26, ' '),
            after.records[0].fields[0]);
}

}  // namespace
