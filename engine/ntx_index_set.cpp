// ntx_index_set.cpp - the indexes beside a table. Its parts, in this order:
//   Open        every .ntx file listed, opened and its kind judged
//   Check       each index against this table and the folder's other tables: kept or not, whose
//   Keys        the KeyKeeper of the table's writes: locks, keys in memory, batches, writes
//   Rebuild     under the file lock, each index of the table built anew and checked
#include "ntx_index_set.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "index_files.h"
#include "lock_table.h"
#include "ntx_build.h"
#include "ntx_walk.h"
#include "table_path.h"

namespace ace::ntx {
namespace {

const char kRebuildAdvice[] = "; das Programm, dem er gehört, muss ihn neu aufbauen";

// How long the check waits, in all, for records that other programs have in flight.
constexpr auto kInFlightPatience = std::chrono::seconds(3);
constexpr auto kInFlightPause = std::chrono::milliseconds(10);

// Why Open does not keep an index whose header and expression it read, or empty.
std::string RefusalOf(const Header& header, const KeyExpression& expression) {
  if (header.unique) return "er ist eindeutig (UNIQUE); solche Indexe pflegt das Werkzeug nicht";
  if (header.descending)
    return "er ist absteigend (DESCEND); solche Indexe pflegt das Werkzeug nicht";
  if (!header.forExpression.empty() || header.signature == kSignatureWithFor) {
    return "er hat die FOR-Bedingung „" + header.forExpression +
           "“; solche Indexe pflegt das Werkzeug nicht";
  }
  // Key buffers here are sized by the expression, the items in the file by the header; with
  // different lengths a key copy would run past one of them.
  if (expression.Length() != header.keySize) {
    return "sein Kopf nennt die Schlüssellänge " + std::to_string(header.keySize) +
           ", der Ausdruck „" + header.keyExpression + "“ ergibt " +
           std::to_string(expression.Length()) + " Zeichen";
  }
  return {};
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " und " : ", ") + names[i];
  }
  return text;
}

const char* OrderWords(Collation collation) {
  return collation == Collation::kGerman ? "deutscher Folge" : "Bytefolge";
}

}  // namespace

// --- Open -----------------------------------------------------------------------------------

Status IndexSet::Open(FileSystem& fs, std::shared_ptr<Table> table,
                      std::unique_ptr<IndexSet>* set) {
  if (table->Keeper() != nullptr) {
    return MakeError(AE_INVALID_ARGUMENT,
                     "Die Indexe neben der Tabelle " + table->FilePath() + " sind schon geöffnet",
                     table->FilePath());
  }
  std::unique_ptr<IndexSet> opened(new IndexSet(fs, std::move(table)));
  std::vector<std::string> names;
  ACE_RETURN_IF_ERROR(ListFilesBeside(fs, opened->table_->FilePath(), ".ntx", &names));
  const std::string directory = DirectoryOf(opened->table_->FilePath());
  for (const std::string& name : names) opened->OpenOne(directory, name);
  // Set last, so a failure above leaves the table without a keeper. The table is given a plain
  // pointer to this set, and Close, which the destructor calls, withdraws it.
  opened->table_->SetKeyKeeper(opened.get());
  *set = std::move(opened);
  return Status::Ok();
}

