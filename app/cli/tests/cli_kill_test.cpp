// A run killed at any moment, from its first milliseconds on, has changed only records that its
// log names: the undo of that log ends with 0 and puts every record's bytes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "program_process.h"
#include "run_fixture.h"

namespace {

constexpr std::uint32_t kRecords = 50000;

dbf_test::TableDef EveryRecordChanging() {
  std::vector<std::string> paths;
  for (std::uint32_t recno = 1; recno <= kRecords; ++recno) {
    paths.push_back(R"(C:\Alt\Akte )" + std::to_string(recno) + ".pdf");
  }
  dbf_test::TableDef def = dbf_test::PathTable(paths);
  def.fields[2].width = 6;  // NR holds the record's number
  return def;
}

// The file's bytes but those of the header's date of the last update, which a writer sets.
std::string WithoutUpdateDate(std::string bytes) {
  if (bytes.size() >= 4) bytes.replace(1, 3, 3, '\0');
  return bytes;
}

TEST(CliKillTest, ARunKilledAtAnyMomentIsUndoneByteForByte) {
  const StateHome home;
  const RunTableFile pristine(EveryRecordChanging());
  const std::vector<std::string> runArguments = {"--alt", R"(C:\Alt)", "--neu", R"(D:\Neu)"};
  // How long a whole run takes here, so that the kills fall within one.
  const dbf_test::TempDir timed;
  std::filesystem::copy_file(pristine.Path(), timed.File("vellamor.dbf"));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> timedArguments = {"--verzeichnis", timed.Path(), "--protokoll",
                                             timed.File("lauf.csv")};
  timedArguments.insert(timedArguments.end(), runArguments.begin(), runArguments.end());
  ASSERT_EQ(RunProgram(timedArguments).exitCode, 0);
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 random{std::random_device{}()};
  // Half of the kills in the first 20 milliseconds (the log being created, the first stretch
  // planned and written), the others anywhere in the run.
  std::uniform_int_distribution<long> early(0, 20'000);
  std::uniform_int_distribution<long> late(0, runTime.count());
  int killedWhileWriting = 0;
  for (int trial = 0; trial < 20; ++trial) {
    const std::chrono::microseconds delay(trial % 2 == 0 ? early(random) : late(random));
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    const dbf_test::TempDir dir;
    const std::string table = dir.File("vellamor.dbf");
    std::filesystem::copy_file(pristine.Path(), table);
    const std::string log = dir.File("lauf.csv");
    std::vector<std::string> arguments = {"--verzeichnis", dir.Path(), "--protokoll", log};
    arguments.insert(arguments.end(), runArguments.begin(), runArguments.end());
    const ProgramResult run = RunProgramKilledAfter(arguments, delay);
    const std::string written = dbf_test::ReadFileBytes(table);
    killedWhileWriting += run.exitCode == -1 && written != pristine.BytesBefore();
    // Killed before the log had its header: the run had not begun to write the table.
    constexpr std::uintmax_t kHeaderSize =
        sizeof "\xEF\xBB\xBFLauf;Art;Tabelle;Satz;Alt;Neu\r\n" - 1;
    if (!std::filesystem::exists(log) || std::filesystem::file_size(log) < kHeaderSize) {
      EXPECT_EQ(dbf_test::ReadFileBytes(table), pristine.BytesBefore()) << "changed, no log";
      continue;
    }
    const ProgramResult undo = RunProgram({"--rueckgaengig", log});
    EXPECT_EQ(undo.exitCode, 0) << "run ended with " << run.exitCode << "\n" << undo.err;
    EXPECT_TRUE(WithoutUpdateDate(dbf_test::ReadFileBytes(table)) ==
                WithoutUpdateDate(pristine.BytesBefore()))
        << "a record differs after the undo";
  }
  // The kills must have caught runs in the middle of their writes, or nothing was shown.
  EXPECT_GE(killedWhileWriting, 3) << "a whole run took " << runTime.count() << " us";
}

}  // namespace
