// ads_indexes.h - TAdsIndexes: the Clipper indexes (NTX) beside an open TAdsTable, which the
// engine keeps valid while the table's records change (engine/README.md, "NTX index files").
//
// A table has one set (TAdsTable::Indexes opens it). From its opening on, every record the
// table writes or appends has its keys replaced by the engine in every kept index, whoever
// writes: the grid's saves as much as a run or an undo. The order of the calls: construct (the
// indexes opened, nothing written), Choose what the user decided, Check (every index compared
// with the table and the folder's other tables), and for each record a run will write
// CheckNewRecord while NewKeysNeedCheck(); then the writes, many of them between BeginBatch and
// EndBatch (Write lets the locks go where the caller pauses); Flush at the end. An index that is
// not kept is never written. Failures raise EAdsDatabaseError "<the table's Name>: <the
// engine's text>"; an index that turns out not to be kept is none: Indexes() tells it, with the
// reason.
#ifndef VELLAMOR_DATASET_ADS_INDEXES_H
#define VELLAMOR_DATASET_ADS_INDEXES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exceptions.h"

class TAdsTable;

enum class TIndexState {
  NotKept,    // of a kind the engine does not keep, or not this table's, or left alone
  Behind,     // of a kind it keeps, but it no longer fits its table: Rebuild builds it anew
  Unchecked,  // not compared with the table yet
  Kept,
  SameFile,     // another name of an index listed before it (sameAs): one index
  OrderWanted,  // it fits the table, but its keys show no order and a new key needs one
};
enum class TIndexOrder { Unknown, Bytes, German };  // of a kept index; Unknown: its keys fit both
// Whose an index is, as far as the check can tell (nothing in an .ntx names its table).
enum class TIndexOwner {
  Table,       // it fits this table and no other of the folder, or the user named it
  OtherTable,  // it fits another table and not this one, or its key names a field this lacks
  Unknown,     // it may be this table's
};

struct TIndexInfo {
  std::string fileName;       // without the directory, UTF-8 as on disk
  std::string keyExpression;  // as its header holds it
  TIndexState state = TIndexState::Unchecked;
  TIndexOrder order = TIndexOrder::Unknown;  // a kept index's: the one it is kept in
  std::string reason;                        // not kept: why, a German sentence naming the file
  TIndexOwner owner = TIndexOwner::Unknown;
  bool left = false;   // the user had it left as it is (named to stay, or not among those named)
  std::string sameAs;  // SameFile: the file name of the index it is
};

// What the user decided for the indexes, by file name (in any letter case).
struct TIndexChoices {
  // Only these are the table's (each kept when it fits, whatever else it fits); the others are
  // left as they are. Empty: the check judges every index.
  std::vector<std::string> tables;
  std::vector<std::string> leave;  // left as they are, stale after the writes
  // The order to keep an index in (its keys must fit it); a name "" gives the order for every
  // index whose keys show none.
  std::vector<std::pair<std::string, TIndexOrder>> orders;

  // The indexes `more` leaves and orders, beside these.
  void Add(const TIndexChoices& more);
};

// Raised before anything is written when a write would leave indexes of the table behind (an
// index that belongs to the table, or may, is not kept and its key names a field written):
// Message() is "<table>: " and a line per index, "Der Index X kann nicht gepflegt werden: …".
class EIndexesNotKept : public EDatabaseError {
 public:
  EIndexesNotKept(const std::string& tableName, std::vector<TIndexInfo> indexes);
  const std::vector<TIndexInfo>& Indexes() const noexcept { return indexes_; }

 private:
  std::vector<TIndexInfo> indexes_;
};

// True when a key expression names the field as a whole word, in any letter case.
bool KeyNamesField(std::string_view keyExpression, std::string_view fieldName);
// Whether two index file names are the same name, in any letter case (as choices match them).
bool SameIndexName(std::string_view a, std::string_view b);

class TAdsIndexes {
 public:
  // Opens every index beside the open table; the table's writes keep them from now on. The
  // table must stay open while this lives.
  explicit TAdsIndexes(const TAdsTable& table);
  // Closes as Close does; a failure goes unreported.
  ~TAdsIndexes();
  TAdsIndexes(const TAdsIndexes&) = delete;
  TAdsIndexes& operator=(const TAdsIndexes&) = delete;

  // In the order of the file names.
  const std::vector<TIndexInfo>& Indexes() const { return indexes_; }
  bool Checked() const { return checked_; }
  // A kept index whose order its keys do not show: each record to be written must go through
  // CheckNewRecord.
  bool NewKeysNeedCheck() const { return orderUnknown_; }

  // Replaces what the user decided; takes effect at the next Check. A name that is no index
  // beside the table raises.
  void Choose(const TIndexChoices& choices);
  const TIndexChoices& Choices() const { return choices_; }
  // Under each index's shared lock, waited for up to about 2 seconds (then AE_LOCK_FAILED),
  // records that other programs have in flight waited for: structure, key count, order, every
  // record's key; then the other tables of the folder. One that fails is behind, one that is
  // another table's or may be is not kept.
  void Check();
  // The records as the table gives them (CurrentRecordBytes), oldRecord empty for a new one; an
  // index that cannot take the new key is not kept from now on.
  void CheckNewRecord(std::uint32_t recno, std::string_view oldRecord, std::string_view newRecord);
  // The indexes that writing these fields (by FieldNo; `anyField`: a new record, which every key
  // concerns) would leave behind without a word: not kept, not SameFile, not left by the user,
  // not another table's, and with a key that names one of them.
  std::vector<TIndexInfo> NotKeptFor(const std::vector<int>& fieldNos, bool anyField) const;
  // Whether a write of any field could leave one behind (NotKeptFor with anyField not empty).
  bool MayLeaveBehind() const { return mayLeaveBehind_; }

  // Writes hold the indexes' lock from one to the next, some milliseconds at most, until
  // EndBatch (Write lets it go where the caller pauses).
  void BeginBatch();
  void EndBatch();
  // The changed pages, then each changed index's header with its update counter raised; the
  // locks released. A key or a write that failed since the last call raises here (the index is
  // behind from then on).
  void Write();
  // Write, then every index written since the last flush on stable storage; ends a batch.
  void Flush();
  // Under the table's file lock (refused while other programs hold records past the wait):
  // checks, then builds anew, in place, every index that is the table's; each built is kept.
  // False when one could not be built (Indexes() says why); a refused lock or a failed write
  // raises.
  bool Rebuild();
  // Writes what was changed, releases the locks and closes; raises its failure. Nothing when
  // closed.
  void Close();

 private:
  void Raise(std::uint32_t code) const;  // nothing for AE_SUCCESS
  void ApplyChoices();                   // choices_ handed to the engine
  void ReadStates();

  std::string tableName_;
  std::vector<std::string> fieldNames_;  // the table's, by FieldNo - 1
  std::uintptr_t handle_ = 0;
  std::vector<TIndexInfo> indexes_;
  std::vector<std::vector<int>> keyFields_;  // the FieldNos each index's key names
  TIndexChoices choices_;
  bool checked_ = false;
  bool orderUnknown_ = false;
  bool mayLeaveBehind_ = false;
  std::string reasonRoom_ = std::string(4096, '\0');  // AdsGetIndexState's, kept between calls
};

#endif