// Adds the entry before anything can fail, so an unusable file stays listed with its reason. Then
// come the tests in turn: same file as an earlier entry, header, expression, kinds not kept. Only
// an index that gets to the end becomes keepable; Check passes over the others, so their reason
// from here remains.
void IndexSet::OpenOne(const std::string& directory, const std::string& name) {
  indexes_.push_back(std::make_unique<Index>());
  Index& index = *indexes_.back();
  index.name = name;
  const std::string path = JoinPath(directory, name);
  Status status = fs_.Open(path, Access::kReadWrite, Share::kShared, &index.file);
  if (status.ok()) status = index.file->Identity(&index.identity);
  if (status.ok()) {
    // The new entry itself is last and left out. Two names for one file must not both be
    // maintained, since each key change would then be made twice.
    for (std::size_t i = 0; i + 1 < indexes_.size(); ++i) {
      const Index& earlier = *indexes_[i];
      if (!earlier.file || !(earlier.identity == index.identity)) continue;
      index.state = IndexState::kSameFile;
      index.sameAs = i + 1;
      index.keyExpression = earlier.keyExpression;
      index.reason = "Der Index " + name + " ist dieselbe Datei wie " + earlier.name;
      index.file.reset();
      return;
    }
  }
  // The key expression, whatever else the file holds: it tells another table's index apart.
  std::uint8_t page[kPageSize] = {};
  std::size_t got = 0;
  std::uint64_t size = 0;
  if (status.ok()) status = index.file->Size(&size);
  if (status.ok()) status = index.file->ReadAt(0, page, kPageSize, &got);
  // Without write access the index cannot be kept, but a second, read-only open may still get the
  // key expression for judging the owner. status keeps its failure.
  if (!index.file) {
    std::unique_ptr<File> reading;
    if (fs_.Open(path, Access::kReadOnly, Share::kShared, &reading).ok()) {
      (void)reading->ReadAt(0, page, kPageSize, &got);
    }
  }
  index.keyExpression = KeyExpressionIn(page, got);
  // Matching field names are no proof of ownership, since another table may have the same fields;
  // Check decides that by the keys.
  index.owner = NamesOnlyFieldsOf(index.keyExpression, table_->Layout()) ? IndexOwner::kUnknown
                                                                         : IndexOwner::kOtherTable;
  if (status.ok()) status = ParseHeader(path, page, size, &index.header);
  if (!status.ok()) {
    index.file.reset();
    Drop(index, status.error().message, false);
    return;
  }
  std::string reason;
  if (!KeyExpression::Compile(index.header.keyExpression, table_->Layout(), &index.expression,
                              &reason)) {
    Drop(index, reason, false);
    return;
  }
  reason = RefusalOf(index.header, index.expression);
  if (!reason.empty()) {
    Drop(index, reason, false);
    return;
  }
  index.keepable = true;
  index.rebuildable = true;
}

IndexSet::~IndexSet() { (void)Close(); }

// Marks an index as not kept and predicts whether Rebuild could build it. The prediction reads the
// index and may scan the table's keys, so it runs only when the caller asks for it. With
// rebuildable false it is not reached, which lets Rebuild pass index.unbuildable itself as the
// reason: RebuildWouldBuild would clear that string.
void IndexSet::Drop(Index& index, const std::string& reason, bool rebuildable) {
  index.state = IndexState::kNotKept;
  // Called where the index is not locked by this set: the prediction takes its shared lock.
  index.rebuildable = index.keepable && rebuildable && !index.locked && RebuildWouldBuild(index);
  // rfind from position 0 tests the beginning: a reason that is already a full sentence naming the
  // file or index stays as it is, others get the index's name in front.
  index.reason = reason.rfind("Die Datei ", 0) == 0 || reason.rfind("Der Index ", 0) == 0
                     ? reason
                     : "Der Index " + index.name + " wird nicht gepflegt: " + reason;
}

Status IndexSet::ReadShownOrder(Index& index, std::uint64_t fileSize) {
  WalkResult walk;
  ACE_RETURN_IF_ERROR(WalkIndex(
      *index.file, index.header, fileSize, [](const std::uint8_t*, std::uint32_t) {}, &walk));
  index.fits[0] = walk.damage.empty() && walk.fits[0];
  index.fits[1] = walk.damage.empty() && walk.fits[1];
  // A damaged index or one in neither order tells as little as one that fits both, so it is
  // recorded the same way; RebuildWouldBuild and RebuildOne then look for high bytes in the keys.
  if (!index.fits[0] && !index.fits[1]) index.fits[0] = index.fits[1] = true;
  return Status::Ok();
}

// Goes through what RebuildOne would need without writing: the header, the order and, where the
// order is open, the keys the table's data give. A false answer leaves its cause in
// index.unbuildable, which Rebuild later reports.
bool IndexSet::RebuildWouldBuild(Index& index) {
  index.unbuildable.clear();
  Status read = LockOne(index, LockMode::kShared);
  if (read.ok()) {
    std::uint64_t size = 0;
    read = ReadHeaderAgain(index, &size);
    if (read.ok() && !index.givenOrder) read = ReadShownOrder(index, size);
    UnlockOne(index);
  }
  bool high = false;
  if (read.ok() && !index.OrderKnown()) {
    const std::size_t length = index.expression.Length();
    read = ForEachKey(index.expression, index.Order(), *table_,
                      [&high, length](std::uint32_t, const std::uint8_t* key) {
                        high = HoldsHighByte(key, length);
                        return !high;
                      });
  }
  if (!read.ok()) {
    index.unbuildable = read.error().message;
    return false;
  }
  if (high) index.unbuildable = UnknownOrderRefusal(index);
  return !high;
}

