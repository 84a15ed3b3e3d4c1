/*
 * Searches and changes the B-tree of an index, whose inner pages hold keys of records just as its
 * leaves do. Load reads a page once, checks it and keeps it in memory; changes are made there and
 * noted by MarkChanged until WriteChanged puts them into the file. A Path lists page offsets and
 * slots from the root down: Descend and Find build it, InsertAt and Rebalance climb back along it
 * to split or merge. Insert, Holds and Remove share path_, so each builds it anew.
 */
#include "ntx_tree.h"

#include <algorithm>
#include <cstring>

namespace ace::ntx {

std::string CheckNode(Page* page, const Header& header, std::uint64_t fileSize) {
  std::string wrong = page->CheckAndRepair(header.maxItems, header.itemSize);
  if (!wrong.empty()) return wrong;
  const bool leaf = page->IsLeaf();
  // A page has one child more than keys, so the slot Count() is checked too.
  for (std::uint16_t s = 0; s <= page->Count(); ++s) {
    const std::uint32_t child = page->Child(s);
    if (leaf ? child != 0 : !IsPageReference(child, fileSize)) {
      return "ihr Verweis Nummer " + std::to_string(s + 1) + " (" + std::to_string(child) +
             ") ist " + (leaf ? "in einem Blatt nicht 0" : "keine Seite der Datei");
    }
  }
  return {};
}

Tree::Tree(File& file, const Header& header, std::uint64_t fileSize, Collation collation)
    : file_(file), header_(header), fileEnd_(fileSize), collation_(collation) {}

Error Tree::Damaged(std::uint32_t offset, const std::string& what) const {
  return MakeError(AE_INDEX_NOT_KEPT,
                   "Der Index " + file_.Path() + " ist beschädigt: die Seite bei " +
                       std::to_string(offset) + ": " + what,
                   file_.Path());
}

// Gives the page's place in memory. A new place holds no page yet, so the caller must fill it or
// call Uncache. Slabs stay where they are, so Page pointers remain valid while pages_ grows.
Page* Tree::Cache(std::uint32_t offset) {
  const std::size_t number = offset / kPageSize;
  if (number >= pages_.size()) {
    pages_.resize(std::max<std::size_t>(number + 1, fileEnd_ / kPageSize), nullptr);
    isDirty_.resize(pages_.size(), false);
  }
  if (pages_[number] != nullptr) return pages_[number];
  if (slabs_.empty() || slabUsed_ == kSlabPages) {
    // Not zeroed: a page is read whole, or zeroed when it is new (Allocate).
    slabs_.push_back(std::unique_ptr<Page[]>(new Page[kSlabPages]));
    slabUsed_ = 0;
  }
  ++cached_;
  pages_[number] = &slabs_.back()[slabUsed_++];
  return pages_[number];
}

void Tree::Uncache(std::uint32_t offset) {
  pages_[offset / kPageSize] = nullptr;
  --cached_;
}

Status Tree::Load(std::uint32_t offset, Page** page) {
  if (Page* cached = Cached(offset)) {
    *page = cached;
    return Status::Ok();
  }
  // Entered before it is read, so a failure must take it out again, or the next Load would hand
  // out the bad page as a checked one.
  Page* loaded = Cache(offset);
  std::size_t got = 0;
  Status read = readAhead_.Read(offset, loaded->Bytes(), &got);
  if (read.ok() && got != kPageSize) read = Damaged(offset, "sie liegt hinter dem Ende der Datei");
  if (read.ok()) {
    const std::string wrong = CheckNode(loaded, header_, fileEnd_);
    if (!wrong.empty()) read = Damaged(offset, wrong);
  }
  if (!read.ok()) {
    Uncache(offset);
    return read;
  }
  *page = loaded;
  return Status::Ok();
}

// The page must have been loaded or allocated before, as nothing is read here. isDirty_ keeps an
// offset from entering dirty_ twice.
Page* Tree::MarkChanged(std::uint32_t offset) {
  const std::size_t number = offset / kPageSize;
  if (!isDirty_[number]) {
    isDirty_[number] = true;
    dirty_.push_back(offset);
  }
  return pages_[number];
}

// Takes the head of the free list, or else room behind the end of the file, which itself grows
// only when WriteChanged writes the page.
Status Tree::Allocate(std::uint32_t* offset, Page** page) {
  if (header_.firstFree != 0) {
    const std::uint32_t taken = header_.firstFree;
    Page* cached = Cached(taken);
    if (cached == nullptr) {
      Page* read = Cache(taken);
      std::size_t got = 0;
      // Read without CheckNode: of a free page only the reference to the next one counts.
      // ItemOffset(0) is bounded so that the 4 bytes of Child(0) lie inside the page.
      Status status = file_.ReadAt(taken, read->Bytes(), kPageSize, &got);
      if (status.ok() &&
          (got != kPageSize || read->ItemOffset(0) < 2 || read->ItemOffset(0) > kPageSize - 4)) {
        status = Damaged(taken, "die freie Seite nennt keine nächste");
      }
      if (!status.ok()) {
        Uncache(taken);
        return status;
      }
      cached = read;
    }
    const std::uint32_t next = cached->Child(0);
    if (next != 0 && !IsPageReference(next, fileEnd_)) {
      return Damaged(
          taken, "die nächste freie Seite " + std::to_string(next) + " ist keine Seite der Datei");
    }
    header_.firstFree = next;
    *offset = taken;
  } else {
    if (fileEnd_ + kPageSize > UINT32_MAX) {
      return MakeError(AE_INDEX_NOT_KEPT,
                       "Der Index " + file_.Path() + " kann nicht über 4 GiB wachsen",
                       file_.Path());
    }
    *offset = static_cast<std::uint32_t>(fileEnd_);
    fileEnd_ += kPageSize;
    // Slab memory is not initialised; without this its leftovers could reach the file.
    std::memset(Cache(*offset)->Bytes(), 0, kPageSize);
  }
  *page = MarkChanged(*offset);
  (*page)->Clear(header_.maxItems, header_.itemSize);
  return Status::Ok();
}

// Puts the page at the head of the free list, with the former head in Child(0), where Allocate
// looks for it.
void Tree::Free(std::uint32_t offset) {
  Page* page = MarkChanged(offset);
  page->Clear(header_.maxItems, header_.itemSize);
  page->SetChild(0, header_.firstFree);
  header_.firstFree = offset;
}

// The limit also ends a descent through a damaged file whose references run in a circle.
Status Tree::Push(Path* path, std::uint32_t offset, std::uint16_t slot) {
  if (path->size() >= kMaxDepth) return Damaged(offset, "der Baum ist tiefer als 40 Seiten");
  path->emplace_back(offset, slot);
  return Status::Ok();
}

// Appends the way from the root to a leaf, with the slot taken in each page. Among the keys A B B
// C, B gives slot 1 without afterEqual, the first key not below it, and slot 3 with it, the first
// key above.
Status Tree::Descend(const std::uint8_t* key, bool afterEqual, Path* path) {
  std::uint32_t offset = header_.root;
  while (true) {
    Page* page = nullptr;
    ACE_RETURN_IF_ERROR(Load(offset, &page));
    std::uint16_t low = 0;
    std::uint16_t high = page->Count();
    while (low < high) {
      const std::uint16_t mid = static_cast<std::uint16_t>((low + high) / 2);
      const int c = Compare(page->Key(mid), key);
      if (c < 0 || (afterEqual && c == 0)) {
        low = static_cast<std::uint16_t>(mid + 1);
      } else {
        high = mid;
      }
    }
    ACE_RETURN_IF_ERROR(Push(path, offset, low));
    if (page->IsLeaf()) return Status::Ok();
    offset = page->Child(low);
  }
}

// A new key goes behind those equal to it. It is copied to carried_ because InsertAt overwrites
// its key at a split.
Status Tree::Insert(const std::uint8_t* key, std::uint32_t recno) {
  path_.clear();
  ACE_RETURN_IF_ERROR(Descend(key, true, &path_));
  carried_.assign(key, key + header_.keySize);
  return InsertAt(&path_, recno, carried_, 0, 0);
}

// Inserts key at the slot the path ends with; a leaf has 0 for both children. A full page is
// split, and the next round inserts its middle key one level up, with the two halves as children.
Status Tree::InsertAt(Path* path, std::uint32_t recno, std::vector<std::uint8_t>& key,
                      std::uint32_t leftChild, std::uint32_t rightChild) {
  const std::uint16_t keySize = header_.keySize;
  while (true) {
    const auto [offset, slot] = path->back();
    path->pop_back();
    Page* page = MarkChanged(offset);
    if (page->Count() < header_.maxItems) {
      page->InsertEntry(slot, leftChild, recno, key.data(), keySize);
      page->SetChild(static_cast<std::uint16_t>(slot + 1), rightChild);
      return Status::Ok();
    }
    // Full: the max + 1 keys in order, the first half stay, the middle one goes up, the rest
    // move to a new page on the right.
    const std::uint16_t total = static_cast<std::uint16_t>(page->Count() + 1);
    std::vector<std::uint32_t>& recnos = splitRecnos_;
    std::vector<std::uint32_t>& children = splitChildren_;
    std::vector<std::uint8_t>& keys = splitKeys_;
    recnos.clear();
    children.clear();
    keys.clear();
    // Children 10 20 30 with slot 1, leftChild 20 and rightChild 40 become 10 20 40 30: the old
    // child at slot is left out, as leftChild is that same page.
    for (std::uint16_t s = 0; s < page->Count(); ++s) {
      if (s == slot) {
        recnos.push_back(recno);
        children.push_back(leftChild);
        keys.insert(keys.end(), key.begin(), key.end());
        children.push_back(rightChild);
      } else {
        children.push_back(page->Child(s));
      }
      recnos.push_back(page->Recno(s));
      keys.insert(keys.end(), page->Key(s), page->Key(s) + keySize);
    }
    if (slot == page->Count()) {
      recnos.push_back(recno);
      children.push_back(leftChild);
      keys.insert(keys.end(), key.begin(), key.end());
      children.push_back(rightChild);
    } else {
      children.push_back(page->Child(page->Count()));
    }
    // children now has one before each key and the last one; the entry at `slot` replaced its
    // left child by leftChild and the next one's by rightChild.
    std::uint32_t rightOffset = 0;
    Page* right = nullptr;
    ACE_RETURN_IF_ERROR(Allocate(&rightOffset, &right));
    page = MarkChanged(offset);
    // With maxItems 50 and halfItems 25 there are 51 keys: 0 to 24 stay, 25 goes up and 26 to 50
    // move right, which leaves 25 on each side.
    const std::uint16_t middle = header_.halfItems;
    auto fill = [&](Page* target, std::uint16_t from, std::uint16_t to) {
      target->Clear(header_.maxItems, header_.itemSize);
      for (std::uint16_t i = from; i < to; ++i) {
        target->InsertEntry(static_cast<std::uint16_t>(i - from), children[i], recnos[i],
                            keys.data() + std::size_t{i} * keySize, keySize);
      }
      target->SetChild(static_cast<std::uint16_t>(to - from), children[to]);
    };
    fill(page, 0, middle);
    fill(right, static_cast<std::uint16_t>(middle + 1), total);
    recno = recnos[middle];
    key.assign(keys.data() + std::size_t{middle} * keySize,
               keys.data() + (std::size_t{middle} + 1) * keySize);
    leftChild = offset;
    rightChild = rightOffset;
    if (path->empty()) {
      std::uint32_t rootOffset = 0;
      Page* root = nullptr;
      ACE_RETURN_IF_ERROR(Allocate(&rootOffset, &root));
      root->InsertEntry(0, leftChild, recno, key.data(), keySize);
      root->SetChild(1, rightChild);
      header_.root = rootOffset;
      return Status::Ok();
    }
  }
}

// Moves a path standing behind the last key of its page up to the key that follows: a parent's
// slot is both the child taken and the key after it. An empty path is the end of the index.
Status Tree::Settle(Path* path) {
  while (!path->empty()) {
    Page* page = nullptr;
    ACE_RETURN_IF_ERROR(Load(path->back().first, &page));
    if (path->back().second < page->Count()) return Status::Ok();
    path->pop_back();
  }
  return Status::Ok();
}

// Expects a path that stands on a key. After a key in an inner page comes the leftmost key below
// the child behind it.
Status Tree::Advance(Path* path) {
  Page* page = nullptr;
  ACE_RETURN_IF_ERROR(Load(path->back().first, &page));
  const std::uint16_t next = ++path->back().second;
  if (!page->IsLeaf()) {
    std::uint32_t child = page->Child(next);
    while (true) {
      ACE_RETURN_IF_ERROR(Push(path, child, 0));
      ACE_RETURN_IF_ERROR(Load(child, &page));
      if (page->IsLeaf()) break;
      child = page->Child(0);
    }
  }
  return Settle(path);
}

// Not found is an Ok status with an empty path. Equal keys are not taken to be in record order, so
// they are passed one by one until recno turns up or the key changes.
Status Tree::Find(const std::uint8_t* key, std::uint32_t recno, Path* path) {
  // Down to the first key not below it, then along the equal ones to the record's.
  path->clear();
  ACE_RETURN_IF_ERROR(Descend(key, false, path));
  ACE_RETURN_IF_ERROR(Settle(path));
  while (!path->empty()) {
    Page* page = nullptr;
    ACE_RETURN_IF_ERROR(Load(path->back().first, &page));
    const std::uint16_t slot = path->back().second;
    if (Compare(page->Key(slot), key) != 0) {
      path->clear();
    } else if (page->Recno(slot) == recno) {
      return Status::Ok();
    } else {
      ACE_RETURN_IF_ERROR(Advance(path));
    }
  }
  return Status::Ok();
}

Status Tree::Holds(const std::uint8_t* key, std::uint32_t recno, bool* held) {
  ACE_RETURN_IF_ERROR(Find(key, recno, &path_));
  *held = !path_.empty();
  return Status::Ok();
}

Status Tree::Remove(const std::uint8_t* key, std::uint32_t recno) {
  Path& path = path_;
  ACE_RETURN_IF_ERROR(Find(key, recno, &path));
  if (path.empty()) {
    return MakeError(AE_INDEX_NOT_KEPT,
                     "Der Index " + file_.Path() + " hält den alten Schlüssel von Satz " +
                         std::to_string(recno) + " nicht; er passt nicht mehr zur Tabelle",
                     file_.Path());
  }
  Page* page = nullptr;
  ACE_RETURN_IF_ERROR(Load(path.back().first, &page));
  // A copy, not a reference: the Push below may move the path's elements.
  const auto [found, slot] = path.back();
  if (page->IsLeaf()) {
    MarkChanged(found)->RemoveEntry(slot);
    return Rebalance(&path);
  }
  // An inner key gives way to the last key of its left subtree, which leaves a leaf.
  std::uint32_t child = page->Child(slot);
  Page* leaf = nullptr;
  while (true) {
    ACE_RETURN_IF_ERROR(Load(child, &leaf));
    ACE_RETURN_IF_ERROR(Push(&path, child, leaf->Count()));
    if (leaf->IsLeaf()) break;
    child = leaf->Child(leaf->Count());
  }
  if (leaf->Count() == 0) return Damaged(child, "ein Blatt unter einem Schlüssel ist leer");
  const std::uint16_t last = static_cast<std::uint16_t>(leaf->Count() - 1);
  // The order matters: leaf->Key(last) points into the leaf, so it is copied up before its entry
  // is removed.
  MarkChanged(found)->SetEntry(slot, leaf->Recno(last), leaf->Key(last), header_.keySize);
  MarkChanged(child)->RemoveEntry(last);
  return Rebalance(&path);
}

// Climbs from the page that lost a key while pages hold fewer than halfItems. A key borrowed
// through the parent ends it; a merge takes a key from the parent, so the climb goes on there.
Status Tree::Rebalance(Path* path) {
  const std::uint16_t keySize = header_.keySize;
  const std::uint16_t half = header_.halfItems;
  for (std::size_t i = path->size() - 1; i > 0; --i) {
    const std::uint32_t nodeOffset = (*path)[i].first;
    Page* node = nullptr;
    ACE_RETURN_IF_ERROR(Load(nodeOffset, &node));
    if (node->Count() >= half) return Status::Ok();
    const auto [parentOffset, j] = (*path)[i - 1];
    Page* parent = nullptr;
    ACE_RETURN_IF_ERROR(Load(parentOffset, &parent));
    Page* left = nullptr;
    Page* right = nullptr;
    if (j > 0) ACE_RETURN_IF_ERROR(Load(parent->Child(j - 1), &left));
    if (j < parent->Count()) ACE_RETURN_IF_ERROR(Load(parent->Child(j + 1), &right));
    if (left != nullptr && left->Count() > half) {
      // The separator comes down in front, the left sibling's last key goes up.
      const std::uint16_t sep = static_cast<std::uint16_t>(j - 1);
      left = MarkChanged(parent->Child(sep));
      node = MarkChanged(nodeOffset);
      parent = MarkChanged(parentOffset);
      // Copied down before SetEntry overwrites the separator in the parent; the left sibling's
      // last child comes along in front of it.
      node->InsertEntry(0, left->Child(left->Count()), parent->Recno(sep), parent->Key(sep),
                        keySize);
      const std::uint16_t last = static_cast<std::uint16_t>(left->Count() - 1);
      const std::uint32_t lastChild = left->Child(last);
      parent->SetEntry(sep, left->Recno(last), left->Key(last), keySize);
      left->RemoveEntry(last);
      // The child before the moved key stays with the left page, now as its last one; the child
      // behind that key went to node.
      left->SetChild(left->Count(), lastChild);
      return Status::Ok();
    }
    if (right != nullptr && right->Count() > half) {
      // The separator comes down at the end, the right sibling's first key goes up.
      right = MarkChanged(parent->Child(j + 1));
      node = MarkChanged(nodeOffset);
      parent = MarkChanged(parentOffset);
      node->InsertEntry(node->Count(), node->Child(node->Count()), parent->Recno(j), parent->Key(j),
                        keySize);
      // Taken before RemoveEntry(0), as the keys below this child lie between the old separator
      // and the right page's first key.
      node->SetChild(node->Count(), right->Child(0));
      parent->SetEntry(j, right->Recno(0), right->Key(0), keySize);
      right->RemoveEntry(0);
      return Status::Ok();
    }
    // Merge with a sibling: left part, separator, right part in the left page.
    const std::uint16_t sep = static_cast<std::uint16_t>(left != nullptr ? j - 1 : j);
    const std::uint32_t keptOffset = parent->Child(sep);
    const std::uint32_t goneOffset = parent->Child(sep + 1);
    Page* kept = MarkChanged(keptOffset);
    Page* gone = MarkChanged(goneOffset);
    parent = MarkChanged(parentOffset);
    kept->InsertEntry(kept->Count(), kept->Child(kept->Count()), parent->Recno(sep),
                      parent->Key(sep), keySize);
    for (std::uint16_t s = 0; s < gone->Count(); ++s) {
      kept->InsertEntry(kept->Count(), gone->Child(s), gone->Recno(s), gone->Key(s), keySize);
    }
    kept->SetChild(kept->Count(), gone->Child(gone->Count()));
    parent->RemoveEntry(sep);
    // The child now at sep must be the kept page, not the freed one.
    parent->SetChild(sep, keptOffset);
    Free(goneOffset);
  }
  Page* root = nullptr;
  ACE_RETURN_IF_ERROR(Load((*path)[0].first, &root));
  // Without a key the root has a single child, which becomes the root, and the tree loses a level.
  // A leaf without keys stays as the root of an empty index.
  if (root->Count() == 0 && !root->IsLeaf()) {
    const std::uint32_t oldRoot = (*path)[0].first;
    header_.root = root->Child(0);
    Free(oldRoot);
  }
  return Status::Ok();
}

// Writes the changed pages first, then the header, whose root and free list refer to them. Without
// changed pages nothing is written and the counter stays.
Status Tree::WriteChanged() {
  if (dirty_.empty()) return Status::Ok();
  // Runs of neighbouring pages go out in one write each.
  std::vector<std::uint8_t> run;
  std::uint32_t runStart = 0;
  auto flush = [&]() -> Status {
    if (run.empty()) return Status::Ok();
    ACE_RETURN_IF_ERROR(file_.WriteAt(runStart, run.data(), run.size()));
    run.clear();
    return Status::Ok();
  };
  constexpr std::size_t kRunLimit = std::size_t{1} << 20;
  std::sort(dirty_.begin(), dirty_.end());
  for (std::uint32_t offset : dirty_) {
    // A run also ends at 1 MiB, which bounds the buffer.
    if (!run.empty() && (offset != runStart + run.size() || run.size() >= kRunLimit)) {
      ACE_RETURN_IF_ERROR(flush());
    }
    if (run.empty()) runStart = offset;
    const std::uint8_t* bytes = Cached(offset)->Bytes();
    isDirty_[offset / kPageSize] = false;
    run.insert(run.end(), bytes, bytes + kPageSize);
  }
  ACE_RETURN_IF_ERROR(flush());
  ++header_.counter;
  // Only the first kFreeAt + 4 bytes are written; the rest of the header stays as it is in the
  // file.
  std::uint8_t head[kFreeAt + 4];
  Put16(head + kSignatureAt, header_.signature);
  UpdateHeader(header_, head);
  ACE_RETURN_IF_ERROR(file_.WriteAt(0, head, sizeof head));
  dirty_.clear();
  return Status::Ok();
}

}  // namespace ace::ntx
