// ntx_index_set.h - the NTX indexes beside one open table, and for each whether the engine keeps
// it valid while records change (the contract of the index calls of ace.h, in one place).
//
//  - Open lists the .ntx files beside the table (index_files.h) and opens each for reading and
//    writing. An index is not kept, with the reason, when it cannot be opened for writing, its
//    header fails a check (ntx_format.h), its key expression is one the engine does not evaluate
//    (ntx_key_expression.h) or its length differs from the header's key size, it is unique or
//    descending, or it has a FOR condition. Such an index is never written.
//  - Check (under the index's shared lock) compares each index with the table (ntx_check.h);
//    one that fails is not kept, the reason naming the check and that it must be rebuilt. The
//    order it stands in (ntx_collation.h) is found here: byte order, German, or, where its keys
//    fit both, undetermined.
//  - CheckNewKey, in the plan: an index of undetermined order cannot take a key holding a byte
//    the two orders place differently, and is not kept.
//  - Lock takes the exclusive lock of every kept index (waiting as lock_waiting.h does; nothing
//    held on failure) and reads each header afresh; Replace changes the keys of a record in
//    every kept index, in memory; Write puts the changed pages and the headers (counter + 1) in
//    the files and releases the locks; Flush also puts them on stable storage.
//  - Rebuild builds every index anew that Open did not refuse, under its exclusive lock.
#ifndef VELLAMOR_ENGINE_NTX_INDEX_SET_H
#define VELLAMOR_ENGINE_NTX_INDEX_SET_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine_error.h"
#include "file_system.h"
#include "lock_waiting.h"
#include "ntx_format.h"
#include "ntx_key_expression.h"
#include "ntx_tree.h"
#include "table.h"

namespace ace::ntx {

enum class IndexState { kNotKept, kUnchecked, kKept };

struct Index {
  std::string name;  // the file name, UTF-8
  IndexState state = IndexState::kUnchecked;
  std::string reason;  // why not kept: a German sentence naming the file
  // Open accepted it, only a check against the table failed, if any, and Rebuild can build it
  // (ADS_INDEX_BEHIND while not kept).
  bool rebuildable = false;
  std::unique_ptr<File> file;
  Header header;
  KeyExpression expression;
  bool fits[kCollationCount] = {true, true};  // the orders its keys fit
  bool locked = false;                        // this set holds the exclusive lock
  std::unique_ptr<Tree> tree;                 // the pages cached since the first lock
  bool unsynced = false;                      // written since the last flush

  // The order keys are compared in: the one the index fits, byte order while undetermined.
  Collation Order() const { return fits[0] ? Collation::kBytes : Collation::kGerman; }
  bool OrderKnown() const { return fits[0] != fits[1]; }
};

class IndexSet {
 public:
  static Status Open(FileSystem& fs, std::shared_ptr<Table> table, std::unique_ptr<IndexSet>* set);
  ~IndexSet();

  std::size_t Count() const { return indexes_.size(); }
  const Index& At(std::size_t i) const { return *indexes_[i]; }

  Status Check();
  // Records pass as the API gives them (AdsGetRecord: ANSI, the table's record length).
  // newRecord: a record the run will write.
  void CheckNewKey(std::uint32_t recno, const std::uint8_t* newRecord);
  Status Lock();
  // The record before (null: the record was appended) and after; needs Lock (AE_NOT_LOCKED
  // otherwise). An index that no longer holds the old key is not kept from then on: its changes
  // so far are written, the call goes on with the others and returns AE_INDEX_NOT_KEPT.
  Status Replace(std::uint32_t recno, const std::uint8_t* oldRecord, const std::uint8_t* newRecord);
  Status Write(bool sync);
  Status Rebuild();
  // Writes what is changed, releases the locks, closes the files.
  Status Close();

  const Table& TableOf() const { return *table_; }

 private:
  explicit IndexSet(std::shared_ptr<Table> table) : table_(std::move(table)) {}
  Status ReadHeaderAgain(Index& index, std::uint64_t* fileSize);
  Status LockOne(Index& index, LockMode mode);
  void UnlockOne(Index& index);
  // Not kept from now on, for `reason`; ADS_INDEX_BEHIND (Rebuild builds it) only when
  // `rebuildable` and RebuildWouldBuild.
  void Drop(Index& index, const std::string& reason, bool rebuildable);
  // Whether Rebuild would build `index` from the table as it now stands: when the order its own
  // keys show is one of the two, or when none of the table's keys holds a byte the two orders
  // place differently. Notes that order in index.fits. Reads the index under its shared lock
  // and, while its order is open, the table's records in blocks; false when it cannot read
  // them.
  bool RebuildWouldBuild(Index& index);
  // Under the caller's lock: index.fits set to the orders its keys stand in (both when its
  // structure is damaged, or when they stand in neither).
  Status ReadShownOrder(Index& index, std::uint64_t fileSize);
  // Writes the changed pages of a locked index and releases its lock.
  Status Release(Index& index);
  // The most pages a set keeps cached between two locks, about 256 MiB.
  static constexpr std::size_t kCacheLimit = 262144;

  // A record as the API gives it in its stored form (code page 850), in `room`.
  const std::uint8_t* Stored(const std::uint8_t* record, std::vector<std::uint8_t>& room) const;

  std::shared_ptr<Table> table_;
  std::vector<std::unique_ptr<Index>> indexes_;
  // Room kept between the calls, since a run makes one for every record it writes.
  std::vector<std::uint8_t> oldStored_;
  std::vector<std::uint8_t> newStored_;
  std::vector<std::uint8_t> keys_;
};

}  // namespace ace::ntx

#endif