std::string IndexSet::UnknownOrderRefusal(const Index& index) {
  return "Der Index " + index.name +
         " wurde nicht neu aufgebaut: seine Sortierfolge (Bytefolge oder deutsche Folge) ist aus "
         "ihm nicht zu erkennen, und Schlüssel enthalten Zeichen, die Sortierfolgen verschieden "
         "einordnen (Umlaut, ß, Akzent)";
}

Status IndexSet::ReadHeaderAgain(Index& index, std::uint64_t* fileSize) {
  ACE_RETURN_IF_ERROR(index.file->Size(fileSize));
  std::uint8_t page[kPageSize] = {};
  std::size_t got = 0;
  ACE_RETURN_IF_ERROR(index.file->ReadAt(0, page, kPageSize, &got));
  Header header;
  ACE_RETURN_IF_ERROR(ParseHeader(index.file->Path(), page, *fileSize, &header));
  if (header.keySize != index.header.keySize ||
      header.keyExpression != index.header.keyExpression ||
      header.maxItems != index.header.maxItems || header.halfItems != index.header.halfItems ||
      header.unique != index.header.unique || header.descending != index.header.descending ||
      header.forExpression != index.header.forExpression) {
    return MakeError(AE_INDEX_NOT_KEPT,
                     "Der Index " + index.name + " wurde seit dem Öffnen anders angelegt",
                     index.file->Path());
  }
  index.header = std::move(header);
  return Status::Ok();
}

Status IndexSet::LockOne(Index& index, LockMode mode) {
  const LockRange range = LockRangeOf(LockKind::kIndex);
  return LockWaiting(
      *index.file, range, mode,
      MakeError(AE_LOCK_FAILED,
                "Der Index " + index.file->Path() +
                    " ist von einem anderen Programm gesperrt; er wurde nicht geändert",
                index.file->Path()));
}

void IndexSet::UnlockOne(Index& index) {
  const LockRange range = LockRangeOf(LockKind::kIndex);
  (void)index.file->Unlock(range.offset, range.length);
}

const std::uint8_t* IndexSet::InFileForm(const std::uint8_t* record,
                                         std::vector<std::uint8_t>& room) const {
  room.assign(record, record + table_->Layout().recordLength);
  table_->ToFileForm(room.data());
  return room.data();
}

// --- Check ----------------------------------------------------------------------------------

void IndexSet::Choose(std::size_t i, IndexChoice choice, std::optional<Collation> order) {
  indexes_[i]->choice = choice;
  indexes_[i]->givenOrder = order;
}

void IndexSet::SetFallbackOrder(std::optional<Collation> order) {
  for (auto& owned : indexes_) owned->fallbackOrder = order;
}

Status IndexSet::Check() {
  // A batch's locks go first: the check reads under the shared lock.
  for (auto& owned : indexes_) {
    if (owned->locked) {
      Status written = Release(*owned);
      if (!written.ok()) FallBehind(*owned, written);
    }
  }
  std::vector<OtherTable> others;
  bool othersOpened = false;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (!index.keepable) continue;
    index.state = IndexState::kUnchecked;
    index.reason.clear();
    index.orderWanted = false;
    if (index.choice == IndexChoice::kLeave) {
      Drop(index, "er soll bleiben, wie er ist", false);
      continue;
    }
    // Opened at most once, and not at all when no index raises the question whose it is.
    if (!othersOpened && index.choice != IndexChoice::kTables) {
      ACE_RETURN_IF_ERROR(OpenOtherTables(fs_, *table_, &others));
      othersOpened = true;
    }
    ACE_RETURN_IF_ERROR(CheckOne(index, others));
  }
  return Status::Ok();
}

