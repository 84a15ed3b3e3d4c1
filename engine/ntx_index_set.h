// ntx_index_set.h - the NTX indexes beside one open table, whose they are, and for each whether
// the engine keeps it valid while the table's handle writes records (the contract of the index
// calls of ace.h, in one place).
//
//  - Open lists every .ntx file beside the table (index_files.h), whatever it holds, and opens
//    each for reading and writing; one file under several names is one index (the later names
//    are kSameFile). An index is not kept, with the reason, when it cannot be opened for
//    writing, its header fails a check (ntx_format.h), its key expression is one the engine does
//    not evaluate (ntx_key_expression.h) or its length differs from the header's key size, it is
//    unique or descending, or it has a FOR condition. Such an index is never written.
//  - Check compares each index with the table (ntx_check.h), waiting for records that other
//    programs have in flight, and with every other table of the folder whose fields its key
//    names (ntx_other_tables.h). It is kept only when it fits this table and no other one; one
//    that fits another table and not this one is that table's; one that fits this table and
//    another too, or none, may be this table's (IndexOwner). The caller may name an index the
//    table's, or have it left alone, and give the order of its keys (Choose) before the check.
//  - Orders, proven and not guessed: an index's order is the one its keys fit of byte order and
//    the German order (ntx_collation.h), or the one the caller gave (its keys must fit it).
//    Where the keys fit both, a new key is placed only where every order puts it alike: when it
//    and every key of the index are ASCII. CheckNewKey, in the plan, makes an index that a
//    record to be written would need an order for not kept (orderWanted).
//  - Keeping: the set attaches itself to its table as the table's KeyKeeper (table.h), so every
//    record this handle writes or appends has its keys replaced in every kept index, under the
//    index's exclusive lock, taken before the record goes out (a refused lock writes nothing).
//    Outside a batch each write lets the lock go at once; inside one (BeginBatch) the lock is
//    held from write to write for at most kBatchHold, then left free for kReadersTurn, so that
//    other programs wait briefly and get their turn.
//    Write puts the changed pages and the headers (counter + 1) in the files and lets the locks
//    go; with sync, on stable storage. An index whose keys fail meanwhile (its old key missing,
//    a page write refused) is not kept from then on, and the next Write returns the failure.
//  - Rebuild builds anew, under Clipper's lock of the whole table and then each index's own,
//    every index that is the table's (checked under the file lock first), and checks each
//    afterwards; one that no rebuild can build (RebuildWouldBuild) is the failure it returns.
#ifndef VELLAMOR_ENGINE_NTX_INDEX_SET_H
#define VELLAMOR_ENGINE_NTX_INDEX_SET_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coarse_clock.h"
#include "engine_error.h"
#include "file_system.h"
#include "lock_waiting.h"
#include "ntx_check.h"
#include "ntx_format.h"
#include "ntx_key_expression.h"
#include "ntx_other_tables.h"
#include "ntx_tree.h"
#include "table.h"

namespace ace::ntx {

enum class IndexState { kNotKept, kUnchecked, kKept, kSameFile };
// Whose an index is, as far as the check can tell.
enum class IndexOwner {
  kTable,       // it fits this table and no other (or the caller named it this table's)
  kOtherTable,  // it fits another table and not this one, or its key names a field this lacks
  kUnknown,     // it may be this table's: it fits none, this one and another, or was not checked
};
enum class IndexChoice { kJudge, kTables, kLeave };

struct Index {
  std::string name;  // the file name, UTF-8
  IndexState state = IndexState::kUnchecked;
  std::string reason;     // why not kept: a German sentence naming the file
  bool keepable = false;  // Open accepted its kind: the check judges it
  // Rebuild can build it (ADS_INDEX_BEHIND while not kept): it is of a kind the engine keeps, no
  // check found it in an order the engine does not know, and RebuildWouldBuild.
  bool rebuildable = false;
  std::string unbuildable;  // why RebuildWouldBuild found it would not: the rebuild's words
  IndexOwner owner = IndexOwner::kUnknown;
  std::size_t sameAs = 0;     // kSameFile: the number from 1 of the same file's first name
  std::string keyExpression;  // as its header holds it, whatever the file is
  IndexChoice choice = IndexChoice::kJudge;
  std::optional<Collation> givenOrder;     // the order it must be kept in
  std::optional<Collation> fallbackOrder;  // the order where its keys show none
  bool orderWanted = false;  // not kept: a new key needs an order its keys do not show
  std::unique_ptr<File> file;
  FileIdentity identity;
  Header header;
  KeyExpression expression;
  bool fits[kCollationCount] = {true, true};  // the orders its keys fit
  bool highBytes = false;                     // a key holds a byte from 0x80 up
  bool locked = false;                        // this set holds the exclusive lock
  std::unique_ptr<Tree> tree;                 // the pages cached since the first lock
  bool unsynced = false;                      // written since the last flush

