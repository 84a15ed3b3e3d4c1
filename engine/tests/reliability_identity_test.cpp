// The file behind the table's path compared with the open file: another program replaces the
// table (by rename, as rsync and sync clients do; after a hard-link snapshot of the directory),
// deletes it, or re-points the symlink the table was opened through. A write after a pause, the
// run lock and the flush each notice it with AE_TABLE_CHANGED; from then on every lock for
// writing and every write is refused, and neither the file the path now names nor the old file
// (still alive under the snapshot's name) receives a byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

constexpr unsigned kPathWidth = 12;

dbf_test::TableDef Records(const std::string& prefix, int count) {
  dbf_test::TableDef table;
  table.fields = {{"DATEI", 'C', kPathWidth}};
  for (int i = 1; i <= count; ++i) table.records.push_back({{prefix + std::to_string(i)}});
  return table;
}

// The table's directory: `vellamor.dbf` (a file, or a symlink to `a.dbf`) and a `snapshot/`
// folder for hard links.
struct Scene {
  dbf_test::TempDir dir;
  std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
  std::string Table() const { return Path("vellamor.dbf"); }
};

struct Change {
  const char* name;
  bool viaSymlink;                    // vellamor.dbf is a symlink to a.dbf
  void (*apply)(const Scene& scene);  // after the open
  const char* oldFileStillNamed;      // where the opened file lives on, "" when nowhere
};

void ReplaceByRename(const Scene& s) {
  dbf_test::WriteFileBytes(s.Path("new.dbf"), dbf_test::BuildDbf(Records("neu", 5)));
  ASSERT_EQ(std::rename(s.Path("new.dbf").c_str(), s.Table().c_str()), 0);
}

void SnapshotThenReplace(const Scene& s) {
  ASSERT_EQ(mkdir(s.Path("snapshot").c_str(), 0755), 0);
  ASSERT_EQ(link(s.Table().c_str(), s.Path("snapshot/vellamor.dbf").c_str()), 0);
  ReplaceByRename(s);
}

void Delete(const Scene& s) { ASSERT_EQ(unlink(s.Table().c_str()), 0); }

void RepointSymlink(const Scene& s) {
  dbf_test::WriteFileBytes(s.Path("b.dbf"), dbf_test::BuildDbf(Records("neu", 5)));
  ASSERT_EQ(unlink(s.Table().c_str()), 0);
  ASSERT_EQ(symlink("b.dbf", s.Table().c_str()), 0);
}

// The operation that must notice the change, after a pause longer than the check's interval.
struct Notice {
  const char* name;
  UNSIGNED32 (*call)(ADSHANDLE table);
};

UNSIGNED32 WriteRecord4(ADSHANDLE table) {
  UNSIGNED32 code = AdsLockRecord(table, 4);
  const std::string value = "neu4";
  if (code == AE_SUCCESS) {
    code = AdsSetField(table, 1, reinterpret_cast<const UNSIGNED8*>(value.data()),
                       static_cast<UNSIGNED32>(value.size()));
  }
  return code == AE_SUCCESS ? AdsWriteRecord(table) : code;
}

struct Case {
  Change change;
  Notice notice;
};

std::string LastText() {
  char text[600];
  UNSIGNED16 length = sizeof text;
  UNSIGNED32 code = 0;
  AdsGetLastError(&code, text, &length);
  return text;
}

std::string BytesIfAny(const std::string& path) {
  return access(path.c_str(), F_OK) == 0 ? dbf_test::ReadFileBytes(path) : "";
}

// Connects to the scene's directory and opens its table as the program does, on record 4.
void OpenOnRecord4(const Scene& scene, ADSHANDLE* connection, ADSHANDLE* table) {
  ASSERT_EQ(AdsConnect(scene.dir.Path().c_str(), connection), AE_SUCCESS);
  ASSERT_EQ(AdsOpenTable(*connection, scene.Table().c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, table),
            AE_SUCCESS);
  ASSERT_EQ(AdsGotoRecord(*table, 4), AE_SUCCESS);
}

class ReliabilityIdentityTest : public testing::TestWithParam<Case> {};