// Repeats the check until it passes with no record in flight, fails, or the patience runs out. The
// first round compares the whole index, later rounds only the records still in flight. An index
// that does not fit is told through result->failure with an Ok status; an error status comes from
// locking, reading or a header that no longer agrees.
Status IndexSet::CheckAgainst(Index& index, Table& table, const KeyExpression& expression,
                              CheckResult* result) {
  // One deadline for all rounds and records together, so many records in flight cannot add up
  // their waits.
  const auto giveUp = std::chrono::steady_clock::now() + kInFlightPatience;
  bool first = true;
  while (first || (result->failure.empty() && !result->inFlight.empty())) {
    // Records in flight: their writers finish them once they have their turn at the index.
    for (std::uint32_t recno : result->inFlight) {
      // Waited for without the index's lock: a writer needs that lock to put its key in, and
      // holding it here would keep the record in flight.
      while (true) {
        bool locked = false;
        ACE_RETURN_IF_ERROR(table.RecordLockedElsewhere(recno, &locked));
        if (!locked) break;
        if (std::chrono::steady_clock::now() >= giveUp) {
          // unsettled keeps this from counting as proof that index and table disagree; CheckOne
          // then grants no rebuild on its account.
          result->failure = "Satz " + std::to_string(recno) +
                            " ist seit Sekunden von einem anderen Programm gesperrt, und sein "
                            "Schlüssel im Index ist nicht der, den seine Daten ergeben; ob der "
                            "Index zur Tabelle passt, ließ sich nicht klären";
          result->unsettled = true;
          return Status::Ok();
        }
        std::this_thread::sleep_for(kInFlightPause);
      }
    }
    ACE_RETURN_IF_ERROR(LockOne(index, LockMode::kShared));
    std::uint64_t size = 0;
    // Between two rounds a writer may have split pages or moved the root, so header and size are
    // read afresh under the new lock.
    Status read = ReadHeaderAgain(index, &size);
    if (read.ok()) {
      read = first ? CheckIndex(*index.file, index.header, size, expression, table, result)
                   : StillInFlight(*index.file, index.header, size, expression, table, result);
    }
    UnlockOne(index);
    ACE_RETURN_IF_ERROR(read);
    first = false;
  }
  return Status::Ok();
}

// Decides keeping and ownership from two questions: do the keys fit this table, and do they fit
// another one in the folder. Fits only here: kept. Fits both, or another table could not be read:
// not kept, owner unknown. Fits only another: that table's index. Fits none: not kept, and counted
// as this table's only when no other table has such a key and none was unreadable.
Status IndexSet::CheckOne(Index& index, std::vector<OtherTable>& others) {
  CheckResult ours;
  Status checked = CheckAgainst(index, *table_, index.expression, &ours);
  if (checked.code() == AE_INDEX_NOT_KEPT || checked.code() == AE_CANNOT_OPEN) {
    Drop(index, checked.error().message, checked.code() == AE_CANNOT_OPEN);
    return Status::Ok();
  }
  ACE_RETURN_IF_ERROR(checked);
  // Keys can match the data and still contradict the given order. This counts as orderUnknown, so
  // that the last part of this method allows a rebuild, which the given order makes possible.
  if (ours.failure.empty() && index.givenOrder && !ours.fits[static_cast<int>(*index.givenOrder)]) {
    ours.failure = std::string("seine Schlüssel stehen nicht in ") + OrderWords(*index.givenOrder) +
                   ", in der er gepflegt werden soll";
    ours.orderUnknown = true;
  }
  // The folder's other tables whose fields the key names: whose index is it?
  std::vector<std::string> alsoFits;
  std::vector<std::string> cannotTell;
  bool anotherCouldHoldIt = false;
  if (index.choice != IndexChoice::kTables) {
    for (OtherTable& other : others) {
      if (!other.table) {
        cannotTell.push_back(other.name + " (" + other.unreadable + ")");
        continue;
      }
      KeyExpression theirs;
      std::string why;
      if (!KeyExpression::Compile(index.header.keyExpression, other.table->Layout(), &theirs,
                                  &why) ||
          theirs.Length() != index.header.keySize) {
        continue;
      }
      anotherCouldHoldIt = true;
      CheckResult result;
      Status fits = CheckAgainst(index, *other.table, theirs, &result);
      if (fits.code() == AE_INDEX_NOT_KEPT || fits.code() == AE_CANNOT_OPEN) continue;
      ACE_RETURN_IF_ERROR(fits);
      if (result.failure.empty()) alsoFits.push_back(other.name);
    }
  }
  if (ours.failure.empty()) {
    if (alsoFits.empty() && cannotTell.empty()) {
      index.state = IndexState::kKept;
      index.owner = IndexOwner::kTable;
      index.rebuildable = true;
      index.fits[0] = ours.fits[0];
      index.fits[1] = ours.fits[1];
      index.highBytes = ours.highBytes;
      return Status::Ok();
    }
    index.owner = IndexOwner::kUnknown;
    // Rebuild builds only indexes with owner kTable, so this one stays untouched whatever Drop
    // predicts.
    Drop(index,
         alsoFits.empty() ? "ob er zu " + Listed(cannotTell) + " gehört, ließ sich nicht prüfen"
                          : "er passt zu dieser Tabelle und auch zu " + Listed(alsoFits) +
                                "; zu welcher er gehört, ist nicht zu erkennen",
         true);
    return Status::Ok();
  }
  if (!alsoFits.empty()) {
    index.owner = IndexOwner::kOtherTable;
    Drop(index,
         "er gehört zu " + Listed(alsoFits) + ": er passt zu ihr, zu dieser Tabelle nicht (" +
             ours.failure + ")",
         false);
    return Status::Ok();
  }
  index.owner =
      anotherCouldHoldIt || !cannotTell.empty() ? IndexOwner::kUnknown : IndexOwner::kTable;
  // Keys in an order the engine does not know are rebuilt only in an order given for them; a
  // record held too long tells nothing about the index.
  if (ours.orderUnknown || ours.keyUnsure || ours.unsettled) {
    Drop(index, ours.failure, ours.orderUnknown && index.givenOrder.has_value());
    return Status::Ok();
  }
  Drop(index,
       "Der Index " + index.name + " passt nicht zur Tabelle: " + ours.failure + kRebuildAdvice,
       true);
  return Status::Ok();
}

