// ads_indexes.cpp - TAdsIndexes over the engine's index calls.
#include "ads_indexes.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "ads_table.h"
#include "ansi_text.h"
#include "engine_failure.h"

namespace {

// A code not listed here counts as NotKept, so NotKeptFor can report an index in an unfamiliar
// state.
TIndexState StateOf(UNSIGNED16 state) {
  switch (state) {
    case ADS_INDEX_KEPT:
      return TIndexState::Kept;
    case ADS_INDEX_BEHIND:
      return TIndexState::Behind;
    case ADS_INDEX_UNCHECKED:
      return TIndexState::Unchecked;
    case ADS_INDEX_SAME_FILE:
      return TIndexState::SameFile;
    case ADS_INDEX_ORDER_WANTED:
      return TIndexState::OrderWanted;
    default:
      return TIndexState::NotKept;
  }
}

// An unlisted collation becomes Unknown, which makes ReadStates set orderUnknown_ when the index
// is kept.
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

// The way back from OrderOf. ApplyChoices passes Unknown through here for an index that has no
// order of its own.
UNSIGNED16 CollationOf(TIndexOrder order) {
  switch (order) {
    case TIndexOrder::Bytes:
      return ADS_COLLATION_BYTES;
    case TIndexOrder::German:
      return ADS_COLLATION_GERMAN;
    case TIndexOrder::Unknown:
      break;
  }
  return ADS_COLLATION_UNKNOWN;
}

// An unlisted owner becomes Unknown, and NotKeptFor exempts OtherTable alone, so such an index can
// still be reported.
TIndexOwner OwnerOf(UNSIGNED16 owner) {
  switch (owner) {
    case ADS_INDEX_OF_TABLE:
      return TIndexOwner::Table;
    case ADS_INDEX_OF_OTHER_TABLE:
      return TIndexOwner::OtherTable;
    default:
      return TIndexOwner::Unknown;
  }
}

// Points into the caller's record without copying it; the length has to travel separately.
const UNSIGNED8* Bytes(std::string_view record) {
  return reinterpret_cast<const UNSIGNED8*>(record.data());
}

// The cast matters: std::isalnum is undefined for negative values, which bytes above 127 have
// where char is signed.
bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// ASCII letters without regard to case, every other byte as it is: file names as users type
// them ("PFAD.NTX" for pfad.ntx).
bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool Names(const std::vector<std::string>& names, std::string_view fileName) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return SameName(name, fileName); });
}

std::string Reasons(const std::vector<TIndexInfo>& indexes) {
  std::string text;
  for (const TIndexInfo& index : indexes) text += (text.empty() ? "" : "\n") + index.reason;
  return text;
}

}  // namespace

// Appending keeps the order of the choices: when both sides name an order for the same index, the
// one from `more` comes later and wins in ApplyChoices.
void TIndexChoices::Add(const TIndexChoices& more) {
  tables.insert(tables.end(), more.tables.begin(), more.tables.end());
  leave.insert(leave.end(), more.leave.begin(), more.leave.end());
  orders.insert(orders.end(), more.orders.begin(), more.orders.end());
}

// The base class is initialised before indexes_, so Reasons still reads the full list before it is
// moved away.
EIndexesNotKept::EIndexesNotKept(const std::string& tableName, std::vector<TIndexInfo> indexes)
    : EDatabaseError(tableName + ": " + Reasons(indexes)), indexes_(std::move(indexes)) {}

