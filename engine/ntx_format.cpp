/*
 * Reads and writes header pages and edits node pages of an NTX file in memory; the file access
 * itself is left to the caller. ParseHeader refuses sizes that would not fit a page, and the node
 * code relies on the maxItems and itemSize it is given. A node is edited by moving the two-byte
 * offsets at its start while the keys stay where they lie, so its max + 1 offsets must name
 * distinct items. CheckAndRepair establishes this for a page read from the file, Clear for a new
 * one.
 */
#include "ntx_format.h"

#include <algorithm>
#include <vector>

namespace ace::ntx {
namespace {

// The first byte after the offsets of a page's max + 1 items.
std::uint32_t ItemsStart(std::uint16_t maxItems) { return 2u + 2u * (maxItems + 1u); }

// Text up to its NUL within room bytes; false when there is no NUL.
bool TextField(const std::uint8_t* page, std::size_t at, std::size_t room, std::string* text) {
  const auto* begin = reinterpret_cast<const char*>(page + at);
  const std::size_t length = strnlen(begin, room);
  // room counts the NUL, so the longest text accepted has room - 1 bytes: 255 for an expression,
  // 11 for a tag name.
  if (length == room) return false;
  text->assign(begin, length);
  return true;
}

std::string Hex16(std::uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

}  // namespace

Error NotAnIndex(const std::string& path, const std::string& check) {
  return MakeError(AE_CANNOT_OPEN,
                   "Die Datei " + path + " ist kein gültiger Clipper-Index: " + check, path);
}

Status ParseHeader(const std::string& path, const std::uint8_t* page, std::uint64_t fileSize,
                   Header* header) {
  // Filled apart from *header, which stays untouched when a check fails.
  Header h;
  if (fileSize < std::uint64_t{2} * kPageSize) {
    return NotAnIndex(path, "sie ist " + std::to_string(fileSize) +
                                " Bytes groß, kleiner als Kopf und eine Seite (2048 Bytes)");
  }
  if (fileSize % kPageSize != 0) {
    return NotAnIndex(path, "ihre Größe " + std::to_string(fileSize) +
                                " ist kein Vielfaches der Seitengröße 1024");
  }
  h.signature = Get16(page + kSignatureAt);
  if (h.signature != kSignaturePlain && h.signature != kSignatureWithFor) {
    return NotAnIndex(
        path, "die Kennung " + Hex16(h.signature) + " ist weder 0x0006 noch 0x0007 (Clipper 5)");
  }
  h.counter = Get16(page + kCounterAt);
  h.root = Get32(page + kRootAt);
  h.firstFree = Get32(page + kFreeAt);
  h.itemSize = Get16(page + kItemSizeAt);
  h.keySize = Get16(page + kKeySizeAt);
  h.keyDecimals = Get16(page + kKeyDecimalsAt);
  h.maxItems = Get16(page + kMaxItemsAt);
  h.halfItems = Get16(page + kHalfItemsAt);
  // The key size is checked before the page capacity below: with at most 256 bytes per key an item
  // has at most 264, and the 32-bit product there cannot overflow even for 65535 keys.
  if (h.keySize == 0 || h.keySize > kMaxKeySize) {
    return NotAnIndex(path, "die Schlüssellänge " + std::to_string(h.keySize) +
                                " liegt nicht zwischen 1 und 256");
  }
  if (h.itemSize != h.keySize + 8) {
    return NotAnIndex(path, "die Eintragslänge " + std::to_string(h.itemSize) +
                                " ist nicht die Schlüssellänge + 8 (" +
                                std::to_string(h.keySize + 8) + ")");
  }
  if (h.keyDecimals > h.keySize) {
    return NotAnIndex(path, "der Schlüssel hat mehr Nachkommastellen als Zeichen");
  }
  // One item more than maxItems must fit, since the last one carries only a child. With 10-byte
  // keys an item has 18 bytes: 50 keys need 104 + 51 * 18 = 1022 bytes and pass, 51 need 106 + 52
  // * 18 = 1042 and fail.
  if (h.maxItems < 2 || ItemsStart(h.maxItems) + (h.maxItems + 1u) * h.itemSize > kPageSize) {
    return NotAnIndex(path, std::to_string(h.maxItems) + " Schlüssel je Seite der Länge " +
                                std::to_string(h.keySize) + " passen nicht in eine Seite");
  }
  if (h.halfItems < 1 || h.halfItems > h.maxItems / 2) {
    return NotAnIndex(path, "die halbe Seite (" + std::to_string(h.halfItems) +
                                " Schlüssel) passt nicht zu " + std::to_string(h.maxItems) +
                                " Schlüsseln je Seite");
  }
  if (!IsPageReference(h.root, fileSize)) {
    return NotAnIndex(path,
                      "die Wurzelseite " + std::to_string(h.root) + " ist keine Seite der Datei");
  }
  if (h.firstFree != 0 && !IsPageReference(h.firstFree, fileSize)) {
    return NotAnIndex(path, "die erste freie Seite " + std::to_string(h.firstFree) +
                                " ist keine Seite der Datei");
  }
  if (!TextField(page, kKeyExpressionAt, kExpressionRoom, &h.keyExpression) ||
      h.keyExpression.empty()) {
    return NotAnIndex(path, "der Schlüsselausdruck ist leer oder nicht abgeschlossen");
  }
  const std::uint8_t unique = page[kUniqueAt];
  const std::uint8_t descending = page[kDescendingAt];
  if (unique > 1 || descending > 1) {
    return NotAnIndex(path, "die Kennzeichen für eindeutig und absteigend sind nicht 0 oder 1");
  }
  h.unique = unique == 1;
  h.descending = descending == 1;
  if (!TextField(page, kForExpressionAt, kExpressionRoom, &h.forExpression)) {
    return NotAnIndex(path, "die FOR-Bedingung ist nicht abgeschlossen");
  }
  // A tag name without a NUL is dropped rather than refused, unlike the two expressions.
  if (!TextField(page, kTagNameAt, kTagNameRoom, &h.tagName)) h.tagName.clear();
  *header = std::move(h);
  return Status::Ok();
}

void UpdateHeader(const Header& header, std::uint8_t* page) {
  Put16(page + kCounterAt, header.counter);
  Put32(page + kRootAt, header.root);
  Put32(page + kFreeAt, header.firstFree);
}

void EncodeHeader(const Header& header, std::uint8_t* page) {
  // The zeros also end the texts: the copies below take at most room - 1 bytes, so a longer text
  // is cut and still has its NUL.
  std::memset(page, 0, kPageSize);
  Put16(page + kSignatureAt, header.signature);
  UpdateHeader(header, page);
  Put16(page + kItemSizeAt, header.itemSize);
  Put16(page + kKeySizeAt, header.keySize);
  Put16(page + kKeyDecimalsAt, header.keyDecimals);
  Put16(page + kMaxItemsAt, header.maxItems);
  Put16(page + kHalfItemsAt, header.halfItems);
  std::memcpy(page + kKeyExpressionAt, header.keyExpression.data(),
              std::min(header.keyExpression.size(), kExpressionRoom - 1));
  page[kUniqueAt] = header.unique ? 1 : 0;
  page[kDescendingAt] = header.descending ? 1 : 0;
  std::memcpy(page + kForExpressionAt, header.forExpression.data(),
              std::min(header.forExpression.size(), kExpressionRoom - 1));
  std::memcpy(page + kTagNameAt, header.tagName.data(),
              std::min(header.tagName.size(), kTagNameRoom - 1));
}

void Page::InsertEntry(std::uint16_t slot, std::uint32_t child, std::uint32_t recno,
                       const std::uint8_t* key, std::uint16_t keySize) {
  const std::uint16_t count = Count();
  // The item behind the last child is unused and takes the new key. With 3 keys and slot 1,
  // offsets 3, 2 and 1 move to 4, 3 and 2, and slot 1 gets the old offset 4; without this, two
  // slots would share an item.
  const std::uint16_t spare = ItemOffset(count + 1);
  for (std::uint16_t s = count + 1; s > slot; --s) SetItemOffset(s, ItemOffset(s - 1));
  SetItemOffset(slot, spare);
  SetChild(slot, child);
  SetEntry(slot, recno, key, keySize);
  SetCount(count + 1);
}

void Page::RemoveEntry(std::uint16_t slot) {
  const std::uint16_t count = Count();
  // The freed item goes behind the new last child, to the slot where InsertEntry looks for its
  // spare one.
  const std::uint16_t freed = ItemOffset(slot);
  for (std::uint16_t s = slot; s < count; ++s) SetItemOffset(s, ItemOffset(s + 1));
  SetItemOffset(count, freed);
  SetCount(count - 1);
}

void Page::Clear(std::uint16_t maxItems, std::uint16_t itemSize) {
  bytes_.fill(0);
  for (std::uint16_t s = 0; s <= maxItems; ++s) {
    SetItemOffset(s, static_cast<std::uint16_t>(ItemsStart(maxItems) + s * itemSize));
  }
}

std::string Page::CheckAndRepair(std::uint16_t maxItems, std::uint16_t itemSize) {
  const std::uint16_t count = Count();
  if (count > maxItems) {
    return "sie zählt " + std::to_string(count) + " Schlüssel, höchstens " +
           std::to_string(maxItems) + " passen";
  }
  const std::uint32_t first = ItemsStart(maxItems);
  const std::uint32_t last = kPageSize - itemSize;
  // Whether the first `slots` offsets lie in the item area and no two items overlap. Inserts and
  // removals leave the offsets out of order; once they are sorted, comparing neighbours is enough.
  auto apart = [&](std::uint16_t slots) {
    std::vector<std::uint16_t> offsets;
    for (std::uint16_t s = 0; s < slots; ++s) {
      if (ItemOffset(s) < first || ItemOffset(s) > last) return false;
      offsets.push_back(ItemOffset(s));
    }
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t i = 1; i < offsets.size(); ++i) {
      if (offsets[i] - offsets[i - 1] < itemSize) return false;
    }
    return true;
  };
  // count + 1 because slot count holds the last child.
  if (!apart(count + 1)) return "die Verweise auf ihre Einträge liegen außerhalb oder übereinander";
  // Unused offsets only matter to a later InsertEntry, so damage there is mended and not reported.
  if (apart(maxItems + 1)) return {};
  // The items in use, laid out one after the other.
  Page laidOut;
  laidOut.Clear(maxItems, itemSize);
  for (std::uint16_t s = 0; s <= count; ++s) {
    std::memcpy(laidOut.Item(s), Item(s), itemSize);
  }
  laidOut.SetCount(count);
  *this = laidOut;
  return {};
}

}  // namespace ace::ntx