// Tries the keys of a record's new data and drops an index that cannot take them, where
// BeforeWrite would refuse the record instead. oldRecord may be null, and then no earlier key can
// excuse the new one.
void IndexSet::CheckNewKey(std::uint32_t recno, const std::uint8_t* oldRecord,
                           const std::uint8_t* newRecord) {
  std::string reason;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.state != IndexState::kKept) continue;
    const std::size_t length = index.expression.Length();
    keyRoom_.resize(2 * length);
    std::uint8_t* oldKey = keyRoom_.data();
    std::uint8_t* newKey = keyRoom_.data() + length;
    if (!index.expression.Evaluate(newRecord, index.Order(), newKey, &reason)) {
      Drop(index, "der neue Schlüssel von Satz " + std::to_string(recno) + ": " + reason, false);
      continue;
    }
    if (index.CanPlace(newKey)) continue;
    // An unchanged key is not moved in the index, so its doubtful place does not matter: changing
    // another field of a record with an umlaut in its key leaves the index kept.
    if (oldRecord != nullptr &&
        index.expression.Evaluate(oldRecord, index.Order(), oldKey, &reason) &&
        std::memcmp(oldKey, newKey, length) == 0) {
      continue;
    }
    Drop(index,
         "seine Sortierfolge ist aus seinen Schlüsseln nicht zu erkennen (sie passen zur Bytefolge "
         "wie zur deutschen Folge), und der neue Schlüssel von Satz " +
             std::to_string(recno) +
             " enthält ein Zeichen, das Sortierfolgen verschieden einordnen (Umlaut, ß, Akzent)",
         false);
    index.orderWanted = true;
  }
}

// --- Keys -----------------------------------------------------------------------------------

Status IndexSet::TakeForChange(Index& index) {
  // Held since an earlier write of the batch: the tree in memory is current and may hold changes
  // not yet in the file.
  if (index.locked) return Status::Ok();
  const bool firstOfBatch =
      std::none_of(indexes_.begin(), indexes_.end(), [](const auto& i) { return i->locked; });
  ACE_RETURN_IF_ERROR(LockOne(index, LockMode::kExclusive));
  std::uint64_t size = 0;
  Status read = ReadHeaderAgain(index, &size);
  if (!read.ok()) {
    UnlockOne(index);
    if (read.code() == AE_INDEX_NOT_KEPT || read.code() == AE_CANNOT_OPEN) {
      Drop(index, read.error().message, true);
    }
    return read;
  }
  // Pages cached under an earlier lock are used again only if the tree still serves the header
  // just read; another program's write raises the counter there.
  if (!index.tree || !index.tree->Serves(index.header)) {
    index.tree = std::make_unique<Tree>(*index.file, index.header, size, index.Order());
  }
  index.locked = true;
  if (firstOfBatch) lockedSince_ = CoarseClock::now();
  return Status::Ok();
}

