#include "ntx_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// Compares a record's key in each order still fitting with the digest of its entry, and drops
// the orders whose key differs. The German key differs from the byte order's only where UPPER()
// met ä, ö or ü, which then stand in the byte order's key. False when the key cannot be made.
bool CompareRecord(const KeyExpression& expression, const std::uint8_t* record, std::uint32_t recno,
                   std::uint64_t entry, std::uint8_t* key, bool fits[kCollationCount],
                   std::uint32_t mismatchAt[kCollationCount], std::string* reason) {
  const std::size_t length = expression.Length();
  auto judge = [&](int c, bool same) {
    if (!same) {
      fits[c] = false;
      mismatchAt[c] = recno;
    }
  };
  bool byteKeyServesBoth = false;
  bool byteKeyMatches = false;
  if (fits[0]) {
    if (!expression.Evaluate(record, Collation::kBytes, key, reason)) return false;
    byteKeyMatches = Digest(key, length) == entry;
    byteKeyServesBoth = !expression.UsesUpper() || !HoldsMovedByte(key, length);
    judge(0, byteKeyMatches);
  }
  if (fits[1]) {
    if (byteKeyServesBoth) {
      judge(1, byteKeyMatches);
    } else {
      if (!expression.Evaluate(record, Collation::kGerman, key, reason)) return false;
      judge(1, Digest(key, length) == entry);
    }
  }
  return true;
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
  if (walk.keys != records) {
    result->failure = "er hält " + std::to_string(walk.keys) + " Schlüssel, die Tabelle hat " +
                      std::to_string(records) + " Sätze";
    return Status::Ok();
  }
  if (!entryFailure.empty()) {
    result->failure = entryFailure;
    return Status::Ok();
  }
  if (!walk.fits[0] && !walk.fits[1]) {
    result->failure = "seine Schlüssel stehen weder in Bytefolge (zuerst bei Satz " +
                      std::to_string(walk.outOfOrderAt[0]) +
                      ") noch in deutscher Folge (bei Satz " +
                      std::to_string(walk.outOfOrderAt[1]) + ")";
    return Status::Ok();
  }
  // Every record's key from its data, in each order the keys still fit.
  bool fits[kCollationCount] = {walk.fits[0], walk.fits[1]};
  std::uint32_t mismatchAt[kCollationCount] = {0, 0};
  const std::uint32_t length = table.Layout().recordLength;
  const std::uint32_t perBlock =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / length));
  std::vector<std::uint8_t> block(std::size_t{perBlock} * length);
  std::vector<std::uint8_t> key(expression.Length());
  std::string reason;
  for (std::uint32_t first = 1; first <= records && (fits[0] || fits[1]);) {
    std::uint32_t got = 0;
    ACE_RETURN_IF_ERROR(table.ReadStoredRecords(first, std::min(perBlock, records - first + 1),
                                                block.data(), &got));
    if (got == 0) {
      result->failure = "die Tabelle wurde während der Prüfung kürzer";
      return Status::Ok();
    }
    for (std::uint32_t i = 0; i < got; ++i) {
      const std::uint32_t recno = first + i;
      const std::uint8_t* record = block.data() + std::size_t{i} * length;
      if (!CompareRecord(expression, record, recno, digests[recno], key.data(), fits, mismatchAt,
                         &reason)) {
        result->failure = "Satz " + std::to_string(recno) + ": " + reason;
        return Status::Ok();
      }
    }
    first += got;
  }
  if (!fits[0] && !fits[1]) {
    const std::uint32_t at = mismatchAt[walk.fits[0] ? 0 : 1];
    result->failure = "der Schlüssel von Satz " + std::to_string(at) +
                      " im Index ist nicht der, den seine Daten ergeben";
    return Status::Ok();
  }
  result->fits[0] = fits[0];
  result->fits[1] = fits[1];
  return Status::Ok();
}

}  // namespace ace::ntx
