#include "ntx_index_set.h"

#include <cstring>

#include "index_files.h"
#include "lock_table.h"
#include "ntx_build.h"
#include "ntx_check.h"
#include "ntx_walk.h"
#include "table_path.h"

namespace ace::ntx {
namespace {

const char kRebuildAdvice[] = "; das Programm, dem er gehört, muss ihn neu aufbauen";

// Why Open does not keep an index whose header and expression it read, or empty.
std::string RefusalOf(const Header& header, const KeyExpression& expression) {
  if (header.unique) return "er ist eindeutig (UNIQUE); solche Indexe pflegt das Werkzeug nicht";
  if (header.descending)
    return "er ist absteigend (DESCEND); solche Indexe pflegt das Werkzeug nicht";
  if (!header.forExpression.empty() || header.signature == kSignatureWithFor) {
    return "er hat die FOR-Bedingung „" + header.forExpression +
           "“; solche Indexe pflegt das Werkzeug nicht";
  }
  if (expression.Length() != header.keySize) {
    return "sein Kopf nennt die Schlüssellänge " + std::to_string(header.keySize) +
           ", der Ausdruck „" + header.keyExpression + "“ ergibt " +
           std::to_string(expression.Length()) + " Zeichen";
  }
  return {};
}

}  // namespace

Status IndexSet::Open(FileSystem& fs, std::shared_ptr<Table> table,
                      std::unique_ptr<IndexSet>* set) {
  std::unique_ptr<IndexSet> opened(new IndexSet(std::move(table)));
  std::vector<IndexFile> found;
  ACE_RETURN_IF_ERROR(FindIndexFiles(fs, opened->table_->FilePath(), &found));
  const std::string directory = DirectoryOf(opened->table_->FilePath());
  for (const IndexFile& listed : found) {
    auto index = std::make_unique<Index>();
    index->name = listed.name;
    const std::string path = JoinPath(directory, listed.name);
    Index& i = *index;
    opened->indexes_.push_back(std::move(index));
    Status status = fs.Open(path, Access::kReadWrite, Share::kShared, &i.file);
    std::uint64_t size = 0;
    if (status.ok()) status = opened->ReadHeaderAgain(i, &size);
    if (!status.ok()) {
      i.file.reset();
      opened->Drop(i, status.error().message, false);
      continue;
    }
    std::string reason;
    if (!KeyExpression::Compile(i.header.keyExpression, opened->table_->Layout(), &i.expression,
                                &reason)) {
      opened->Drop(i, reason, false);
      continue;
    }
    reason = RefusalOf(i.header, i.expression);
    if (!reason.empty()) {
      opened->Drop(i, reason, false);
      continue;
    }
    i.rebuildable = true;
  }
  *set = std::move(opened);
  return Status::Ok();
}

IndexSet::~IndexSet() { (void)Close(); }

void IndexSet::Drop(Index& index, const std::string& reason, bool rebuildable) {
  index.state = IndexState::kNotKept;
  // Called where the index is not locked by this set: the prediction takes its shared lock.
  index.rebuildable = index.rebuildable && rebuildable && RebuildWouldBuild(index);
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
  if (!index.fits[0] && !index.fits[1]) index.fits[0] = index.fits[1] = true;
  return Status::Ok();
}

bool IndexSet::RebuildWouldBuild(Index& index) {
  if (!LockOne(index, LockMode::kShared).ok()) return false;
  std::uint64_t size = 0;
  Status read = ReadHeaderAgain(index, &size);
  if (read.ok()) read = ReadShownOrder(index, size);
  UnlockOne(index);
  if (!read.ok()) return false;
  if (index.OrderKnown()) return true;
  bool moves = false;
  const std::size_t length = index.expression.Length();
  const Status keys = ForEachKey(index.expression, index.Order(), *table_,
                                 [&moves, length](std::uint32_t, const std::uint8_t* key) {
                                   moves = HoldsMovedByte(key, length);
                                   return !moves;
                                 });
  return keys.ok() && !moves;
}

Status IndexSet::ReadHeaderAgain(Index& index, std::uint64_t* fileSize) {
  ACE_RETURN_IF_ERROR(index.file->Size(fileSize));
  std::uint8_t page[kPageSize] = {};
  std::size_t got = 0;
  ACE_RETURN_IF_ERROR(index.file->ReadAt(0, page, kPageSize, &got));
  Header header;
  ACE_RETURN_IF_ERROR(ParseHeader(index.file->Path(), page, *fileSize, &header));
  const bool first = index.header.keySize == 0;
  if (!first &&
      (header.keySize != index.header.keySize ||
       header.keyExpression != index.header.keyExpression ||
       header.maxItems != index.header.maxItems || header.halfItems != index.header.halfItems ||
       header.unique != index.header.unique || header.descending != index.header.descending ||
       header.forExpression != index.header.forExpression)) {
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

Status IndexSet::Check() {
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.state == IndexState::kNotKept) continue;
    ACE_RETURN_IF_ERROR(LockOne(index, LockMode::kShared));
    std::uint64_t size = 0;
    Status read = ReadHeaderAgain(index, &size);
    CheckResult result;
    if (read.ok())
      read = CheckIndex(*index.file, index.header, size, index.expression, *table_, &result);
    UnlockOne(index);
    if (!read.ok()) {
      if (read.code() != AE_INDEX_NOT_KEPT && read.code() != AE_CANNOT_OPEN) return read;
      Drop(index, read.error().message, read.code() == AE_CANNOT_OPEN);
      continue;
    }
    if (!result.failure.empty()) {
      Drop(index,
           "Der Index " + index.name + " passt nicht zur Tabelle: " + result.failure +
               kRebuildAdvice,
           true);
      continue;
    }
    index.fits[0] = result.fits[0];
    index.fits[1] = result.fits[1];
    index.state = IndexState::kKept;
  }
  return Status::Ok();
}

const std::uint8_t* IndexSet::Stored(const std::uint8_t* record,
                                     std::vector<std::uint8_t>& room) const {
  room.assign(record, record + table_->Layout().recordLength);
  table_->ToStored(room.data());
  return room.data();
}

void IndexSet::CheckNewKey(std::uint32_t recno, const std::uint8_t* newRecord) {
  newRecord = Stored(newRecord, newStored_);
  std::string reason;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.state != IndexState::kKept || index.OrderKnown()) continue;
    std::vector<std::uint8_t> key(index.expression.Length());
    bool placedAlike = true;
    for (Collation c : {Collation::kBytes, Collation::kGerman}) {
      if (!index.expression.Evaluate(newRecord, c, key.data(), &reason) ||
          HoldsMovedByte(key.data(), key.size())) {
        placedAlike = false;
      }
    }
    if (!placedAlike) {
      Drop(index,
           "seine Schlüssel passen zur Bytefolge wie zur deutschen Folge, und der neue "
           "Schlüssel von Satz " +
               std::to_string(recno) +
               " enthält ein Zeichen, das beide verschieden einordnen (Umlaut oder ß)",
           false);
    }
  }
}