// Writes the changed pages, then gives up the lock; in the other order another program could read
// or change a half-written index. Needs index.tree, which TakeForChange sets before it sets
// locked.
Status IndexSet::Release(Index& index) {
  if (index.tree->Changed()) index.unsynced = true;
  Status written = index.tree->WriteChanged();
  index.locked = false;
  UnlockOne(index);
  // After a failed write memory and file may differ, so the cached pages go.
  if (!written.ok() || index.tree->CachedPages() > kCacheLimit) index.tree.reset();
  return written;
}

// Gives up an index that no longer follows the table, while the table's write goes on. Release
// comes first because Drop takes the shared lock for its prediction and skips that for an index
// still locked. The failure is stored for the next Write to return, since AfterWrite and Appended
// have no status of their own.
void IndexSet::FallBehind(Index& index, const Status& failure) {
  if (index.locked) (void)Release(index);
  index.tree.reset();
  Drop(index, failure.error().message + kRebuildAdvice, true);
  if (firstFailure_.ok()) firstFailure_ = Status(failure.error());
}

Status IndexSet::TakeFirstFailure() { return std::exchange(firstFailure_, Status::Ok()); }

// Works in three passes so that a refusal leaves nothing half done: first the kept indexes build
// both keys, then those whose key changes are locked, then the keys are exchanged in the trees in
// memory. An error return means that neither the record nor a key was touched. After Ok,
// AfterWrite must follow with the outcome of the table's own write.
Status IndexSet::BeforeWrite(std::uint32_t recno, const std::uint8_t* before,
                             const std::uint8_t* after) {
  changesUsed_ = 0;
  std::string reason;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.state != IndexState::kKept) continue;
    const std::size_t length = index.expression.Length();
    // changes_ keeps its entries between writes to reuse the key buffers; changesUsed_ says how
    // many count for this one.
    if (changesUsed_ == changes_.size()) changes_.emplace_back();
    Change& change = changes_[changesUsed_];
    change.oldKey.resize(length);
    change.newKey.resize(length);
    if (!index.expression.Evaluate(before, index.Order(), change.oldKey.data(), &reason) ||
        !index.expression.Evaluate(after, index.Order(), change.newKey.data(), &reason)) {
      changesUsed_ = 0;
      return MakeError(AE_INDEX_NOT_KEPT,
                       "Satz " + std::to_string(recno) + " wurde nicht geschrieben: der Index " +
                           index.name + " kann seinen Schlüssel nicht bilden: " + reason,
                       index.file->Path());
    }
    if (change.oldKey == change.newKey) continue;
    if (!index.CanPlace(change.newKey.data())) {
      changesUsed_ = 0;
      return MakeError(AE_INDEX_NOT_KEPT,
                       "Satz " + std::to_string(recno) +
                           " wurde nicht geschrieben: die Sortierfolge des Index " + index.name +
                           " ist aus seinen Schlüsseln nicht zu erkennen, und sein neuer "
                           "Schlüssel enthält ein Zeichen, das Sortierfolgen verschieden einordnen",
                       index.file->Path());
    }
    change.index = &index;
    change.recno = recno;
    ++changesUsed_;
  }
  for (std::size_t i = 0; i < changesUsed_; ++i) {
    Status locked = TakeForChange(*changes_[i].index);
    if (locked.ok()) continue;
    // Nothing is written: what this write locked and nobody changed is let go again.
    for (auto& owned : indexes_) {
      // An index with changes from earlier writes of the batch keeps its lock: those records are
      // already in the table, and their keys have yet to be written.
      if (owned->locked && !owned->tree->Changed()) {
        owned->locked = false;
        UnlockOne(*owned);
      }
    }
    changesUsed_ = 0;
    return locked;
  }
  for (std::size_t i = 0; i < changesUsed_; ++i) {
    Change& change = changes_[i];
    Status changed = change.index->tree->Remove(change.oldKey.data(), recno);
    if (changed.ok()) changed = change.index->tree->Insert(change.newKey.data(), recno);
    if (changed.ok()) continue;
    // The record is still written: only this index is given up. The null pointer keeps AfterWrite
    // away from its tree, which is gone.
    FallBehind(*change.index, changed);
    change.index = nullptr;
  }
  return Status::Ok();
}

