// kept_indexes.h - the Clipper indexes beside a table through a run or an undo: the table's
// indexes (TAdsTable::Indexes) checked with the user's choices before the first write, a run
// that would leave one of the table's behind refused before anything is written, the writes in
// a batch of the indexes (the engine keeps every written record's keys, under the index lock,
// held some milliseconds at most), the lock let go where the run pauses, the indexes flushed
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

// The order a run kept an index in, as its log names it (the file name without the directory).
struct LoggedOrder {
  std::string indexFile;
  TIndexOrder order = TIndexOrder::Unknown;
};

class KeptIndexes {
 public:
  // Checks the indexes beside the open table with the user's choices and the orders a log names
  // (KeepLoggedOrders); raises when that fails (another program holds an index's lock past the
  // wait, a read fails, a choice names no index). Nothing is written.
  KeptIndexes(TAdsTable& table, const TIndexChoices& choices,
              const std::vector<LoggedOrder>& logged = {});

  // An undo's: each index that `logged` names is kept in the order named last for it (the one
  // its run kept it in), unless the user's choices name an order for it; an index the table no
  // longer has is passed over. Checks again when that changes an order.
  void KeepLoggedOrders(const std::vector<LoggedOrder>& logged);

  // In the plan, for a record to be written (its bytes before and after, as the table gives
  // them).
  void CheckNewRecord(std::uint32_t recno, std::string_view oldRecord, std::string_view newRecord);
  bool NewKeysNeedCheck() const { return indexes_.NewKeysNeedCheck(); }
  // Before the first write: an index of the table that is not kept and whose key names the path
  // field (or a field of the user's pending edit, or any field for a pending new row) raises
  // EIndexesNotKept, unless the user chose to leave it.
  void RefuseLeavingBehind() const;

  // The writes from now on are a batch of the indexes.
  void BeginWrites();
  // Lets go of the indexes' lock, their pages written, where the walk pauses (the batch goes on).
  void Pause();
  // The indexes on stable storage; ends the batch.
  void Flush();

  IndexReport Report() const;

 private:
  // Notes `logged` in logged_; whether an order changed.
  bool Note(const std::vector<LoggedOrder>& logged);
  // The logged orders, then the user's choices, which win.
  TIndexChoices Choices() const;

  TAdsTable& table_;
  std::string tableFile_;
  std::string pathField_;
  TAdsIndexes& indexes_;
  TIndexChoices userChoices_;
  std::vector<LoggedOrder> logged_;  // one a name, of indexes beside the table
};

#endif
