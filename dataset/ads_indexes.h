// ads_indexes.h - TAdsIndexes: the Clipper indexes (NTX) beside an open TAdsTable, which the
// engine keeps valid while records change (engine/README.md, "NTX index files").
//
// The order of the calls, as the engine wants it: construct (the indexes opened, nothing
// written), Check (every index compared with the table) and, for each record to be written,
// CheckNewRecord while NewKeysNeedCheck(); then in batches Lock, ReplaceKeys (or AddKeys) after
// each record write, Write (other programs read and change the index only after it); Flush at
// the end. An index that is not kept is never written. Failures raise EAdsDatabaseError
// "<the table's Name>: <the engine's text>"; an index that turns out not to be kept is none:
// Indexes() tells it, with the reason.
#ifndef VELLAMOR_DATASET_ADS_INDEXES_H
#define VELLAMOR_DATASET_ADS_INDEXES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TAdsTable;

enum class TIndexState {
  NotKept,    // of a kind the engine does not keep (or could not open, or cannot order)
  Behind,     // of a kind it keeps, but it no longer fits its table: Rebuild builds it anew
  Unchecked,  // not compared with the table yet
  Kept,
};
enum class TIndexOrder { Unknown, Bytes, German };  // of a kept index; Unknown: its keys fit both

struct TIndexInfo {
  std::string fileName;       // without the directory, UTF-8 as on disk
  std::string keyExpression;  // as its header holds it
  TIndexState state = TIndexState::Unchecked;
  TIndexOrder order = TIndexOrder::Unknown;
  std::string reason;  // not kept or behind: why, a German sentence naming the file
};

class TAdsIndexes {
 public:
  // Opens every index beside the open table. The table must stay open while this lives.
  explicit TAdsIndexes(const TAdsTable& table);
  // Closes as Close does; a failure goes unreported.
  ~TAdsIndexes();
  TAdsIndexes(const TAdsIndexes&) = delete;
  TAdsIndexes& operator=(const TAdsIndexes&) = delete;

  // In the order of the file names.
  const std::vector<TIndexInfo>& Indexes() const { return indexes_; }
  bool AnyKept() const;
  // A kept index whose order its keys do not show: a new key holding an umlaut or ß would be
  // placed in a guessed order, so each record to be written must go through CheckNewRecord.
  bool NewKeysNeedCheck() const { return orderUnknown_; }

  // Under each index's shared lock, waited for up to about 2 seconds (then AE_LOCK_FAILED):
  // structure, key count, order, every record's key. One that fails is behind.
  void Check();
  // newRecord as the table gives it (CurrentRecordBytes); an index of unknown order that cannot
  // take its key is not kept from now on.
  void CheckNewRecord(std::uint32_t recno, std::string_view newRecord);
  // The exclusive lock of every kept index, each waited for up to about 2 seconds; a refusal
  // (AE_LOCK_FAILED) holds nothing and has written nothing.
  void Lock();
  // After record recno was written: its old key out of every kept index, its new key in, in
  // memory; under Lock. oldRecord is the record as read under its lock, newRecord as written.
  void ReplaceKeys(std::uint32_t recno, std::string_view oldRecord, std::string_view newRecord);
  // After record recno was appended and written: its key into every kept index; under Lock.
  void AddKeys(std::uint32_t recno, std::string_view newRecord);
  // The changed pages, then each changed index's header with its update counter raised; the
  // locks released.
  void Write();
  // Write, then every index written since the last flush on stable storage.
  void Flush();
  // Builds anew, in place and under its exclusive lock, every index of a kind the engine keeps;
  // each built is kept. False when one could not be built (Indexes() says why); a refused lock or
  // a failed write raises.
  bool Rebuild();
  // Writes what was changed, releases the locks and closes; raises its failure. Nothing when
  // closed.
  void Close();

 private:
  void Raise(std::uint32_t code) const;  // nothing for AE_SUCCESS
  void ReadStates();
  void Keys(std::uint32_t recno, const std::uint8_t* oldRecord, std::string_view newRecord);

  std::string tableName_;
  std::uintptr_t handle_ = 0;
  std::vector<TIndexInfo> indexes_;
  bool orderUnknown_ = false;
  std::string reasonRoom_ = std::string(4096, '\0');  // AdsGetIndexState's, kept between calls
};

#endif