Status IndexSet::Lock() {
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.state != IndexState::kKept || index.locked) continue;
    Status locked = LockOne(index, LockMode::kExclusive);
    std::uint64_t size = 0;
    if (locked.ok()) {
      locked = ReadHeaderAgain(index, &size);
      if (!locked.ok()) UnlockOne(index);
    }
    if (!locked.ok()) {
      for (auto& other : indexes_) {
        if (other->locked && !other->tree->Changed()) {
          other->locked = false;
          UnlockOne(*other);
        }
      }
      if (locked.code() == AE_INDEX_NOT_KEPT || locked.code() == AE_CANNOT_OPEN) {
        Drop(index, locked.error().message, true);
      }
      return locked;
    }
    if (!index.tree || !index.tree->Serves(index.header)) {
      index.tree = std::make_unique<Tree>(*index.file, index.header, size, index.Order());
    }
    index.locked = true;
  }
  return Status::Ok();
}

Status IndexSet::Replace(std::uint32_t recno, const std::uint8_t* oldRecord,
                         const std::uint8_t* newRecord) {
  if (oldRecord != nullptr) oldRecord = Stored(oldRecord, oldStored_);
  newRecord = Stored(newRecord, newStored_);
  Status first;
  std::string reason;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.state != IndexState::kKept) continue;
    if (!index.locked) {
      return MakeError(AE_NOT_LOCKED,
                       "Der Index " + index.file->Path() +
                           " ist nicht zum Ändern gesperrt (AdsLockIndexes fehlt)",
                       index.file->Path());
    }
    const std::size_t length = index.expression.Length();
    keys_.resize(2 * length);
    std::uint8_t* oldKey = keys_.data();
    std::uint8_t* newKey = keys_.data() + length;
    Status changed;
    if ((oldRecord != nullptr &&
         !index.expression.Evaluate(oldRecord, index.Order(), oldKey, &reason)) ||
        !index.expression.Evaluate(newRecord, index.Order(), newKey, &reason)) {
      changed =
          MakeError(AE_INDEX_NOT_KEPT,
                    "Der Index " + index.name + ", Satz " + std::to_string(recno) + ": " + reason,
                    index.file->Path());
    } else if (oldRecord == nullptr) {
      changed = index.tree->Insert(newKey, recno);
    } else if (std::memcmp(oldKey, newKey, length) == 0) {
      continue;
    } else {
      changed = index.tree->Remove(oldKey, recno);
      if (changed.ok()) changed = index.tree->Insert(newKey, recno);
    }
    if (changed.ok()) continue;
    if (changed.code() != AE_INDEX_NOT_KEPT) return changed;
    Status written = Release(index);
    index.tree.reset();
    Drop(index, changed.error().message + kRebuildAdvice, true);
    if (first.ok()) first = std::move(changed);
    if (!written.ok()) return written;
  }
  return first;
}

