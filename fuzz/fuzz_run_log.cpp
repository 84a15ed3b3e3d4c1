// fuzz_run_log.cpp - libFuzzer target: the input is the whole file of a run's log, read as the
// undo reads it (run_log_reader.h), from its start and from its end, and checked as a run
// checks a file before it appends to it. The file is in memory (memory_file_system.h): no
// execution touches the disk.
//
// Failures of the reader are ERunLogError; anything else escaping is a finding. Besides the
// sanitizers' findings the target stops on a broken promise:
//  - a log reads the same (its changes, index lines and skipped lines), or is refused with the
//    same text, whatever the size of the blocks;
//  - read from its end, a log gives its changes in exactly the reverse order;
//  - every change has an absolute table path, a record number from 1, and a line after the
//    previous change's;
//  - the append check passes exactly the logs of this version that read without a skipped or
//    torn line;
//  - the changes written again as the run writes them (run_log_format.h) read back the same,
//    on the same lines, when the log is of this version and skipped nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "run_log_format.h"
#include "run_log_reader.h"

namespace {

[[noreturn]] void Broken(const char* promise, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz_run_log: broken promise: %s %s\n", promise, detail.c_str());
  std::abort();
}

// The logs' folder in memory, and the two files each input is written to.
constexpr const char* kLog = "/protokolle/lauf.csv";
constexpr const char* kRewritten = "/protokolle/wieder.csv";

ace::MemoryFileSystem& Logs() {
  static ace::MemoryFileSystem logs = [] {
    ace::MemoryFileSystem made;
    made.AddDirectory("/protokolle");
    return made;
  }();
  return logs;
}

struct Reading {
  std::vector<LoggedChange> changes;
  std::vector<std::string> others;  // index lines and skipped lines, described
  RunLogExtent extent;
  std::optional<std::string> refusal;
};

bool Same(const LoggedChange& a, const LoggedChange& b) {
  return a.run == b.run && a.corrects == b.corrects && a.table == b.table && a.recno == b.recno &&
         a.oldPath == b.oldPath && a.newPath == b.newPath && a.line == b.line;
}

bool Same(const std::vector<LoggedChange>& a, const std::vector<LoggedChange>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

Reading Read(const std::string& path, std::size_t blockBytes) {
  Reading reading;
  try {
    RunLogReader reader(path, blockBytes, Logs());
    RunLogHandlers handlers;
    handlers.change = [&reading](const LoggedChange& change) { reading.changes.push_back(change); };
    handlers.index = [&reading](const LoggedIndex& index) {
      reading.others.push_back(index.run + "|" + index.table + "|" + index.indexFile + "|" +
                               std::to_string(index.germanOrder) + "|" +
                               std::to_string(index.line));
    };
    handlers.skipped = [&reading](std::uint64_t line, const std::string& fault) {
      reading.others.push_back(std::to_string(line) + ": " + fault);
    };
    reading.extent = reader.ReadForward(handlers);
    if (reading.extent.changes != reading.changes.size()) Broken("the count is the lines read");
    std::vector<LoggedChange> backward;
    reader.ReadBackward([&backward](const LoggedChange& change) { backward.push_back(change); });
    if (!Same(std::vector<LoggedChange>(backward.rbegin(), backward.rend()), reading.changes)) {
      Broken("read from the end, the same changes in reverse");
    }
  } catch (const ERunLogError& refusal) {
    reading.refusal = refusal.Message();
  }
  return reading;
}

// The changes as the run writes them: header, then a line each (paths escaped as the run
// escapes the text it decoded).
std::string Written(const std::vector<LoggedChange>& changes) {
  std::string text(run_log_format::kHeader);
  for (const LoggedChange& change : changes) {
    const auto field = [&text](const std::string& value) {
      std::string escaped;
      run_log_format::AppendEscaped(escaped, value);
      run_log_format::AppendField(text, escaped);
    };
    field(change.run);
    text += run_log_format::kSeparator;
    text += run_log_format::KindWord(change.corrects ? run_log_format::LineKind::kCorrected
                                                     : run_log_format::LineKind::kPlanned);
    text += run_log_format::kSeparator;
    field(change.table);
    text += run_log_format::kSeparator;
    text += std::to_string(change.recno);
    text += run_log_format::kSeparator;
    field(change.oldPath);
    text += run_log_format::kSeparator;
    field(change.newPath);
    text += run_log_format::kLineEnd;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Logs().Put(kLog, std::string(reinterpret_cast<const char*>(data), size));

  // Blocks from one byte on, so that lines, fields, quotes and CR LF are cut everywhere.
  const Reading small = Read(kLog, 1 + size % 97);
  const Reading large = Read(kLog, RunLogReader::kBlockBytes);
  if (small.refusal != large.refusal) {
    Broken("the same refusal whatever the blocks",
           small.refusal.value_or("(none)") + " / " + large.refusal.value_or("(none)"));
  }
  if (!Same(small.changes, large.changes) || small.others != large.others ||
      small.extent.tornLine != large.extent.tornLine) {
    Broken("the same lines whatever the blocks");
  }

  bool appendable = true;
  try {
    std::unique_ptr<ace::File> opened;
    if (!Logs().OpenToRead(kLog, &opened).ok()) Broken("the file in memory opens");
    CheckLogToAppendTo(kLog, *opened);
  } catch (const ERunLogError&) {
    appendable = false;
  }
  const bool whole = !large.refusal && large.extent.version == RunLogVersion::kMarked &&
                     large.extent.tornLine == 0 && large.extent.skipped == 0;
  if (appendable != whole) Broken("the append check passes whole logs of this version only");
  if (large.refusal) return 0;

  std::uint64_t previousLine = 1;
  for (const LoggedChange& change : large.changes) {
    if (!change.table.starts_with('/') || change.recno == 0 || change.line <= previousLine) {
      Broken("a change names an absolute table, a record from 1, a later line");
    }
    previousLine = change.line;
  }
  if (!whole) return 0;
  // Lines of the same run, index lines left out, follow each other in the rewritten log.
  if (!large.others.empty()) return 0;
  Logs().Put(kRewritten, Written(large.changes));
  const Reading rewritten = Read(kRewritten, RunLogReader::kBlockBytes);
  if (rewritten.refusal || rewritten.extent.tornLine != 0 || rewritten.extent.skipped != 0 ||
      !Same(rewritten.changes, large.changes)) {
    Broken("written again as the run writes, the same changes on the same lines",
           rewritten.refusal.value_or(""));
  }
  return 0;
}
