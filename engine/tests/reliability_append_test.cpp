// Programs appending to one table at the same time (the grid's new rows in two instances of the
// tool): every appended record lands in a place of its own, none overwrites another, and the
// header's count covers them all, as the independent reader sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

constexpr int kAppenders = 3;
constexpr int kAppendsEach = 150;
constexpr int kInitialRecords = 2;

// In a child: appends kAppendsEach records "<appender>-<i>"; the exit code counts the failures.
int AppendRecords(const std::string& directory, int appender) {
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  if (AdsConnect(directory.c_str(), &connection) != AE_SUCCESS ||
      AdsOpenTable(connection, (directory + "/vellamor").c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0,
                   &table) != AE_SUCCESS) {
    return 100;
  }
  int failures = 0;
  for (int i = 1; i <= kAppendsEach; ++i) {
    // The header lock is held only for the moment of another append: bounded retries.
    UNSIGNED32 code = AE_LOCK_FAILED;
    for (int attempt = 0; attempt < 100000 && code == AE_LOCK_FAILED; ++attempt) {
      code = AdsAppendRecord(table);
      if (code == AE_LOCK_FAILED) {
        const timespec nap{0, 20'000};
        nanosleep(&nap, nullptr);
      }
    }
    const std::string value = std::to_string(appender) + "-" + std::to_string(i);
    UNSIGNED32 recno = 0;
    if (code == AE_SUCCESS) {
      code = AdsSetField(table, 1, reinterpret_cast<const UNSIGNED8*>(value.data()),
                         static_cast<UNSIGNED32>(value.size()));
    }
    if (code == AE_SUCCESS) code = AdsWriteRecord(table);
    if (code == AE_SUCCESS) code = AdsGetRecordNum(table, &recno);
    if (code == AE_SUCCESS) code = AdsUnlockRecord(table, recno);
    if (code != AE_SUCCESS) ++failures;
  }
  AdsCloseTable(table);
  AdsDisconnect(connection);
  return failures > 99 ? 99 : failures;
}

TEST(ReliabilityAppend, ConcurrentAppendsAllLandAndNoneOverwritesAnother) {
  const dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 12}};
  for (int i = 1; i <= kInitialRecords; ++i) def.records.push_back({{"alt" + std::to_string(i)}});
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", def);

  std::vector<pid_t> children;
  for (int appender = 1; appender <= kAppenders; ++appender) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(AppendRecords(dir.Path(), appender));
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "appender failures: " << status;
  }

  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(path);
  const std::size_t expected = kInitialRecords + kAppenders * kAppendsEach;
  EXPECT_EQ(read.headerRecordCount, expected);
  ASSERT_EQ(read.records.size(), expected);
  std::map<std::string, int> seen;
  for (const dbf_test::ReadRecord& record : read.records) ++seen[record.fields.at(0)];
  for (int appender = 1; appender <= kAppenders; ++appender) {
    for (int i = 1; i <= kAppendsEach; ++i) {
      std::string value = std::to_string(appender) + "-" + std::to_string(i);
      value.resize(12, ' ');
      EXPECT_EQ(seen[value], 1) << "\"" << value << "\"";
    }
  }
}

}  // namespace
