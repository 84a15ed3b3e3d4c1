// ntx_test_util.h - what the NTX index tests share: a path table with its indexes open through
// the C API, and the run's per-record path (lock, read, write) as the run drives it, the keys
// kept by the engine at each write.
#ifndef VELLAMOR_ENGINE_TESTS_NTX_TEST_UTIL_H
#define VELLAMOR_ENGINE_TESTS_NTX_TEST_UTIL_H

#include <string>
#include <vector>

#include "ace.h"
#include "dbf_test_support.h"
#include "engine_test_util.h"

// The fields of the tests' path table: NAME C(8), DATEI C(40), NR N(8), DATUM D.
constexpr UNSIGNED16 kPathField = 2;
dbf_test::TableDef IndexedPathTable(const std::vector<std::string>& paths);

// count paths, in turn from four neighbourhoods: "C:\Daten\Büro\Akte n.pdf",
// "C:\Daten\Ärzte\Befund n.pdf", lower-case "c:\daten\übrig\rest n.txt", and
// "Z:\Ämter\Brief n" or "Z:\Bau\Plan n", which stand in another order in byte order than
// in the German one whatever else moves.
std::vector<std::string> MixedPaths(int count);

struct IndexState {
  UNSIGNED16 state = 0;
  UNSIGNED16 collation = 0;
  std::string reason;  // UTF-8
};

// A table open with its indexes; both closed on destruction.
class OpenIndexes {
 public:
  explicit OpenIndexes(const std::string& tablePath);
  ~OpenIndexes();
  OpenIndexes(const OpenIndexes&) = delete;
  OpenIndexes& operator=(const OpenIndexes&) = delete;

  UNSIGNED32 code() const { return code_; }
  ADSHANDLE table() const { return table_.handle(); }
  ADSHANDLE indexes() const { return indexes_; }
  IndexState State(UNSIGNED32 index) const;

  // The run: first the plan (AdsCheckNewIndexKeys for every record that changes), then in a
  // batch of the indexes, from every record whose path holds `from`, the first occurrence
  // replaced by `to`, each under its record lock; the indexes flushed at the end. The changed
  // records' numbers; the first failing code in *failed (AE_SUCCESS when none).
  std::vector<UNSIGNED32> Rewrite(const std::string& fromUtf8, const std::string& toUtf8,
                                  UNSIGNED32* failed);

 private:
  OpenTable table_;
  ADSHANDLE indexes_ = 0;
  UNSIGNED32 code_ = AE_SUCCESS;
};

// Replaces record recno's path by newPathUtf8 under its lock, through a handle without indexes:
// the keys stay as they were.
void WritePathBehindIndexes(const std::string& tablePath, UNSIGNED32 recno,
                            const std::string& newPathUtf8);

#endif