// Finds the field as a whole word at any place in the key. NR matches in "STR(NR,8)", between "("
// and ","; in "UNR" the U before it rules the match out and the search goes on. An empty field
// name matches nothing.
bool KeyNamesField(std::string_view keyExpression, std::string_view fieldName) {
  const std::size_t length = fieldName.size();
  for (std::size_t at = 0; length > 0 && at + length <= keyExpression.size(); ++at) {
    if (!SameName(keyExpression.substr(at, length), fieldName)) continue;
    const bool startsWord = at == 0 || !IsNameCharacter(keyExpression[at - 1]);
    const bool endsWord =
        at + length == keyExpression.size() || !IsNameCharacter(keyExpression[at + length]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool SameIndexName(std::string_view a, std::string_view b) { return SameName(a, b); }

TAdsIndexes::TAdsIndexes(const TAdsTable& table) : tableName_(table.Name()) {
  for (int i = 0; i < table.FieldCount(); ++i) fieldNames_.push_back(table.Field(i)->FieldName());
  ADSHANDLE opened = 0;
  Raise(AdsOpenIndexesBeside(table.EngineHandle(), &opened));
  handle_ = opened;
  UNSIGNED32 count = 0;
  const UNSIGNED32 counted = AdsGetIndexCount(handle_, &count);
  if (counted != AE_SUCCESS) {
    // The destructor does not run for an object whose constructor throws, so the handle is closed
    // here by hand, after the exception has been built.
    const EAdsDatabaseError failure = EngineError(counted, tableName_ + ": ");
    (void)AdsCloseIndexes(handle_);
    throw failure;
  }
  indexes_.resize(count);
  keyFields_.resize(count);
  std::string text(4096 + 1, '\0');
  for (UNSIGNED32 i = 0; i < count; ++i) {
    TIndexInfo& index = indexes_[i];
    // `length` goes in as the room in `text` and comes back as the length used, so it is set anew
    // before each call. A failed call leaves an empty name or key instead of ending the
    // constructor.
    auto length = static_cast<UNSIGNED16>(text.size());
    if (AdsGetIndexName(handle_, i + 1, text.data(), &length) != AE_SUCCESS) length = 0;
    index.fileName.assign(text.data(), length);  // UTF-8 as on disk
    length = static_cast<UNSIGNED16>(text.size());
    if (AdsGetIndexKey(handle_, i + 1, text.data(), &length) != AE_SUCCESS) length = 0;
    // The header's bytes, read as ANSI: a key names fields, whose names are ASCII in practice.
    index.keyExpression = ansi_text::ToUtf8(std::string_view(text.data(), length), false);
    for (std::size_t f = 0; f < fieldNames_.size(); ++f) {
      if (KeyNamesField(index.keyExpression, fieldNames_[f])) {
        // Field numbers count from 1, so fieldNames_[0] is field 1; the numbers given to
        // NotKeptFor must count the same way.
        keyFields_[i].push_back(static_cast<int>(f + 1));
      }
    }
  }
  ReadStates();
}

TAdsIndexes::~TAdsIndexes() {
  // A destructor must not throw, so the result is dropped; Close is the way to learn of a failure.
  if (handle_ != 0) (void)AdsCloseIndexes(handle_);
}

void TAdsIndexes::Raise(std::uint32_t code) const {
  if (code != AE_SUCCESS) ::CheckEngine(code, tableName_ + ": ");
}

// Brings indexes_ and the two flags derived from it in line with the engine. Methods that can
// change the states call it before raising a failure, so that the reasons are already in place for
// whoever catches it.
void TAdsIndexes::ReadStates() {
  orderUnknown_ = false;
  std::string& reason = reasonRoom_;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    const auto number = static_cast<UNSIGNED32>(i + 1);
    UNSIGNED16 state = ADS_INDEX_NOT_KEPT;
    UNSIGNED16 collation = ADS_COLLATION_UNKNOWN;
    auto length = static_cast<UNSIGNED16>(reason.size());
    UNSIGNED32 read = AdsGetIndexState(handle_, number, &state, &collation, reason.data(), &length);
    // The length handed back is taken as the room needed. The buffer is a member and keeps its new
    // size for later calls.
    if (read == AE_BUFFER_TOO_SMALL) {
      reason.assign(length, '\0');
      read = AdsGetIndexState(handle_, number, &state, &collation, reason.data(), &length);
    }
    Raise(read);
    UNSIGNED16 owner = ADS_INDEX_OWNER_UNKNOWN;
    UNSIGNED32 sameAs = 0;
    Raise(AdsGetIndexOwner(handle_, number, &owner, &sameAs));
    TIndexInfo& index = indexes_[i];
    index.state = StateOf(state);
    index.order = OrderOf(collation);
    index.owner = OwnerOf(owner);
    // `sameAs` counts from 1 and 0 means none: 2 gives the name in indexes_[1]. A number beyond
    // the list gives an empty name.
    index.sameAs = sameAs != 0 && sameAs <= indexes_.size() ? indexes_[sameAs - 1].fileName : "";
    index.reason.assign(reason.data(), length);
    if (index.state == TIndexState::Kept && index.order == TIndexOrder::Unknown) {
      orderUnknown_ = true;
    }
  }
  // Comes last because NotKeptFor reads the states set above. With anyField true the empty field
  // list is not consulted.
  mayLeaveBehind_ = !NotKeptFor({}, true).empty();
}

// Each name is checked before choices_ is replaced, so an unknown one leaves the earlier choices
// in force. The engine hears of the new ones at the next Check or Rebuild, through ApplyChoices.
void TAdsIndexes::Choose(const TIndexChoices& choices) {
  const auto known = [this](const std::string& name, const char* option) {
    // An empty name belongs to no index; among the orders it stands for the fallback that
    // ApplyChoices sets.
    if (name.empty()) return;
    const bool found = std::any_of(indexes_.begin(), indexes_.end(),
                                   [&](const TIndexInfo& i) { return SameName(i.fileName, name); });
    if (!found) {
      throw EDatabaseError(tableName_ + ": " + option + " nennt " + name +
                           ", doch neben der Tabelle liegt kein Index dieses Namens");
    }
  };
  for (const std::string& name : choices.tables) known(name, "--index");
  for (const std::string& name : choices.leave) known(name, "--index-lassen");
  for (const auto& [name, order] : choices.orders) known(name, "--index-ordnung");
  choices_ = choices;
}

void TAdsIndexes::ApplyChoices() {
  TIndexOrder fallback = TIndexOrder::Unknown;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    TIndexInfo& index = indexes_[i];
    // Read back by ReadStates after the engine's check.
    index.left = Names(choices_.leave, index.fileName) ||
                 (!choices_.tables.empty() && !Names(choices_.tables, index.fileName));
    TIndexOrder order = TIndexOrder::Unknown;
    for (const auto& [name, chosen] : choices_.orders) {
      // No break here, so the last order given for a name wins.
      if (SameName(name, index.fileName)) order = chosen;
      if (name.empty()) fallback = chosen;
    }
    // `left` is tested first, so an index named in both lists is left. ADS_INDEX_JUDGE remains for
    // an index named in neither while `tables` is empty.
    const UNSIGNED16 choice = index.left                               ? ADS_INDEX_LEAVE
                              : Names(choices_.tables, index.fileName) ? ADS_INDEX_OF_THIS
                                                                       : ADS_INDEX_JUDGE;
    Raise(AdsChooseIndex(handle_, static_cast<UNSIGNED32>(i + 1), choice, CollationOf(order)));
  }
  Raise(AdsSetIndexFallbackOrder(handle_, CollationOf(fallback)));
}

void TAdsIndexes::Check() {
  ApplyChoices();
  // The result is held back until the states are read, so a failed check still updates them;
  // checked_ is set after success alone.
  const UNSIGNED32 checked = AdsCheckIndexes(handle_);
  ReadStates();
  Raise(checked);
  checked_ = true;
}

void TAdsIndexes::CheckNewRecord(std::uint32_t recno, std::string_view oldRecord,
                                 std::string_view newRecord) {
  // An empty old record is passed as a null pointer, and the length passed is the new record's.
  Raise(AdsCheckNewIndexKeys(handle_, recno, oldRecord.empty() ? nullptr : Bytes(oldRecord),
                             Bytes(newRecord), static_cast<UNSIGNED32>(newRecord.size())));
  ReadStates();
}

// Lists the indexes that a change of the given fields would concern but that are not kept. Those
// left by choice or owned by another table are skipped, and so is one whose key names none of the
// table's fields, even with anyField.
std::vector<TIndexInfo> TAdsIndexes::NotKeptFor(const std::vector<int>& fieldNos,
                                                bool anyField) const {
  std::vector<TIndexInfo> behind;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    const TIndexInfo& index = indexes_[i];
    const bool stays = index.state == TIndexState::Kept || index.state == TIndexState::SameFile;
    if (stays || index.left || index.owner == TIndexOwner::OtherTable) continue;
    const std::vector<int>& fields = keyFields_[i];
    const bool concerned =
        !fields.empty() &&
        (anyField || std::any_of(fields.begin(), fields.end(), [&](int f) {
           return std::find(fieldNos.begin(), fieldNos.end(), f) != fieldNos.end();
         }));
    if (concerned) behind.push_back(index);
  }
  return behind;
}

