// run_fixture.h - what the tests of the rewrite run share: a path table (dbf_test::PathTable)
// written as vellamor.dbf, the check by an independent reader that a run changed only the bytes
// of `datei` it should, a second process that holds a record lock, and log files on a disk that
// fills (power_cut_log.h).
#ifndef VELLAMOR_APP_RUN_TESTS_RUN_FIXTURE_H
#define VELLAMOR_APP_RUN_TESTS_RUN_FIXTURE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf_test_support.h"

// vellamor.dbf written into a fresh directory, remembered as the independent reader saw it.
class RunTableFile {
 public:
  explicit RunTableFile(const dbf_test::TableDef& table);
  const std::string& Directory() const { return dir_.Path(); }
  const std::string& Path() const { return path_; }
  const dbf_test::ReadTable& Before() const { return before_; }
  const std::string& BytesBefore() const { return bytesBefore_; }

 private:
  dbf_test::TempDir dir_;
  std::string path_;
  std::string bytesBefore_;
  dbf_test::ReadTable before_;
};

// Stores `path` into `datei` of record `recno` (from 1) of a PathTable file, as another program
// sharing the file would, with one positioned write.
void WritePathAsAnotherProgram(const RunTableFile& file, std::uint32_t recno,
                               const std::string& path);

// Reads the file with the independent reader and expects every byte as before, except:
// - the field `datei` (any case) of the records whose expected path is given: it holds that
//   path, blank-padded, in OEM 850;
// - the fields named in `otherChanges`, which hold their new value in the same way;
// - records appended after the old ones, each field holding its value, left-aligned.
struct FieldChange {
  std::uint32_t record;  // from 1
  std::string field;
  std::string value;  // UTF-8
};
struct AppendedRecord {
  std::vector<std::string> values;  // UTF-8, one per field
};
void ExpectOnlyPathsChanged(const RunTableFile& file,
                            const std::vector<std::optional<std::string>>& expectedPaths,
                            const std::vector<FieldChange>& otherChanges = {},
                            const std::vector<AppendedRecord>& appended = {});

// True while any open file of the table, in this process or another, holds the lock of record
// `recno` (dbf_test::ClipperRecordLock).
bool RecordLockHeld(const std::string& path, std::uint32_t recno);

// Points the variable that names where runs put their logs (XDG_STATE_HOME on Linux,
// LOCALAPPDATA on Windows) at `directory`, until the variable is restored; returns its old value.
std::optional<std::string> SetLogHome(const std::string& directory);
void RestoreLogHome(const std::optional<std::string>& before);
// "NAME=directory" for that variable, for the environment of a program started by a test.
std::string LogHomeAssignment(const std::string& directory);

// Points the log's home at a fresh directory while it lives.
class StateHome {
 public:
  StateHome();
  ~StateHome();
  StateHome(const StateHome&) = delete;
  StateHome& operator=(const StateHome&) = delete;
  std::string LogDirectory() const { return dir_.File("vellamor"); }
  std::vector<std::string> Logs() const;  // the files in LogDirectory(), by name

 private:
  dbf_test::TempDir dir_;
  std::optional<std::string> before_;
};

// A second process that holds the lock of one record, as another program sharing the file does,
// until Release or destruction.
class RecordLockHolder {
 public:
  RecordLockHolder(const std::string& path, std::uint32_t recno);
  ~RecordLockHolder();
  RecordLockHolder(const RecordLockHolder&) = delete;
  RecordLockHolder& operator=(const RecordLockHolder&) = delete;
  void Release();

 private:
#ifdef _WIN32
  std::unique_ptr<dbf_test::ForeignRangeLock> lock_;  // Windows keeps two opens' locks apart
#else
  int child_ = -1;
  int releaseFd_ = -1;
#endif
};

// A log's bytes with each run's mark (the first field of every line after the header) replaced
// by "L1", "L2" ... in the order the runs first appear, so that a test can write the lines it
// expects; a mark that is none stays as it is.
std::string WithRunsNumbered(const std::string& log);
// The header of a new log.
inline const std::string kLogHeader = "\xEF\xBB\xBFLauf;Art;Tabelle;Satz;Alt;Neu\r\n";

// The forecast's refusal, without its closing full stop, for a new path that the field refuses
// in every record of a table of `records` records, for `reason`.
std::string RefusedForAll(std::uint32_t records, const std::string& reason);

#endif