Status IndexSet::Release(Index& index) {
  if (index.tree->Changed()) index.unsynced = true;
  Status written = index.tree->WriteChanged();
  index.locked = false;
  UnlockOne(index);
  if (!written.ok() || index.tree->CachedPages() > kCacheLimit) index.tree.reset();
  return written;
}

Status IndexSet::Write(bool sync) {
  Status first;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (index.locked) {
      Status written = Release(index);
      if (first.ok() && !written.ok()) first = std::move(written);
    }
    if (sync && index.unsynced && index.file) {
      Status synced = index.file->Sync();
      index.unsynced = false;
      if (first.ok() && !synced.ok()) first = std::move(synced);
    }
  }
  return first;
}

Status IndexSet::Rebuild() {
  Status first;
  for (auto& owned : indexes_) {
    Index& index = *owned;
    if (!index.rebuildable) continue;
    if (index.locked) ACE_RETURN_IF_ERROR(Release(index));
    index.tree.reset();
    ACE_RETURN_IF_ERROR(LockOne(index, LockMode::kExclusive));
    std::uint64_t size = 0;
    Status built = ReadHeaderAgain(index, &size);
    // The order the present keys show; where they show none or both, keys that both orders
    // place alike are built in byte order and others refused.
    if (built.ok() && index.state != IndexState::kKept) built = ReadShownOrder(index, size);
    std::vector<std::uint32_t> order;
    std::vector<std::uint8_t> keys;
    if (built.ok()) built = SortedKeys(index.expression, index.Order(), *table_, &order, &keys);
    // Keys without a byte the orders place differently stand alike in both (and UPPER() met no
    // ä, ö or ü, which would stay in the byte order's key).
    if (built.ok() && !index.OrderKnown() && HoldsMovedByte(keys.data(), keys.size())) {
      built = MakeError(AE_INDEX_NOT_KEPT,
                        "Der Index " + index.name +
                            " wurde nicht neu aufgebaut: seine Sortierfolge (Bytefolge oder "
                            "deutsche Folge) ist aus ihm nicht zu erkennen, und Schlüssel "
                            "enthalten Umlaute oder ß, die beide verschieden einordnen",
                        index.file->Path());
    }
    if (built.ok()) built = BuildIndex(*index.file, index.header, size, order, keys);
    if (built.ok()) built = index.file->Sync();
    UnlockOne(index);
    if (built.ok()) {
      index.state = IndexState::kKept;
      index.reason.clear();
      continue;
    }
    // What the rebuild could not build, it cannot build at the next call either.
    if (built.code() == AE_INDEX_NOT_KEPT || built.code() == AE_CANNOT_OPEN) {
      Drop(index, built.error().message, false);
    }
    if (first.ok()) first = std::move(built);
  }
  return first;
}

Status IndexSet::Close() {
  Status written = Write(true);
  for (auto& owned : indexes_) owned->file.reset();
  return written;
}

}  // namespace ace::ntx