// When the table's write failed, puts the old keys back: for a change from MEIER to MAIER it
// removes MAIER and inserts MEIER again. The locks from BeforeWrite are held until
// ReleaseAfterWrite and the change was in memory only, so no other program saw the new key.
void IndexSet::AfterWrite(bool written) {
  for (std::size_t i = 0; i < changesUsed_ && !written; ++i) {
    Change& change = changes_[i];
    if (change.index == nullptr || change.index->state != IndexState::kKept) continue;
    Status back = change.index->tree->Remove(change.newKey.data(), change.recno);
    if (back.ok()) back = change.index->tree->Insert(change.oldKey.data(), change.recno);
    if (!back.ok()) FallBehind(*change.index, back);
  }
  changesUsed_ = 0;
  ReleaseAfterWrite();
}

Status IndexSet::BeforeAppend() {
  // A new record needs a key in every kept index, so all of them are locked here; the keys follow
  // in Appended, when the record's number is known.
  for (auto& owned : indexes_) {
    if (owned->state != IndexState::kKept) continue;
    Status locked = TakeForChange(*owned);
    if (locked.ok()) continue;
    for (auto& other : indexes_) {
      if (other->locked && !other->tree->Changed()) {
        other->locked = false;
        UnlockOne(*other);
      }
    }
    return locked;
  }
  return Status::Ok();
}

// With appended false nothing goes into the trees and only the locks are let go, subject to the
// batch. A key that cannot be built or inserted costs the index, not the record, which is already
// in the table.
void IndexSet::Appended(std::uint32_t recno, const std::uint8_t* record, bool appended) {
  std::string reason;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (!appended || index.state != IndexState::kKept || !index.locked) continue;
    keyRoom_.resize(index.expression.Length());
    Status added = index.expression.Evaluate(record, index.Order(), keyRoom_.data(), &reason)
                       ? index.tree->Insert(keyRoom_.data(), recno)
                       : MakeError(AE_INDEX_NOT_KEPT,
                                   "Der Index " + index.name + ", Satz " + std::to_string(recno) +
                                       ": " + reason,
                                   index.file->Path());
    if (!added.ok()) FallBehind(index, added);
  }
  ReleaseAfterWrite();
}

void IndexSet::ReleaseAfterWrite() {
  const bool held =
      std::any_of(indexes_.begin(), indexes_.end(), [](const auto& i) { return i->locked; });
  // Outside a batch the locks go after each write. In a batch they stay until kBatchHold has
  // passed since its first lock, which saves a lock, a header read and page writes per record.
  if (!held || (batch_ && CoarseClock::now() - lockedSince_ < kBatchHold)) return;
  for (auto& owned : indexes_) {
    if (!owned->locked) continue;
    Status written = Release(*owned);
    if (!written.ok()) FallBehind(*owned, written);
  }
  // The batch's next write would lock again within microseconds, before a program that tries
  // the lock now and then had its turn; it waits a moment (without a sleep, which Windows rounds
  // up to its timer's 15 ms).
  if (!batch_) return;
  const auto turnEnds = std::chrono::steady_clock::now() + kReadersTurn;
  while (std::chrono::steady_clock::now() < turnEnds) std::this_thread::yield();
}

Status IndexSet::EndBatch() {
  batch_ = false;
  return Write(false);
}

// Releases what is locked and, with sync, flushes the files written since the last sync. The first
// failure is returned, one stored by FallBehind ahead of those met here, but the loop goes on so
// that no lock stays behind. sync also ends a batch.
Status IndexSet::Write(bool sync) {
  if (sync) batch_ = false;
  Status first = TakeFirstFailure();
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.locked) {
      Status written = Release(index);
      if (!written.ok()) {
        // Drop instead of FallBehind: the failure is returned here and would otherwise be reported
        // a second time by the next Write.
        Drop(index, written.error().message + kRebuildAdvice, true);
        if (first.ok()) first = std::move(written);
      }
    }
    if (sync && index.unsynced && index.file) {
      Status synced = index.file->Sync();
      index.unsynced = false;
      if (!synced.ok()) {
        Drop(index, synced.error().message + kRebuildAdvice, true);
        if (first.ok()) first = std::move(synced);
      }
    }
  }
  return first;
}

