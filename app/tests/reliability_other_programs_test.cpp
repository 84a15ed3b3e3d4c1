// Other programs on the window's table: a second instance of the tool holding a record in edit,
// a Clipper-style program changing other fields all through a run, an exclusive opener, and a
// file that shrinks or is replaced while the window has it open. Nothing may be lost, and each
// conflict must come to the user as a clear error.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "ads_table.h"
#include "reliability_support.h"

namespace reliability {
namespace {

TEST(ReliabilityOtherPrograms, RunStopsAtTheRecordASecondInstanceEditsAndLosesNothing) {
  constexpr std::uint32_t kRecords = 8;
  constexpr std::uint32_t kHeld = 5;
  const PathTableFile file(kRecords);
  ChildProcess second({"edit-record", file.Directory(), std::to_string(kHeld), "777"});
  ASSERT_EQ(second.ReadLine(), "editing");
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());

  const QString shown = OnlyBoxText(window.Start());
  EXPECT_TRUE(shown.startsWith("vellamor: ")) << shown.toStdString();
  EXPECT_EQ(CheckPaths(file).rewritten, kHeld - 1);
  EXPECT_EQ(Table(window.Form()).RecNo(), kHeld);
  EXPECT_EQ(FirstLockedRecord(file), kHeld) << "only the second instance's lock stays";

  second.WriteLine("save");
  ASSERT_EQ(second.ReadLine(), "posted");
  EXPECT_EQ(FirstLine(OnlyBoxText(window.Start())), "fertig");
  EXPECT_EQ(FirstLockedRecord(file), 0u);
  const PathCheck after = CheckPaths(file, false);
  EXPECT_EQ(after.rewritten, kRecords);
  for (std::uint32_t i = 1; i <= kRecords; ++i) {
    EXPECT_EQ(after.nrValues.at(i - 1), i == kHeld ? 777u : i) << "record " << i;
  }
}

// The foreign program checks before each of its writes that its previous change of the record is
// still there, so that a change the run overwrote is counted the moment it is lost.
TEST(ReliabilityOtherPrograms, ForeignChangesOfOtherFieldsDuringARunAreKept) {
  constexpr std::uint32_t kRecords = 3000;
  constexpr int kMaxClicks = 500;
  const PathTableFile file(kRecords);
  ChildProcess foreign({"foreign-writer", file.Path()});
  ASSERT_EQ(foreign.ReadLine(), "started");
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());

  // A record the foreign program holds at that moment stops the run; the next click goes on there.
  int clicks = 0;
  QString shown;
  while (FirstLine(shown) != "fertig" && clicks < kMaxClicks) {
    shown = OnlyBoxText(window.Start());
    ++clicks;
    if (FirstLine(shown) != "fertig") {
      EXPECT_TRUE(shown.startsWith("vellamor: ")) << shown.toStdString();
    }
  }
  EXPECT_EQ(FirstLine(shown), "fertig") << "after " << clicks << " clicks";
  foreign.WriteLine("stop");
  unsigned passes = 0;
  unsigned lost = 0;
  const std::string report = foreign.ReadLine();
  ASSERT_EQ(sscanf(report.c_str(), "passes %u lost %u", &passes, &lost), 2) << report;
  EXPECT_EQ(lost, 0u);

  const PathCheck after = CheckPaths(file, false);
  EXPECT_EQ(after.rewritten, kRecords);
  for (std::uint32_t i = 1; i <= after.nrValues.size(); ++i) {
    ASSERT_EQ(after.nrValues[i - 1], passes) << "record " << i;
  }
  std::printf("foreign program: %u passes over %u records; run needed %d clicks\n", passes,
              kRecords, clicks);
}

TEST(ReliabilityOtherPrograms, CheckSaysATableIsOpenExclusivelyElsewhere) {
  const PathTableFile file(3);
  ChildProcess holder({"hold-exclusive", file.Directory()});
  ASSERT_EQ(holder.ReadLine(), "0");
  Window window;

  const QString shown = OnlyBoxText(window.Check(file.Directory()));
  EXPECT_TRUE(shown.startsWith("vellamor: ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("exklusiv")) << shown.toStdString();
  EXPECT_FALSE(Table(window.Form()).Active());

  holder.WriteLine("release");
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_TRUE(window.Check(file.Directory()).empty());
  EXPECT_TRUE(Table(window.Form()).Active());
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

// What another program does to the file while the window has it open.
struct FileChange {
  const char* name;
  void (*apply)(const PathTableFile& file);
};

// Test names in ctest show the case, not its bytes.
void PrintTo(const FileChange& c, std::ostream* os) { *os << c.name; }

void CutAfterThreeRecords(const PathTableFile& file) {
  const FileLayout layout = LayoutOf(file.BytesBefore());
  ASSERT_EQ(truncate(file.Path().c_str(), layout.RecordOffset(4)), 0);
}

void ReplaceByAnotherTable(const PathTableFile& file) {
  const std::string replacement = file.Path() + ".new";
  dbf_test::WriteFileBytes(replacement, dbf_test::BuildDbf(PathTable(2)));
  ASSERT_EQ(rename(replacement.c_str(), file.Path().c_str()), 0);
}

void EmptyTheFile(const PathTableFile& file) { ASSERT_EQ(truncate(file.Path().c_str(), 0), 0); }

void DeleteTheFile(const PathTableFile& file) { ASSERT_EQ(unlink(file.Path().c_str()), 0); }

// The file's bytes; "" when there is no file.
std::string BytesIfAny(const std::string& path) {
  return access(path.c_str(), F_OK) == 0 ? dbf_test::ReadFileBytes(path) : "";
}

class ReliabilityFileChangeTest : public testing::TestWithParam<FileChange> {};

TEST_P(ReliabilityFileChangeTest, RunStopsWithAClearErrorAndWritesNothingThere) {
  constexpr std::uint32_t kRecords = 8;
  const PathTableFile file(kRecords);
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());
  Table(window.Form()).SetRecNo(5);
  GetParam().apply(file);
  const std::string changed = BytesIfAny(file.Path());

  // A replaced or deleted file may be noticed only at the flush before "fertig": records 5 to 8
  // went into the old, unlinked file, and the error box must say so instead of "fertig".
  const QString shown = OnlyBoxText(window.Start());
  EXPECT_TRUE(shown.startsWith("vellamor: "))
      << "the run did not notice the change and wrote where nobody reads: " << shown.toStdString();
  EXPECT_EQ(BytesIfAny(file.Path()), changed);
  // The grid paints the records it shows from a file that lost them.
  EXPECT_FALSE(window.Form().grab().isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReliabilityFileChangeTest,
    testing::Values(FileChange{"CutAfterThreeRecords", CutAfterThreeRecords},
                    FileChange{"ReplacedByAnotherTable", ReplaceByAnotherTable},
                    FileChange{"Emptied", EmptyTheFile}, FileChange{"Deleted", DeleteTheFile}),
    [](const testing::TestParamInfo<FileChange>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
