/*
 * These helpers build a table file in a temporary directory, alter it or lock it from outside the
 * code under test, and compare the result with what was there before. RunTableFile takes its
 * snapshot on construction; ExpectOnlyPathsChanged later rereads the same path and derives each
 * expected field from that snapshot. The log helpers share one process-wide environment variable,
 * so a changed value has to be put back by whoever changed it. Record locks are probed and held
 * through opens of their own, with separate implementations for Windows and POSIX.
 */
#include "run_fixture.h"

#include <gtest/gtest.h>
#include <strings.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// The members initialise in declaration order: dir_ must exist before the table is written into
// it, and path_ must be set before the two reads that form the snapshot.
RunTableFile::RunTableFile(const dbf_test::TableDef& table)
    : path_(dbf_test::WriteDbf(dir_, "vellamor.dbf", table)),
      bytesBefore_(dbf_test::ReadFileBytes(path_)),
      before_(dbf_test::ReadWithIndependentReader(path_)) {}

// Computes the byte position itself, taking the path to be the second field. With widths 8, 40, 8,
// 8 a record has 65 bytes including its deletion flag and the header 32 + 4 * 32 + 1 = 161, so
// record 7 has its path at 161 + 6 * 65 + 1 + 8 = 560.
void WritePathAsAnotherProgram(const RunTableFile& file, std::uint32_t recno,
                               const std::string& path) {
  const std::vector<unsigned>& widths = file.Before().fieldWidths;
  std::size_t recordLength = 1;
  for (unsigned width : widths) recordLength += width;
  const std::streamoff headerLength = 32 + 32 * static_cast<std::streamoff>(widths.size()) + 1;
  const std::streamoff at =
      headerLength + static_cast<std::streamoff>((recno - 1) * recordLength) + 1 + widths[0];
  const std::string oemField = dbf_test::PaddedOem850(path, widths[1]);
  std::fstream table(dbf_test::FsPath(file.Path()),
                     std::ios::in | std::ios::out | std::ios::binary);
  table.seekp(at);
  table.write(oemField.data(), static_cast<std::streamsize>(oemField.size()));
  // Closing flushes the buffer, so the state is read only afterwards; a failed open, seek or write
  // also leaves the stream failed and is caught by the same check.
  table.close();
  const bool written = !table.fail();
  if (!written) throw std::runtime_error("cannot write record " + std::to_string(recno));
}

void ExpectOnlyPathsChanged(const RunTableFile& file,
                            const std::vector<std::optional<std::string>>& expectedPaths,
                            const std::vector<FieldChange>& otherChanges,
                            const std::vector<AppendedRecord>& appended) {
  const dbf_test::ReadTable& before = file.Before();
  const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(file.Path());
  ASSERT_EQ(after.fieldNames, before.fieldNames);
  // Must stop the function on a mismatch, because the loops below index after.records by the old
  // count plus the appended one.
  ASSERT_EQ(after.records.size(), before.records.size() + appended.size());
  EXPECT_EQ(after.headerRecordCount, after.records.size());
  // One past the last field means that no field is called datei; then no path expectation applies.
  std::size_t pathIndex = before.fieldNames.size();
  for (std::size_t f = 0; f < before.fieldNames.size(); ++f) {
    if (strcasecmp(before.fieldNames[f].c_str(), "datei") == 0) pathIndex = f;
  }
  for (std::size_t r = 0; r < before.records.size(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    EXPECT_EQ(after.records[r].flag, before.records[r].flag);
    for (std::size_t f = 0; f < before.fieldNames.size(); ++f) {
      std::string expected = before.records[r].fields[f];
      // A list shorter than the table, or an empty entry in it, means that the record keeps its
      // old path.
      if (f == pathIndex && r < expectedPaths.size() && expectedPaths[r]) {
        expected = dbf_test::PaddedOem850(*expectedPaths[r], before.fieldWidths[f]);
      }
      // Applied after the path, so a change naming the same field wins, and the last of several
      // does. Unlike datei, the name must match in case.
      for (const FieldChange& change : otherChanges) {
        if (change.record == r + 1 && change.field == before.fieldNames[f]) {
          expected = dbf_test::PaddedOem850(change.value, before.fieldWidths[f]);
        }
      }
      EXPECT_EQ(after.records[r].fields[f], expected) << "field " << before.fieldNames[f];
    }
  }
  for (std::size_t a = 0; a < appended.size(); ++a) {
    SCOPED_TRACE("appended record " + std::to_string(a + 1));
    const dbf_test::ReadRecord& record = after.records[before.records.size() + a];
    EXPECT_FALSE(record.Deleted());
    for (std::size_t f = 0; f < before.fieldNames.size(); ++f) {
      EXPECT_EQ(record.fields[f],
                dbf_test::PaddedOem850(appended[a].values[f], before.fieldWidths[f]))
          << "field " << before.fieldNames[f];
    }
  }
}

#ifdef _WIN32
constexpr const char* kLogHome = "LOCALAPPDATA";
#else
constexpr const char* kLogHome = "XDG_STATE_HOME";
#endif

std::optional<std::string> SetLogHome(const std::string& directory) {
  const char* before = std::getenv(kLogHome);
  // Copied before the variable is set, since setting it may invalidate the pointer from getenv.
  std::optional<std::string> old = before ? std::optional<std::string>(before) : std::nullopt;
#ifdef _WIN32
  _putenv_s(kLogHome, directory.c_str());
#else
  setenv(kLogHome, directory.c_str(), 1);
#endif
  return old;
}

void RestoreLogHome(const std::optional<std::string>& before) {
#ifdef _WIN32
  _putenv_s(kLogHome, before ? before->c_str() : "");
#else
  if (before) {
    setenv(kLogHome, before->c_str(), 1);
  } else {
    unsetenv(kLogHome);
  }
#endif
}

std::string LogHomeAssignment(const std::string& directory) {
  return std::string(kLogHome) + "=" + directory;
}

StateHome::StateHome() : before_(SetLogHome(dir_.Path())) {}

// The destructor body runs before the members are destroyed, so the variable no longer names dir_
// when that goes.
StateHome::~StateHome() { RestoreLogHome(before_); }

std::vector<std::string> StateHome::Logs() const {
  std::vector<std::string> logs;
  // A run that wrote no log may leave no directory, and iterating over a missing one would throw.
  if (!std::filesystem::is_directory(LogDirectory())) return logs;
  for (const auto& entry : std::filesystem::directory_iterator(LogDirectory())) {
    logs.push_back(dbf_test::Utf8Path(entry.path()));
  }
  // Directory iteration has no specified order.
  std::sort(logs.begin(), logs.end());
  return logs;
}

#ifdef _WIN32
bool RecordLockHeld(const std::string& path, std::uint32_t recno) {
  return dbf_test::RangeLocked(path, dbf_test::ClipperRecordLock(recno));
}

RecordLockHolder::RecordLockHolder(const std::string& path, std::uint32_t recno)
    : lock_(
          std::make_unique<dbf_test::ForeignRangeLock>(path, dbf_test::ClipperRecordLock(recno))) {
  if (!lock_->held()) {
    throw std::runtime_error("the second open could not lock record " + std::to_string(recno));
  }
}

RecordLockHolder::~RecordLockHolder() { Release(); }

void RecordLockHolder::Release() { lock_.reset(); }
#else
bool RecordLockHeld(const std::string& path, std::uint32_t recno) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  // A write request conflicts with shared and exclusive locks alike. The query takes no lock; it
  // sets l_type to F_UNLCK when nothing stands in the way.
  struct flock probe = dbf_test::LockRequest(F_WRLCK, dbf_test::ClipperRecordLock(recno));
  const int rc = fcntl(fd, F_OFD_GETLK, &probe);
  close(fd);
  if (rc != 0) throw std::runtime_error("F_OFD_GETLK failed on " + path);
  return probe.l_type != F_UNLCK;
}

