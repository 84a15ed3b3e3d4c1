// ntx_tree.h - changing the B-tree of an NTX index: a key in, a key out, with the splits and
// merges of the format, on pages cached in memory until WriteChanged.
//
// A Tree caches what the file holds while nobody else changes it: it is made after the exclusive
// lock and a fresh read of the header, and written before the lock is released. At the next
// lock it serves again when the header is still the one it wrote (Serves): another writer
// would have raised the counter. Keys that compare equal stand in any order among themselves; a new
// one goes after those equal to it. Pages that a merge empties go on the chain of free pages, which
// new pages are taken from before the file grows.
#ifndef VELLAMOR_ENGINE_NTX_TREE_H
#define VELLAMOR_ENGINE_NTX_TREE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine_error.h"
#include "file_system.h"
#include "ntx_collation.h"
#include "ntx_format.h"
#include "ntx_read_ahead.h"

namespace ace::ntx {

class Tree {
 public:
  // header as just read from file (fileSize bytes); keys compared in collation.
  Tree(File& file, const Header& header, std::uint64_t fileSize, Collation collation);

  Status Insert(const std::uint8_t* key, std::uint32_t recno);
  // AE_INDEX_NOT_KEPT when the index holds no entry (key, recno).
  Status Remove(const std::uint8_t* key, std::uint32_t recno);
  // Whether the index holds the entry (key, recno); changes nothing (a reader's shared lock
  // suffices for the tree as long as it lives).
  Status Holds(const std::uint8_t* key, std::uint32_t recno, bool* held);

  bool Changed() const { return !dirty_.empty(); }
  // Whether the file's header (just read under the exclusive lock) is the one this tree wrote or
  // read last, so that its cached pages are still the file's.
  bool Serves(const Header& header) const {
    return header.counter == header_.counter && header.root == header_.root &&
           header.firstFree == header_.firstFree;
  }
  std::size_t CachedPages() const { return cached_; }
  // Writes the changed pages, then the header with the root, the first free page and the
  // counter raised by one. Nothing when nothing changed.
  Status WriteChanged();

 private:
  // A position on the way down: a page and the slot of the key (or child) taken there.
  using Path = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

  Status Load(std::uint32_t offset, Page** page);
  Page* MarkChanged(std::uint32_t offset);
  Status Allocate(std::uint32_t* offset, Page** page);
  void Free(std::uint32_t offset);
  int Compare(const std::uint8_t* a, const std::uint8_t* b) const {
    return CompareKeys(collation_, a, b, header_.keySize);
  }
  Status Push(Path* path, std::uint32_t offset, std::uint16_t slot);
  // Down from the root to a leaf, at each page to the first key above key (afterEqual) or not
  // below it.
  Status Descend(const std::uint8_t* key, bool afterEqual, Path* path);

  // Puts (recno, key) at slot of the page path.back() names, with the children around it; splits
  // full pages upwards, key then carrying the middle key up.
  Status InsertAt(Path* path, std::uint32_t recno, std::vector<std::uint8_t>& key,
                  std::uint32_t leftChild, std::uint32_t rightChild);
  // Moves path.back() to the next key in order; an empty path at the end.
  Status Settle(Path* path);
  Status Advance(Path* path);
  // Down to the entry (key, recno) along the keys equal to key: the path ends at it, or is
  // empty when the index does not hold it.
  Status Find(const std::uint8_t* key, std::uint32_t recno, Path* path);
  // After a page of the path lost a key: borrows from a sibling or merges, upwards.
  Status Rebalance(Path* path);

  Error Damaged(std::uint32_t offset, const std::string& what) const;

  File& file_;
  Header header_;
  std::uint64_t fileEnd_;
  Collation collation_;
  // By page number (offset / 1024); the changed ones by page number too. The pages live in slabs
  // of kSlabPages: a run loads thousands, and one allocation each would cost a malloc and a
  // free apiece.
  static constexpr std::size_t kSlabPages = 256;
  std::vector<Page*> pages_;
  std::vector<std::unique_ptr<Page[]>> slabs_;
  std::size_t slabUsed_ = 0;
  std::size_t cached_ = 0;
  std::vector<bool> isDirty_;
  std::vector<std::uint32_t> dirty_;
  // The way down of the current Insert or Remove and the key an Insert carries up: their room
  // is kept, since a run changes a key for every record it writes.
  Path path_;
  std::vector<std::uint8_t> carried_;
  // A full page's entries and the new one, in order, while it splits (a page of a path index
  // holds six keys: every few keys added split one).
  std::vector<std::uint32_t> splitRecnos_;
  std::vector<std::uint32_t> splitChildren_;
  std::vector<std::uint8_t> splitKeys_;
  // Pages not cached are the file's while the tree serves: nobody else writes under the lock,
  // and another writer raises the counter, which makes a new tree.
  ReadAhead readAhead_{file_};

  Page* Cached(std::uint32_t offset) const {
    const std::size_t page = offset / kPageSize;
    return page < pages_.size() ? pages_[page] : nullptr;
  }
  // The cache's page for offset (its bytes undefined when new); Uncache forgets one whose read
  // failed (its place in the slab stays unused).
  Page* Cache(std::uint32_t offset);
  void Uncache(std::uint32_t offset);
};

// The deepest a tree may be; a deeper path means a loop in the page references.
constexpr std::size_t kMaxDepth = 40;

// Checks a node page read from the file (Page::CheckAndRepair, then the children: all 0 in a
// leaf, else pages of the file). Empty when fine.
std::string CheckNode(Page* page, const Header& header, std::uint64_t fileSize);

}  // namespace ace::ntx

#endif
