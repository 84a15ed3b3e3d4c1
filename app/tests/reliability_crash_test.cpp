// A run killed at random moments: the tool (a child process) rewrites 100,000 records and is
// killed with SIGKILL once a randomly chosen record has reached the file, after a random short
// delay, so that the kill lands anywhere in the lock, read, write and unlock of the records
// around it. Afterwards the independent reader finds a valid table in which every record holds
// its old or its new path, the rewritten ones first; a new run completes the rest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "reliability_support.h"

namespace reliability {
namespace {

constexpr std::uint32_t kRecords = 100000;
constexpr int kTrials = 20;
constexpr std::uint32_t kSeed = 20261218;

// The bytes of record `recno`'s path as the file holds them.
class PathFieldWatch {
 public:
  PathFieldWatch(const PathTableFile& file, std::uint32_t recno)
      : fd_(open(file.Path().c_str(), O_RDONLY | O_CLOEXEC)) {
    offset_ = LayoutOf(file.BytesBefore()).RecordOffset(recno) + 1 + 8;
    expected_ = dbf_test::EncodeOem850(NewPath(recno));
    expected_.resize(kPathWidth, ' ');
  }
  ~PathFieldWatch() { close(fd_); }

  bool Rewritten() const {
    std::string field(kPathWidth, '\0');
    return pread(fd_, field.data(), field.size(), offset_) == kPathWidth && field == expected_;
  }

 private:
  int fd_;
  off_t offset_ = 0;
  std::string expected_;
};

void SpinFor(std::chrono::microseconds delay) {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
  }
}

void RunToTheEnd(const PathTableFile& file) {
  ChildProcess run({"rewrite", file.Directory()});
  EXPECT_EQ(run.ReadLine(), "running");
  EXPECT_EQ(run.ReadLine(), "done");
  EXPECT_EQ(run.Wait(), 0);
}

TEST(ReliabilityCrash, KilledRunsLeaveOldOrNewPathsAndANewRunCompletesThem) {
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<std::uint32_t> pickRecord(1, kRecords);
  std::uniform_int_distribution<int> pickDelay(0, 300);
  int killedMidRun = 0;
  for (int trial = 1; trial <= kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const PathTableFile file(kRecords);
    const std::uint32_t watched = pickRecord(random);
    const auto delay = std::chrono::microseconds(pickDelay(random));
    {
      const PathFieldWatch watch(file, watched);
      ChildProcess run({"rewrite", file.Directory()});
      ASSERT_EQ(run.ReadLine(), "running");
      // Bounded: the run rewrites `watched` or ends.
      while (!watch.Rewritten() && !run.HasEnded()) {
      }
      SpinFor(delay);
      const bool ended = run.HasEnded();
      run.Kill();
      const PathCheck killed = CheckPaths(file);
      ASSERT_TRUE(killed.valid);
      if (ended) {
        EXPECT_EQ(killed.rewritten, kRecords) << "the run ended before the kill";
      } else {
        EXPECT_GE(killed.rewritten, watched);
        if (killed.rewritten < kRecords) ++killedMidRun;
      }
    }
    RunToTheEnd(file);
    EXPECT_EQ(CheckPaths(file).rewritten, kRecords);
  }
  RecordProperty("killed_mid_run", killedMidRun);
  std::printf("%d of %d runs were killed before their end\n", killedMidRun, kTrials);
}

}  // namespace
}  // namespace reliability