// The files close last, since Write needs them, and the keeper is taken off only if it is this
// set. A second call, as by the destructor, finds nothing left to do.
Status IndexSet::Close() {
  Status written = Write(true);
  if (table_ && table_->Keeper() == this) table_->SetKeyKeeper(nullptr);
  for (auto& owned : indexes_) owned->file.reset();
  return written;
}

// --- Rebuild --------------------------------------------------------------------------------

Status IndexSet::Rebuild() {
  ACE_RETURN_IF_ERROR(Write(false));
  // Under the file lock no program that honours Clipper's locks writes a record or appends
  // one, so no record is in flight and every key built stays its record's.
  ACE_RETURN_IF_ERROR(table_->LockFile());
  // Kept instead of returned at once, so that the file lock is released on failure too.
  Status first = Check();
  Status rebuilt;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (!first.ok()) break;
    if (index.owner != IndexOwner::kTable) continue;
    // The table's index that the check found behind but that no rebuild can build (its order
    // cannot be told, or a key of it not) is named; the others are built all the same.
    Status built;
    // True for kept indexes as well: they are built anew too, not just those found behind.
    if (index.rebuildable) {
      built = RebuildOne(index);
    } else if (index.keepable && index.state != IndexState::kKept &&
               index.choice != IndexChoice::kLeave) {
      // Its reason from now on is the rebuild's, as after a build that failed.
      if (!index.unbuildable.empty()) Drop(index, index.unbuildable, false);
      built = MakeError(AE_INDEX_NOT_KEPT, index.reason, index.file->Path());
    }
    if (!built.ok() && rebuilt.ok()) rebuilt = std::move(built);
  }
  table_->UnlockFile();
  return first.ok() ? std::move(rebuilt) : std::move(first);
}

// Reads the order from the old keys where it is not settled, sorts the keys the table gives,
// writes them under the exclusive lock and checks the result. BuildIndex replaces the old keys, so
// the order must be read before it.
Status IndexSet::RebuildOne(Index& index) {
  // Its cached pages describe the file about to be replaced.
  index.tree.reset();
  ACE_RETURN_IF_ERROR(LockOne(index, LockMode::kExclusive));
  std::uint64_t size = 0;
  Status built = ReadHeaderAgain(index, &size);
  // The order given, the one the check found, or the one the present keys show; where they show
  // none or both, keys that every order places alike (ASCII) are built in byte order and others
  // refused.
  if (built.ok() && !index.givenOrder && index.state != IndexState::kKept) {
    built = ReadShownOrder(index, size);
  }
  std::vector<std::uint32_t> order;
  std::vector<std::uint8_t> keys;
  if (built.ok()) built = SortedKeys(index.expression, index.Order(), *table_, &order, &keys);
  // keys holds the keys one after the other, so a single scan covers them all.
  if (built.ok() && !index.OrderKnown() && HoldsHighByte(keys.data(), keys.size())) {
    built = MakeError(AE_INDEX_NOT_KEPT, UnknownOrderRefusal(index), index.file->Path());
  }
  if (built.ok()) built = BuildIndex(*index.file, index.header, size, order, keys);
  if (built.ok()) built = index.file->Sync();
  // Let go before the check, which takes the shared lock itself.
  UnlockOne(index);
  // What it wrote, checked as a run checks it.
  CheckResult result;
  if (built.ok()) built = CheckAgainst(index, *table_, index.expression, &result);
  if (built.ok() && !result.failure.empty()) {
    built = MakeError(AE_INDEX_NOT_KEPT,
                      "Der Index " + index.name +
                          " wurde neu aufgebaut, doch die Prüfung danach fand: " + result.failure,
                      index.file->Path());
  }
  if (built.ok()) {
    index.state = IndexState::kKept;
    index.reason.clear();
    index.fits[0] = result.fits[0];
    index.fits[1] = result.fits[1];
    index.highBytes = result.highBytes;
    return Status::Ok();
  }
  // What the rebuild could not build, it cannot build at the next call either.
  if (built.code() == AE_INDEX_NOT_KEPT || built.code() == AE_CANNOT_OPEN) {
    Drop(index, built.error().message, false);
  }
  return built;
}

}  // namespace ace::ntx