void TAdsIndexes::BeginBatch() { Raise(AdsBeginIndexBatch(handle_)); }

void TAdsIndexes::EndBatch() {
  const UNSIGNED32 ended = AdsEndIndexBatch(handle_);
  // The states are read again after a failure alone; success does without the engine calls per
  // index.
  if (ended != AE_SUCCESS) ReadStates();
  Raise(ended);
}

void TAdsIndexes::Write() {
  const UNSIGNED32 written = AdsWriteIndexes(handle_);
  if (written != AE_SUCCESS) ReadStates();
  Raise(written);
}

void TAdsIndexes::Flush() {
  const UNSIGNED32 flushed = AdsFlushIndexes(handle_);
  ReadStates();
  Raise(flushed);
}

bool TAdsIndexes::Rebuild() {
  ApplyChoices();
  const UNSIGNED32 rebuilt = AdsRebuildIndexes(handle_);
  ReadStates();
  // This code is an answer, not an exception: the caller gets false and finds the reasons in the
  // states just read.
  if (rebuilt == AE_INDEX_NOT_KEPT) return false;
  Raise(rebuilt);
  return true;
}

void TAdsIndexes::Close() {
  if (handle_ == 0) return;
  // handle_ is zeroed before Raise can throw, so neither the destructor nor a second Close closes
  // it again.
  const UNSIGNED32 closed = AdsCloseIndexes(std::exchange(handle_, 0));
  Raise(closed);
}
