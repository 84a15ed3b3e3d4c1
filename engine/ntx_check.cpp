#include "ntx_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ntx_tree.h"
#include "ntx_walk.h"

namespace ace::ntx {
namespace {

// A 64-bit digest of a key: records are compared with their entries through it, so that the
// check holds 8 bytes per record, not a key.
std::uint64_t Digest(const std::uint8_t* key, std::size_t length) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, key + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, key + i, length - i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

// The most records kept per order whose key disagrees: more than this many at once are no
// programs at work but an index behind its table.
constexpr std::size_t kMostDisagreeing = 64;

struct Disagreeing {
  std::vector<std::uint32_t> records;  // in record order
  bool overflowed = false;
  void Add(std::uint32_t recno) {
    if (records.size() < kMostDisagreeing) {
      records.push_back(recno);
    } else {
      overflowed = true;
    }
  }
};

// Compares a record's key in each order still in question with the digest of its entry, and
// notes the record where they differ (an order with too many such records is out). The German
// key differs from the byte order's only where UPPER() met ä, ö or ü, which then stand in the
// byte order's key. False when the key cannot be made.
bool CompareRecord(const KeyExpression& expression, const std::uint8_t* record, std::uint32_t recno,
                   std::uint64_t entry, std::uint8_t* key, bool candidate[kCollationCount],
                   Disagreeing disagreeing[kCollationCount], std::string* reason) {
  const std::size_t length = expression.Length();
  auto judge = [&](int c, bool same) {
    if (same) return;
    disagreeing[c].Add(recno);
    if (disagreeing[c].overflowed) candidate[c] = false;
  };
  bool byteKeyServesBoth = false;
  bool byteKeyMatches = false;
  if (candidate[0]) {
    if (!expression.Evaluate(record, Collation::kBytes, key, reason)) return false;
    byteKeyMatches = Digest(key, length) == entry;
    byteKeyServesBoth = !expression.UsesUpper() || !HoldsMovedByte(key, length);
    judge(0, byteKeyMatches);
  }
  if (candidate[1]) {
    if (byteKeyServesBoth) {
      judge(1, byteKeyMatches);
    } else {
      if (!expression.Evaluate(record, Collation::kGerman, key, reason)) return false;
      judge(1, Digest(key, length) == entry);
    }
  }
  return true;
}

std::string KeyOtherThanItsData(std::uint32_t recno) {
  return "der Schlüssel von Satz " + std::to_string(recno) +
         " im Index ist nicht der, den seine Daten ergeben";
}

}  // namespace

Status CheckIndex(File& index, const Header& header, std::uint64_t fileSize,
                  const KeyExpression& expression, Table& table, CheckResult* result) {
  *result = CheckResult{};
  std::uint32_t records = 0;
  ACE_RETURN_IF_ERROR(table.RecordCount(&records));
  std::vector<std::uint64_t> digests(records + std::size_t{1});
  std::vector<bool> listed(records + std::size_t{1}, false);
  std::string entryFailure;
  WalkResult walk;
  ACE_RETURN_IF_ERROR(WalkIndex(
      index, header, fileSize,
      [&](const std::uint8_t* key, std::uint32_t recno) {
        if (!entryFailure.empty()) return;
        if (recno == 0 || recno > records) {
          entryFailure = "er nennt Satz " + std::to_string(recno) + ", die Tabelle hat " +
                         std::to_string(records) + " Sätze";
        } else if (listed[recno]) {
          entryFailure = "er nennt Satz " + std::to_string(recno) + " zweimal";
        } else {
          listed[recno] = true;
          digests[recno] = Digest(key, header.keySize);
        }
      },
      &walk));
  if (!walk.damage.empty()) {
    result->failure = "sein Aufbau ist beschädigt: " + walk.damage;
    return Status::Ok();
  }
  if (!entryFailure.empty()) {
    result->failure = entryFailure;
    return Status::Ok();
  }
  if (!walk.fits[0] && !walk.fits[1]) {
    result->failure =
        "seine Schlüssel stehen in einer unbekannten Sortierfolge: weder in "
        "Bytefolge (zuerst bei Satz " +
        std::to_string(walk.outOfOrderAt[0]) + ") noch in deutscher Folge (bei Satz " +
        std::to_string(walk.outOfOrderAt[1]) + ")";
    result->orderUnknown = true;
    return Status::Ok();
  }
  result->highBytes = walk.highBytes;
  // Every record's key from its data, in each order the keys still fit.
  bool candidate[kCollationCount] = {walk.fits[0], walk.fits[1]};
  Disagreeing disagreeing[kCollationCount];
  Disagreeing missing;  // records without a key
  const std::uint32_t length = table.Layout().recordLength;
  const std::uint32_t perBlock =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / length));
  std::vector<std::uint8_t> block(std::size_t{perBlock} * length);
  std::vector<std::uint8_t> key(expression.Length());
  std::string reason;
  for (std::uint32_t first = 1; first <= records && (candidate[0] || candidate[1]);) {
    std::uint32_t got = 0;
    ACE_RETURN_IF_ERROR(table.ReadRecordsInFileForm(first, std::min(perBlock, records - first + 1),
                                                    block.data(), &got));
    if (got == 0) {
      result->failure = "die Tabelle wurde während der Prüfung kürzer";
      return Status::Ok();
    }
    for (std::uint32_t i = 0; i < got; ++i) {
      const std::uint32_t recno = first + i;
      if (!listed[recno]) {
        missing.Add(recno);
        continue;
      }
      const std::uint8_t* record = block.data() + std::size_t{i} * length;
      if (!CompareRecord(expression, record, recno, digests[recno], key.data(), candidate,
                         disagreeing, &reason)) {
        result->failure = "Satz " + std::to_string(recno) + ": " + reason;
        result->keyUnsure = true;
        return Status::Ok();
      }
    }
    first += got;
  }
  // Still under the index's lock: a record another holder has cannot have got its key yet.
  std::vector<std::uint32_t> inFlight;
  const auto inFlightNow = [&](std::uint32_t recno, bool* locked) -> Status {
    if (std::find(inFlight.begin(), inFlight.end(), recno) != inFlight.end()) {
      *locked = true;
      return Status::Ok();
    }
    ACE_RETURN_IF_ERROR(table.RecordLockedElsewhere(recno, locked));
    if (*locked) inFlight.push_back(recno);
    return Status::Ok();
  };
  bool settled = !missing.overflowed;
  for (std::uint32_t recno : missing.records) {
    bool locked = false;
    if (settled) ACE_RETURN_IF_ERROR(inFlightNow(recno, &locked));
    settled = settled && locked;
  }
  if (!settled) {
    result->failure = "er hält " + std::to_string(walk.keys) + " Schlüssel, die Tabelle hat " +
                      std::to_string(records) + " Sätze";
    return Status::Ok();
  }
  // The record named when both orders fail: the first of the order that fails at fewer (an
  // index in the German order disagrees with the byte order's keys wherever UPPER() met ü).
  std::uint32_t firstStale[kCollationCount] = {0, 0};
  std::size_t stale[kCollationCount] = {0, 0};
  for (int c = 0; c < kCollationCount; ++c) {
    if (!walk.fits[c]) continue;
    if (disagreeing[c].overflowed) stale[c] = kMostDisagreeing + 1;
    for (std::uint32_t recno : disagreeing[c].records) {
      bool locked = false;
      if (candidate[c]) ACE_RETURN_IF_ERROR(inFlightNow(recno, &locked));
      if (locked) continue;
      candidate[c] = false;
      if (firstStale[c] == 0) firstStale[c] = recno;
      ++stale[c];
    }
  }
  if (!candidate[0] && !candidate[1]) {
    const bool german = walk.fits[1] && (!walk.fits[0] || stale[1] < stale[0]);
    result->failure = KeyOtherThanItsData(firstStale[german ? 1 : 0]);
    return Status::Ok();
  }
  result->fits[0] = candidate[0];
  result->fits[1] = candidate[1];
  std::sort(inFlight.begin(), inFlight.end());
  result->inFlight = std::move(inFlight);
  return Status::Ok();
}

