// run_table_session.h - what the tests of the run over fixture tables share: the program's
// connection, table and source on a fixture file, a run through them with a listener that
// records what it is told, and the log's lines as a test expects them.
#ifndef VELLAMOR_APP_RUN_TESTS_RUN_TABLE_SESSION_H
#define VELLAMOR_APP_RUN_TESTS_RUN_TABLE_SESSION_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ace_testing.h"
#include "dbf_test_support.h"
#include "exceptions.h"
#include "path_run.h"
#include "run_fixture.h"
#include "table_opener.h"

using Paths = std::vector<std::optional<std::string>>;

struct Outcome {
  bool finished = false;
  std::string error;  // empty when nothing was raised
  RunSummary summary;
  std::vector<PathChange> saved;  // as the listener was told
};

// Calls `between` after each record (numbered from 1 in the order visited).
class RecordingListener : public RunListener {
 public:
  explicit RecordingListener(Outcome& outcome, std::function<void(int)> between = {})
      : outcome_(outcome), between_(std::move(between)) {}
  void Saved(const SavedChange& change) override { outcome_.saved.push_back(change.Decoded()); }
  void BetweenRecords(std::uint32_t /*recno*/) override {
    if (between_) between_(++records_);
  }

 private:
  Outcome& outcome_;
  std::function<void(int)> between_;
  int records_ = 0;
};

// The program's connection, table and source, opened on a fixture file.
class OpenTable {
 public:
  explicit OpenTable(const RunTableFile& file, bool open = true) {
    components_.connection->SetConnectPath(file.Directory());
    components_.connection->Connect();
    if (open) components_.table->Open();
  }
  TAdsTable& Table() { return *components_.table; }
  const StateHome& Home() const { return home_; }

  Outcome Run(const std::string& oldText, const std::string& newText,
              std::function<void(int)> between = {}, const RunOptions& options = {}) {
    Outcome outcome;
    RecordingListener listener(outcome, std::move(between));
    try {
      outcome.summary = RunPathRewrite(Table(), RunTexts{oldText, newText}, options, listener);
      outcome.finished = true;
    } catch (const Exception& e) {
      outcome.error = e.Message();
    }
    return outcome;
  }

 private:
  StateHome home_;
  TableOpener components_;
};

// Tests that make the system refuse a write or a flush.
class RunFaultTest : public testing::Test {
 protected:
  void TearDown() override { AceTestingClearFaults(); }
};

// A line of the log, its run's mark as WithRunsNumbered gives it.
inline std::string LogLine(const RunTableFile& file, std::uint32_t recno,
                           const std::string& oldPath, const std::string& newPath,
                           const std::string& mark = "L1", const std::string& kind = "geplant") {
  return mark + ";" + kind + ";" +
         dbf_test::Utf8Path(std::filesystem::absolute(dbf_test::FsPath(file.Path()))) + ";" +
         std::to_string(recno) + ";" + oldPath + ";" + newPath + "\r\n";
}

// The log's bytes, its runs numbered.
inline std::string LogOf(const std::string& log) {
  return WithRunsNumbered(dbf_test::ReadFileBytes(log));
}

#endif
