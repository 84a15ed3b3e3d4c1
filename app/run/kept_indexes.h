// kept_indexes.h - the Clipper indexes beside a table through a run or an undo (TAdsIndexes):
// opened and checked before the first write; every record write inside a batch that holds
// their exclusive lock (taken under the record's lock, right before the write), the record's
// keys replaced right after the write; the batch's pages written at its end, or once it went
// past kBatchRecords records, so that other programs wait for the lock only briefly; flushed
// with the table at the end.
#ifndef VELLAMOR_APP_RUN_KEPT_INDEXES_H
#define VELLAMOR_APP_RUN_KEPT_INDEXES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ads_indexes.h"

class TAdsTable;

// What a run, its forecast or an undo reports of the indexes beside one table.
struct IndexReport {
  std::string tableFile;  // absolute, UTF-8: its directory is the one the repair command takes
  std::string pathField;  // the path field's name as the table has it
  std::vector<TIndexInfo> indexes;
};

// True when an index key expression names the path field as a whole word, in any letter case.
bool KeyNamesPathField(std::string_view keyExpression);

class KeptIndexes {
 public:
  // Opens the indexes beside the open table and checks them; raises when that fails (another
  // program holds an index's lock past the wait, a read fails). Nothing is written.
  explicit KeptIndexes(TAdsTable& table);

  // Whether an index is kept: only then do the calls below do anything.
  bool Keeping() const { return indexes_.AnyKept(); }
  // In the plan, for a record to be written (its new bytes as the table gives them).
  void CheckNewRecord(std::uint32_t recno, std::string_view newRecord);
  bool NewKeysNeedCheck() const { return indexes_.NewKeysNeedCheck(); }

  // Right before a record is written: the batch's lock of the kept indexes (raises
  // AE_LOCK_FAILED when another program keeps one past the wait; no index lock held then).
  void BeginWrite();
  // Right after record recno was written: oldRecord as read under its lock, newRecord as
  // written.
  void Written(std::uint32_t recno, std::string_view oldRecord, std::string_view newRecord);
  // The same for a record appended and written.
  void Appended(std::uint32_t recno, std::string_view newRecord);
  // A record that the batch went past without writing it, so that a batch over records that
  // need nothing ends too.
  void Passed();
  // Writes what the batch changed and releases the lock; nothing when no batch is open.
  void EndBatch();
  // EndBatch, then the indexes on stable storage.
  void Flush();

  IndexReport Report() const;

 private:
  void Counted();

  // A batch holds the lock for some milliseconds; its changed pages, cached between batches,
  // are written once per batch.
  static constexpr std::uint32_t kBatchRecords = 1000;

  std::string tableFile_;
  std::string pathField_;
  TAdsIndexes indexes_;
  bool locked_ = false;
  std::uint32_t batchRecords_ = 0;
};

#endif