  // The order keys are compared in: the given one, the one the keys fit, the fallback where
  // they fit both, else byte order.
  Collation Order() const {
    if (givenOrder) return *givenOrder;
    if (fits[0] != fits[1]) return fits[0] ? Collation::kBytes : Collation::kGerman;
    return fallbackOrder.value_or(Collation::kBytes);
  }
  bool OrderKnown() const {
    return givenOrder.has_value() || fits[0] != fits[1] || fallbackOrder.has_value();
  }
  // Whether a new key stands where every order puts it: the order is known, or the key and
  // every key of the index are ASCII.
  bool CanPlace(const std::uint8_t* key) const {
    return OrderKnown() || (!highBytes && !HoldsHighByte(key, expression.Length()));
  }
};

class IndexSet final : public KeyKeeper {
 public:
  // Attaches the set to the table (its keeper); the table must have none.
  static Status Open(FileSystem& fs, std::shared_ptr<Table> table, std::unique_ptr<IndexSet>* set);
  ~IndexSet();

  std::size_t Count() const { return indexes_.size(); }
  const Index& At(std::size_t i) const { return *indexes_[i]; }

  // Index i (from 0) judged (kJudge), named the table's (kTables) or left alone (kLeave), and
  // the order to keep it in (none: the one its keys show); takes effect at the next Check.
  void Choose(std::size_t i, IndexChoice choice, std::optional<Collation> order);
  // The order for every index whose keys show none (none: such an index takes only keys that
  // every order places alike).
  void SetFallbackOrder(std::optional<Collation> order);
  Status Check();
  // Records pass in the file's form. oldRecord null: the record will be appended.
  void CheckNewKey(std::uint32_t recno, const std::uint8_t* oldRecord,
                   const std::uint8_t* newRecord);
  void BeginBatch() { batch_ = true; }
  Status EndBatch();
  Status Write(bool sync);
  Status Rebuild();
  // Writes what is changed, releases the locks, detaches, closes the files.
  Status Close();

  const Table& TableOf() const { return *table_; }
  // A record as the API gives it (ANSI) in the file's form (code page 850), in `room`.
  const std::uint8_t* InFileForm(const std::uint8_t* record, std::vector<std::uint8_t>& room) const;

  // KeyKeeper (table.h).
  Status BeforeWrite(std::uint32_t recno, const std::uint8_t* before,
                     const std::uint8_t* after) override;
  void AfterWrite(bool written) override;
  Status BeforeAppend() override;
  void Appended(std::uint32_t recno, const std::uint8_t* record, bool appended) override;

  // How long a batch holds an index's lock at most from write to write (the coarse clock adds up
  // to a tick, the writing of the changed pages some milliseconds), and how long it leaves the
  // lock free after each batch for other programs.
  static constexpr std::chrono::milliseconds kBatchHold{15};
  static constexpr std::chrono::milliseconds kReadersTurn{3};

 private:
  IndexSet(FileSystem& fs, std::shared_ptr<Table> table) : fs_(fs), table_(std::move(table)) {}
  void OpenOne(const std::string& directory, const std::string& name);
  Status ReadHeaderAgain(Index& index, std::uint64_t* fileSize);
  Status LockOne(Index& index, LockMode mode);
  void UnlockOne(Index& index);
  // Not kept from now on, for `reason`; ADS_INDEX_BEHIND (Rebuild builds it) only when
  // `rebuildable` and RebuildWouldBuild.
  void Drop(Index& index, const std::string& reason, bool rebuildable);
  // A failure of an index's keys after its record was written: the index is behind from now
  // on, and the next Write returns the failure.
  void FallBehind(Index& index, const Status& failure);
  // Compares the index with one table (this one, or another with the expression compiled for
  // it), waiting for records in flight.
  Status CheckAgainst(Index& index, Table& table, const KeyExpression& expression,
                      CheckResult* result);
  Status CheckOne(Index& index, std::vector<OtherTable>& others);
  // The exclusive lock of an index about to change, and its tree.
  Status TakeForChange(Index& index);
  // Whether Rebuild would build `index` from the table as it now stands: when its order is given,
  // or the order its own keys show is one of the two, or a fallback is set, or none of the
  // table's keys holds a byte from 0x80 up. Notes that order in index.fits. Reads the index under
  // its shared lock and, while its order is open, the table's records in blocks; false when it
  // cannot read them.
  bool RebuildWouldBuild(Index& index);
  // The rebuild's refusal of an index whose order is not to be told from it.
  static std::string UnknownOrderRefusal(const Index& index);
  // Under the caller's lock: index.fits set to the orders its keys stand in (both when its
  // structure is damaged, or when they stand in neither).
  Status ReadShownOrder(Index& index, std::uint64_t fileSize);
  // Writes the changed pages of a locked index and releases its lock.
  Status Release(Index& index);
  void ReleaseAfterWrite();
  Status RebuildOne(Index& index);
  Status TakeFirstFailure();
  // The most pages a set keeps cached between two locks, about 256 MiB.
  static constexpr std::size_t kCacheLimit = 262144;

  FileSystem& fs_;
  std::shared_ptr<Table> table_;
  std::vector<std::unique_ptr<Index>> indexes_;
  bool batch_ = false;
  CoarseClock::time_point lockedSince_;  // the first lock the batch holds
  Status firstFailure_;
  // The key changes of the write in progress, to take back when the record is not written.
  struct Change {
    Index* index;
    std::uint32_t recno;
    std::vector<std::uint8_t> oldKey;  // empty: the record was appended
    std::vector<std::uint8_t> newKey;
  };
  std::vector<Change> changes_;
  std::size_t changesUsed_ = 0;  // the room of earlier changes is kept: a run writes many
  std::vector<std::uint8_t> keyRoom_;
};

}  // namespace ace::ntx

#endif
