// ntx_format.h - the layout of a Clipper index file (NTX) and its checks; README.md describes it
// under "NTX index files".
//
// The file is 1,024-byte pages; page references are file offsets. Page 0 is the header; every
// other page is a node of the B-tree or on the chain of free pages. A node holds n keys and n + 1
// references to children (0 in a leaf): a count, then the offsets (within the page) of max + 1
// items, each item a child reference, a record number and the key. Item i carries key i and the
// child before it; item n carries only the last child. A free page carries the next free page
// in the child reference of its item 0. All numbers little-endian.
#ifndef VELLAMOR_ENGINE_NTX_FORMAT_H
#define VELLAMOR_ENGINE_NTX_FORMAT_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine_error.h"

namespace ace::ntx {

constexpr std::uint32_t kPageSize = 1024;
constexpr std::uint16_t kMaxKeySize = 256;

// Header fields (offsets within page 0).
constexpr std::size_t kSignatureAt = 0;
constexpr std::size_t kCounterAt = 2;
constexpr std::size_t kRootAt = 4;
constexpr std::size_t kFreeAt = 8;
constexpr std::size_t kItemSizeAt = 12;
constexpr std::size_t kKeySizeAt = 14;
constexpr std::size_t kKeyDecimalsAt = 16;
constexpr std::size_t kMaxItemsAt = 18;
constexpr std::size_t kHalfItemsAt = 20;
constexpr std::size_t kKeyExpressionAt = 22;
constexpr std::size_t kExpressionRoom = 256;
constexpr std::size_t kUniqueAt = 278;
constexpr std::size_t kDescendingAt = 280;
constexpr std::size_t kForExpressionAt = 282;
constexpr std::size_t kTagNameAt = 538;
constexpr std::size_t kTagNameRoom = 12;

// The signatures of a plain Clipper 5 index, and of one with a FOR condition.
constexpr std::uint16_t kSignaturePlain = 0x0006;
constexpr std::uint16_t kSignatureWithFor = 0x0007;

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Header {
  std::uint16_t signature = kSignaturePlain;
  std::uint16_t counter = 0;  // raised by every writer, so that readers drop what they cached
  std::uint32_t root = 0;
  std::uint32_t firstFree = 0;  // 0: no free page
  std::uint16_t itemSize = 0;   // key size + 8
  std::uint16_t keySize = 0;
  std::uint16_t keyDecimals = 0;
  std::uint16_t maxItems = 0;   // keys a page holds at most
  std::uint16_t halfItems = 0;  // keys a page other than the root holds at least
  std::string keyExpression;
  bool unique = false;
  bool descending = false;
  std::string forExpression;
  std::string tagName;
};

// The most keys a page of keys of this size holds: count, max + 1 offsets and items.
constexpr std::uint16_t MaxItemsFor(std::uint16_t keySize) {
  return static_cast<std::uint16_t>((kPageSize - 2) / (keySize + 10u) - 1);
}

// Checks page 0 of a file of fileSize bytes and reads it; AE_CANNOT_OPEN naming the check
// ("Die Datei … ist kein gültiger Clipper-Index: …") for anything out of place.
Status ParseHeader(const std::string& path, const std::uint8_t* page, std::uint64_t fileSize,
                   Header* header);
// Writes the fields that change (counter, root, first free page) into the first 12 bytes of
// page 0.
void UpdateHeader(const Header& header, std::uint8_t* page);
// A whole header page of a new index (the tests' and the rebuild's).
void EncodeHeader(const Header& header, std::uint8_t* page);

Error NotAnIndex(const std::string& path, const std::string& check);

// One node page in memory, read and changed through its item offsets.
class Page {
 public:
  std::uint8_t* Bytes() { return bytes_.data(); }
  const std::uint8_t* Bytes() const { return bytes_.data(); }

  std::uint16_t Count() const { return Get16(bytes_.data()); }
  std::uint16_t ItemOffset(std::uint16_t slot) const {
    return Get16(bytes_.data() + 2 + std::size_t{2} * slot);
  }
  std::uint32_t Child(std::uint16_t slot) const { return Get32(Item(slot)); }
  std::uint32_t Recno(std::uint16_t slot) const { return Get32(Item(slot) + 4); }
  const std::uint8_t* Key(std::uint16_t slot) const { return Item(slot) + 8; }
  bool IsLeaf() const { return Child(0) == 0; }

  void SetChild(std::uint16_t slot, std::uint32_t child) { Put32(Item(slot), child); }
  void SetEntry(std::uint16_t slot, std::uint32_t recno, const std::uint8_t* key,
                std::uint16_t keySize) {
    Put32(Item(slot) + 4, recno);
    std::memcpy(Item(slot) + 8, key, keySize);
  }
  // A new key at position slot, whose left child is given; the keys from slot on move right.
  // The page must hold fewer than max keys.
  void InsertEntry(std::uint16_t slot, std::uint32_t child, std::uint32_t recno,
                   const std::uint8_t* key, std::uint16_t keySize);
  // Removes key slot and the child before it.
  void RemoveEntry(std::uint16_t slot);

  // An empty page (no key, no child) with its items laid out one after the other.
  void Clear(std::uint16_t maxItems, std::uint16_t itemSize);

  // Checks a node read from the file: count, offsets of the items in use inside the page and
  // apart. The offsets of items not in use are laid out anew when they are out of place, so that
  // keys can be added. Empty when fine, else what is wrong.
  std::string CheckAndRepair(std::uint16_t maxItems, std::uint16_t itemSize);

 private:
  std::uint8_t* Item(std::uint16_t slot) { return bytes_.data() + ItemOffset(slot); }
  const std::uint8_t* Item(std::uint16_t slot) const { return bytes_.data() + ItemOffset(slot); }
  void SetCount(std::uint16_t count) { Put16(bytes_.data(), count); }
  void SetItemOffset(std::uint16_t slot, std::uint16_t offset) {
    Put16(bytes_.data() + 2 + std::size_t{2} * slot, offset);
  }

  std::array<std::uint8_t, kPageSize> bytes_{};
};

// Whether a page reference can name a page of a file of fileSize bytes.
inline bool IsPageReference(std::uint64_t offset, std::uint64_t fileSize) {
  return offset >= kPageSize && offset % kPageSize == 0 && offset + kPageSize <= fileSize;
}

}  // namespace ace::ntx

#endif
