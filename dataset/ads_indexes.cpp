// ads_indexes.cpp - TAdsIndexes over the engine's index calls.
#include "ads_indexes.h"

#include <utility>

#include "ads_table.h"
#include "engine_failure.h"

namespace {

TIndexState StateOf(UNSIGNED16 state) {
  switch (state) {
    case ADS_INDEX_KEPT:
      return TIndexState::Kept;
    case ADS_INDEX_BEHIND:
      return TIndexState::Behind;
    case ADS_INDEX_UNCHECKED:
      return TIndexState::Unchecked;
    default:
      return TIndexState::NotKept;
  }
}

TIndexOrder OrderOf(UNSIGNED16 collation) {
  switch (collation) {
    case ADS_COLLATION_BYTES:
      return TIndexOrder::Bytes;
    case ADS_COLLATION_GERMAN:
      return TIndexOrder::German;
    default:
      return TIndexOrder::Unknown;
  }
}

const UNSIGNED8* Bytes(std::string_view record) {
  return reinterpret_cast<const UNSIGNED8*>(record.data());
}

}  // namespace

TAdsIndexes::TAdsIndexes(const TAdsTable& table) : tableName_(table.Name()) {
  const std::vector<TAdsTable::IndexFile> files = table.IndexFilesBeside();
  ADSHANDLE opened = 0;
  Raise(AdsOpenIndexesBeside(table.EngineHandle(), &opened));
  handle_ = opened;
  UNSIGNED32 count = 0;
  const UNSIGNED32 counted = AdsGetIndexCount(handle_, &count);
  if (counted != AE_SUCCESS) {
    const EAdsDatabaseError failure = EngineError(counted, tableName_ + ": ");
    (void)AdsCloseIndexes(handle_);
    throw failure;
  }
  indexes_.resize(count);
  std::string name(4096 + 1, '\0');
  for (UNSIGNED32 i = 0; i < count; ++i) {
    auto length = static_cast<UNSIGNED16>(name.size());
    if (AdsGetIndexName(handle_, i + 1, name.data(), &length) != AE_SUCCESS) length = 0;
    TIndexInfo& index = indexes_[i];
    index.fileName.assign(name.data(), length);
    for (const TAdsTable::IndexFile& file : files) {
      if (file.fileName == index.fileName) index.keyExpression = file.keyExpression;
    }
  }
  ReadStates();
}

TAdsIndexes::~TAdsIndexes() {
  if (handle_ != 0) (void)AdsCloseIndexes(handle_);
}

void TAdsIndexes::Raise(std::uint32_t code) const {
  if (code != AE_SUCCESS) ::CheckEngine(code, tableName_ + ": ");
}

void TAdsIndexes::ReadStates() {
  orderUnknown_ = false;
  std::string& reason = reasonRoom_;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    UNSIGNED16 state = ADS_INDEX_NOT_KEPT;
    UNSIGNED16 collation = ADS_COLLATION_UNKNOWN;
    auto length = static_cast<UNSIGNED16>(reason.size());
    UNSIGNED32 read = AdsGetIndexState(handle_, static_cast<UNSIGNED32>(i + 1), &state, &collation,
                                       reason.data(), &length);
    if (read == AE_BUFFER_TOO_SMALL) {
      reason.assign(length, '\0');
      read = AdsGetIndexState(handle_, static_cast<UNSIGNED32>(i + 1), &state, &collation,
                              reason.data(), &length);
    }
    Raise(read);
    TIndexInfo& index = indexes_[i];
    index.state = StateOf(state);
    index.order = OrderOf(collation);
    index.reason.assign(reason.data(), length);
    if (index.state == TIndexState::Kept && index.order == TIndexOrder::Unknown) {
      orderUnknown_ = true;
    }
  }
}

bool TAdsIndexes::AnyKept() const {
  for (const TIndexInfo& index : indexes_) {
    if (index.state == TIndexState::Kept) return true;
  }
  return false;
}

void TAdsIndexes::Check() {
  const UNSIGNED32 checked = AdsCheckIndexes(handle_);
  ReadStates();
  Raise(checked);
}

void TAdsIndexes::CheckNewRecord(std::uint32_t recno, std::string_view newRecord) {
  Raise(AdsCheckNewIndexKeys(handle_, recno, Bytes(newRecord),
                             static_cast<UNSIGNED32>(newRecord.size())));
  ReadStates();
}

void TAdsIndexes::Lock() {
  const UNSIGNED32 locked = AdsLockIndexes(handle_);
  // A header changed since the open makes that index not kept.
  if (locked != AE_SUCCESS) ReadStates();
  Raise(locked);
}

void TAdsIndexes::ReplaceKeys(std::uint32_t recno, std::string_view oldRecord,
                              std::string_view newRecord) {
  Keys(recno, Bytes(oldRecord), newRecord);
}

void TAdsIndexes::AddKeys(std::uint32_t recno, std::string_view newRecord) {
  Keys(recno, nullptr, newRecord);
}

void TAdsIndexes::Keys(std::uint32_t recno, const std::uint8_t* oldRecord,
                       std::string_view newRecord) {
  const UNSIGNED32 replaced = AdsReplaceIndexKeys(handle_, recno, oldRecord, Bytes(newRecord),
                                                  static_cast<UNSIGNED32>(newRecord.size()));
  // An index that lacked the old key is behind now; the others went on.
  if (replaced == AE_INDEX_NOT_KEPT) {
    ReadStates();
    return;
  }
  Raise(replaced);
}

void TAdsIndexes::Write() { Raise(AdsWriteIndexes(handle_)); }

void TAdsIndexes::Flush() { Raise(AdsFlushIndexes(handle_)); }

bool TAdsIndexes::Rebuild() {
  const UNSIGNED32 rebuilt = AdsRebuildIndexes(handle_);
  ReadStates();
  if (rebuilt == AE_INDEX_NOT_KEPT) return false;
  Raise(rebuilt);
  return true;
}

void TAdsIndexes::Close() {
  if (handle_ == 0) return;
  const UNSIGNED32 closed = AdsCloseIndexes(std::exchange(handle_, 0));
  Raise(closed);
}
