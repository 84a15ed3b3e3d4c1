/*
 * Goes through the B-tree depth first with an explicit stack, one page copy for each level from
 * the root to the current page, then follows the chain of free pages. Run drives the walk, while
 * Enter pushes and checks a page. Trouble takes two ways: a refused read returns as a Status, but
 * structural damage is written to the shared result with Ok returned, so callers must look at
 * damage as well. Tree and chain share one bitmap of reached pages, which finds a page used by
 * both.
 */
#include "ntx_walk.h"

#include <vector>

#include "ntx_read_ahead.h"
#include "ntx_tree.h"

namespace ace::ntx {
namespace {

// An inner page with two keys goes child 0, key 0, child 1, key 1, child 2.
struct Level {
  Page page;
  std::uint16_t slot = 0;  // the next child to go down to, or the next key
  bool descended = false;  // the child at slot has been visited
};

class Walker {
 public:
  Walker(File& file, const Header& header, std::uint64_t fileSize, WalkResult* result)
      : file_(file),
        header_(header),
        fileSize_(fileSize),
        result_(result),
        seen_(fileSize / kPageSize, false) {}

  Status Run(const std::function<void(const std::uint8_t*, std::uint32_t)>& visit) {
    std::vector<Level> stack;
    // Enter refuses a page beyond this depth, so the stack never reallocates and moves its pages.
    stack.reserve(kMaxDepth);
    ACE_RETURN_IF_ERROR(Enter(header_.root, &stack));
    std::vector<std::uint8_t> previous(header_.keySize);
    bool havePrevious = false;
    while (!stack.empty() && result_->damage.empty()) {
      Level& level = stack.back();
      const Page& page = level.page;
      if (!page.IsLeaf() && !level.descended) {
        level.descended = true;
        ACE_RETURN_IF_ERROR(Enter(page.Child(level.slot), &stack));
        continue;
      }
      // An inner page gets here only after its last child; an empty root leaf leaves at once,
      // giving no keys.
      if (level.slot == page.Count()) {
        stack.pop_back();
        continue;
      }
      const std::uint8_t* key = page.Key(level.slot);
      const std::uint32_t recno = page.Recno(level.slot);
      if (havePrevious) {
        for (int c = 0; c < kCollationCount; ++c) {
          // Equal keys fit. Once an order has failed it is not compared again, which keeps the
          // record of the first break.
          if (result_->fits[c] &&
              CompareKeys(static_cast<Collation>(c), previous.data(), key, header_.keySize) > 0) {
            result_->fits[c] = false;
            result_->outOfOrderAt[c] = recno;
          }
        }
      }
      if (!result_->highBytes) result_->highBytes = HoldsHighByte(key, header_.keySize);
      // Copied because key points into a page that may be popped before the next comparison.
      std::copy(key, key + header_.keySize, previous.begin());
      havePrevious = true;
      ++result_->keys;
      visit(key, recno);
      ++level.slot;
      level.descended = false;
    }
    if (!result_->damage.empty()) return Status::Ok();
    return WalkFreeChain();
  }

 private:
  bool Mark(std::uint32_t offset, const char* what) {
    if (!IsPageReference(offset, fileSize_)) {
      result_->damage =
          std::string(what) + " " + std::to_string(offset) + " ist keine Seite der Datei";
      return false;
    }
    // The bitmap is indexed without a bounds check, so the reference is checked first. Offset 3072
    // is bit 3.
    if (seen_[offset / kPageSize]) {
      result_->damage = "die Seite bei " + std::to_string(offset) + " wird zweimal erreicht";
      return false;
    }
    seen_[offset / kPageSize] = true;
    return true;
  }

  Status Enter(std::uint32_t offset, std::vector<Level>* stack) {
    if (stack->size() >= kMaxDepth) {
      result_->damage = "der Baum ist tiefer als 40 Seiten";
      return Status::Ok();
    }
    if (!Mark(offset, "der Verweis auf die Seite")) return Status::Ok();
    stack->emplace_back();
    Page& page = stack->back().page;
    std::size_t got = 0;
    ACE_RETURN_IF_ERROR(pages_.Read(offset, page.Bytes(), &got));
    std::string wrong = got == kPageSize ? CheckNode(&page, header_, fileSize_)
                                         : std::string("sie endet hinter der Datei");
    if (wrong.empty() && page.IsLeaf()) {
      // Zero means no leaf yet; a root that is itself a leaf sets 1.
      if (leafDepth_ == 0) leafDepth_ = stack->size();
      if (leafDepth_ != stack->size()) wrong = "ihre Blätter liegen nicht alle gleich tief";
    }
    if (wrong.empty() && page.Count() == 0 && stack->size() > 1) {
      wrong = "sie ist leer, aber nicht die Wurzel";
    }
    if (!wrong.empty()) {
      result_->damage = "die Seite bei " + std::to_string(offset) + ": " + wrong;
      return Status::Ok();
    }
    ++result_->nodePages;
    return Status::Ok();
  }

  Status WalkFreeChain() {
    std::uint32_t offset = header_.firstFree;
    // Ends even on a looped chain, since Mark refuses a page met again.
    while (offset != 0) {
      if (!Mark(offset, "die freie Seite")) return Status::Ok();
      Page page;
      std::size_t got = 0;
      ACE_RETURN_IF_ERROR(file_.ReadAt(offset, page.Bytes(), kPageSize, &got));
      const std::uint16_t item = page.ItemOffset(0);
      // The next reference takes four bytes, so in a page of 1024 its item starts at 1020 at the
      // latest.
      if (got != kPageSize || item < 2 || item > kPageSize - 4) {
        result_->damage = "die freie Seite bei " + std::to_string(offset) + " nennt keine nächste";
        return Status::Ok();
      }
      ++result_->freePages;
      offset = page.Child(0);
    }
    return Status::Ok();
  }

  File& file_;
  const Header& header_;
  std::uint64_t fileSize_;
  WalkResult* result_;
  std::vector<bool> seen_;
  std::size_t leafDepth_ = 0;
  // Initialized from file_, so it must stay declared after it.
  ReadAhead pages_{file_};
};

}  // namespace

Status WalkIndex(File& file, const Header& header, std::uint64_t fileSize,
                 const std::function<void(const std::uint8_t*, std::uint32_t)>& visit,
                 WalkResult* result) {
  *result = WalkResult{};
  Walker walker(file, header, fileSize, result);
  return walker.Run(visit);
}

}  // namespace ace::ntx