TEST_P(ReliabilityIdentityTest, NoticedAndEveryLaterWriteRefused) {
  const Change& change = GetParam().change;
  const Scene scene;
  const std::string opened = change.viaSymlink ? scene.Path("a.dbf") : scene.Table();
  dbf_test::WriteFileBytes(opened, dbf_test::BuildDbf(Records("alt", 5)));
  if (change.viaSymlink) {
    ASSERT_EQ(symlink("a.dbf", scene.Table().c_str()), 0);
  }
  const std::string original = dbf_test::ReadFileBytes(opened);
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ASSERT_NO_FATAL_FAILURE(OpenOnRecord4(scene, &connection, &table));
  change.apply(scene);
  const std::string named = BytesIfAny(scene.Table());
  // The check runs before a write once 100 ms have passed since the last one: a grid save
  // always follows such a pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));

  EXPECT_EQ(GetParam().notice.call(table), static_cast<UNSIGNED32>(AE_TABLE_CHANGED));
  const std::string text = LastText();
  EXPECT_NE(text.find(scene.Table()), std::string::npos) << text;
  EXPECT_NE(text.find("ersetzt"), std::string::npos) << text;
  EXPECT_NE(text.find("steht nicht in ihr"), std::string::npos) << text;

  // Poisoned: nothing more is locked for writing or written, however soon it follows.
  EXPECT_EQ(AdsLockRecord(table, 2), static_cast<UNSIGNED32>(AE_TABLE_CHANGED));
  EXPECT_EQ(WriteRecord4(table), static_cast<UNSIGNED32>(AE_TABLE_CHANGED));
  EXPECT_EQ(AdsAppendRecord(table), static_cast<UNSIGNED32>(AE_TABLE_CHANGED));
  EXPECT_EQ(AdsLockRun(table), static_cast<UNSIGNED32>(AE_TABLE_CHANGED));
  EXPECT_EQ(AdsFlushFileBuffers(table), static_cast<UNSIGNED32>(AE_TABLE_CHANGED));
  EXPECT_EQ(AdsCloseTable(table), static_cast<UNSIGNED32>(AE_SUCCESS));
  AdsDisconnect(connection);

  EXPECT_EQ(BytesIfAny(scene.Table()), named);
  if (*change.oldFileStillNamed != '\0') {
    const std::string old = scene.Path(change.oldFileStillNamed);
    EXPECT_EQ(dbf_test::ReadFileBytes(old), original) << "the old file was written";
    const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(old);
    ASSERT_EQ(read.records.size(), 5u);
    EXPECT_EQ(dbf_test::Trimmed(read.records[3].fields[0]), "alt4");
  }
}

constexpr Change kChanges[] = {
    {"ReplacedByRename", false, ReplaceByRename, ""},
    {"ReplacedAfterHardLinkSnapshot", false, SnapshotThenReplace, "snapshot/vellamor.dbf"},
    {"Deleted", false, Delete, ""},
    {"SymlinkRepointed", true, RepointSymlink, "a.dbf"},
};
constexpr Notice kNotices[] = {
    {"WriteAfterAPause", WriteRecord4},
    {"RunLock", AdsLockRun},
    {"Flush", AdsFlushFileBuffers},
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Change& change : kChanges) {
    for (const Notice& notice : kNotices) cases.push_back({change, notice});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Identity, ReliabilityIdentityTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.change.name) + "_" +
                                  info.param.notice.name;
                         });

// A write soon after another one is not compared again (a run pays a clock read per record);
// the flush that ends the run compares, and so does close after writes.
TEST(ReliabilityIdentity, WritesWithinTheIntervalAreCaughtByTheCloseAfterThem) {
  const Scene scene;
  dbf_test::WriteFileBytes(scene.Table(), dbf_test::BuildDbf(Records("alt", 5)));
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ASSERT_NO_FATAL_FAILURE(OpenOnRecord4(scene, &connection, &table));
  ReplaceByRename(scene);
  const UNSIGNED32 written = WriteRecord4(table);
  // Either the write was due for a check (a slow machine) or it went into the orphan; the close
  // must not pass over the second case in silence.
  const UNSIGNED32 closed = AdsCloseTable(table);
  EXPECT_TRUE(written == AE_TABLE_CHANGED || closed == AE_TABLE_CHANGED)
      << written << " " << closed << " " << LastText();
  AdsDisconnect(connection);
}

}  // namespace