Status StillInFlight(File& index, const Header& header, std::uint64_t fileSize,
                     const KeyExpression& expression, Table& table, CheckResult* result) {
  std::vector<std::uint8_t> record(table.Layout().recordLength);
  std::vector<std::uint8_t> key(expression.Length());
  std::vector<std::uint32_t> still;
  std::string reason;
  std::unique_ptr<Tree> trees[kCollationCount];
  for (int c = 0; c < kCollationCount; ++c) {
    if (result->fits[c]) {
      trees[c] = std::make_unique<Tree>(index, header, fileSize, static_cast<Collation>(c));
    }
  }
  for (std::uint32_t recno : result->inFlight) {
    std::uint32_t got = 0;
    ACE_RETURN_IF_ERROR(table.ReadRecordsInFileForm(recno, 1, record.data(), &got));
    if (got == 0) {
      result->failure = "die Tabelle wurde während der Prüfung kürzer";
      return Status::Ok();
    }
    bool held[kCollationCount] = {false, false};
    for (int c = 0; c < kCollationCount; ++c) {
      if (!trees[c]) continue;
      if (!expression.Evaluate(record.data(), static_cast<Collation>(c), key.data(), &reason)) {
        result->failure = "Satz " + std::to_string(recno) + ": " + reason;
        result->keyUnsure = true;
        return Status::Ok();
      }
      ACE_RETURN_IF_ERROR(trees[c]->Holds(key.data(), recno, &held[c]));
    }
    if (held[0] || held[1]) {
      // The key went in where one order puts it: the other is out.
      for (int c = 0; c < kCollationCount; ++c) result->fits[c] = result->fits[c] && held[c];
      continue;
    }
    bool locked = false;
    ACE_RETURN_IF_ERROR(table.RecordLockedElsewhere(recno, &locked));
    if (!locked) {
      result->failure = KeyOtherThanItsData(recno);
      return Status::Ok();
    }
    still.push_back(recno);
  }
  result->inFlight = std::move(still);
  return Status::Ok();
}

}  // namespace ace::ntx