// The child takes the lock itself because fork does not pass on record locks. It reports the
// result as one byte through `ready`, then blocks on `release` until the parent closes its end.
RecordLockHolder::RecordLockHolder(const std::string& path, std::uint32_t recno) {
  int ready[2];
  int release[2];
  if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    // Only async-signal-safe calls here: the parent may have threads.
    close(ready[0]);
    // While the child kept its own copy of this write end, its read below would never see end of
    // file.
    close(release[1]);
    const int fd = open(path.c_str(), O_RDWR);
    struct flock range = dbf_test::LockRequest(F_WRLCK, dbf_test::ClipperRecordLock(recno));
    const char locked = (fd >= 0 && fcntl(fd, F_SETLK, &range) == 0) ? '1' : '0';
    if (write(ready[1], &locked, 1) != 1) _exit(2);
    char ignored;
    while (read(release[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  // With the parent's copy closed, a child that dies before reporting gives end of file here
  // instead of a read that blocks forever.
  close(ready[1]);
  close(release[0]);
  releaseFd_ = release[1];
  char locked = '0';
  const ssize_t got = read(ready[0], &locked, 1);
  close(ready[0]);
  if (got != 1 || locked != '1') {
    // The destructor does not run when the constructor throws, so the child is ended and reaped
    // here.
    Release();
    throw std::runtime_error("the second process could not lock record " + std::to_string(recno));
  }
}

RecordLockHolder::~RecordLockHolder() { Release(); }

void RecordLockHolder::Release() {
  if (child_ < 0) return;
  // Closing comes before waiting, as the end of file is what lets the child exit. Once waitpid has
  // reaped it, the lock is gone too. Setting child_ to -1 turns a later call into a no-op.
  close(releaseFd_);
  int status = 0;
  waitpid(child_, &status, 0);
  child_ = -1;
}

#endif

std::string WithRunsNumbered(const std::string& log) {
  std::vector<std::string> marks;
  std::string numbered;
  std::size_t at = 0;
  for (bool header = true; at < log.size(); header = false) {
    std::size_t end = log.find('\n', at);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string line = log.substr(at, end - at);
    at = end;
    const std::size_t separator = line.find(';');
    const std::string mark = line.substr(0, separator);
    // Only a first field of exactly 24 characters counts as a mark; a line without a semicolon
    // gives npos and is copied unchanged.
    if (header || separator != 24) {
      numbered += line;
      continue;
    }
    auto known = std::find(marks.begin(), marks.end(), mark);
    if (known == marks.end()) known = marks.insert(marks.end(), mark);
    // Marks A, B, A become L1, L2, L1; the rest of the line, from the semicolon through its line
    // ending, is kept.
    numbered += "L" + std::to_string(known - marks.begin() + 1) + line.substr(separator);
  }
  return numbered;
}

// The wording is plural and lists each record, so it suits neither a single record nor more than
// the ten that a refusal names. `reason` comes without a full stop, as each line adds one.
std::string RefusedForAll(std::uint32_t records, const std::string& reason) {
  std::string text = "vellamor: Nichts wurde geändert: " + std::to_string(records) +
                     " Datensätze bekämen einen Pfad, den das Feld 'datei' nicht speichern "
                     "kann:";
  for (std::uint32_t recno = 1; recno <= records; ++recno) {
    text += "\nDatensatz " + std::to_string(recno) + ": " + reason + ".";
  }
  return text;
}
