/*
 * Rebuilds an index in three stages: the table's records become keys block by block, their record
 * numbers are sorted by those keys, and the sorted list is written as a tree from the leaves up.
 * SortedKeys collects what ForEachKey visits and leaves each key at (recno - 1) * key size, where
 * BuildIndex looks it up; sorting moves only the numbers. BuildIndex therefore needs the order and
 * the keys of the same SortedKeys call, with keys as long as the header's key size.
 */
#include "ntx_build.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace ace::ntx {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

// Pages written one after the other from an offset on, a megabyte at a time.
class PageWriter {
 public:
  PageWriter(File& file, std::uint32_t first) : file_(file), next_(first), start_(first) {}
  // The offset is final before the page is written, so a parent can name a child that is still in
  // the buffer.
  std::uint32_t Add(const Page& page) {
    buffer_.insert(buffer_.end(), page.Bytes(), page.Bytes() + kPageSize);
    const std::uint32_t offset = next_;
    next_ += kPageSize;
    return offset;
  }
  Status FlushIfFull() { return buffer_.size() >= (std::size_t{1} << 20) ? Flush() : Status::Ok(); }
  Status Flush() {
    if (!buffer_.empty())
      ACE_RETURN_IF_ERROR(file_.WriteAt(start_, buffer_.data(), buffer_.size()));
    buffer_.clear();
    start_ = next_;
    return Status::Ok();
  }
  std::uint32_t Next() const { return next_; }

 private:
  File& file_;
  std::uint32_t next_;
  // File offset of the buffer's first byte: next_ - start_ equals the buffer's size, and Flush
  // brings the two together again.
  std::uint32_t start_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

Status ForEachKey(const KeyExpression& expression, Collation collation, Table& table,
                  const std::function<bool(std::uint32_t, const std::uint8_t*)>& visit) {
  std::uint32_t records = 0;
  ACE_RETURN_IF_ERROR(table.RecordCount(&records));
  const std::uint32_t length = table.Layout().recordLength;
  // At least one, so that a record longer than a block can still be read.
  const auto perBlock = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / length));
  std::vector<std::uint8_t> block(std::size_t{perBlock} * length);
  std::vector<std::uint8_t> key(expression.Length());
  std::string reason;
  for (std::uint32_t first = 1; first <= records;) {
    std::uint32_t got = 0;
    ACE_RETURN_IF_ERROR(table.ReadRecordsInFileForm(first, std::min(perBlock, records - first + 1),
                                                    block.data(), &got));
    // A short read is fine, as the loop goes on after what came; zero records would keep it at the
    // same place forever.
    if (got == 0) {
      return MakeError(AE_TABLE_CHANGED,
                       "Die Tabelle " + table.FilePath() + " wurde während des Aufbaus kürzer",
                       table.FilePath());
    }
    for (std::uint32_t i = 0; i < got; ++i) {
      if (!expression.Evaluate(block.data() + std::size_t{i} * length, collation, key.data(),
                               &reason)) {
        return MakeError(AE_INDEX_NOT_KEPT,
                         "Satz " + std::to_string(first + i) + " der Tabelle " + table.FilePath() +
                             ": " + reason,
                         table.FilePath());
      }
      if (!visit(first + i, key.data())) return Status::Ok();
    }
    first += got;
  }
  return Status::Ok();
}

Status SortedKeys(const KeyExpression& expression, Collation collation, Table& table,
                  std::vector<std::uint32_t>* order, std::vector<std::uint8_t>* keys) {
  const std::size_t keySize = expression.Length();
  std::uint32_t records = 0;
  keys->clear();
  ACE_RETURN_IF_ERROR(
      ForEachKey(expression, collation, table, [&](std::uint32_t recno, const std::uint8_t* key) {
        keys->insert(keys->end(), key, key + keySize);
        // Visits come in record order from 1, so the last number is also the count of keys.
        records = recno;
        return true;
      }));
  order->resize(records);
  std::iota(order->begin(), order->end(), 1u);
  // Taken after the last insert, since growing the vector may move its storage.
  const std::uint8_t* base = keys->data();
  std::sort(order->begin(), order->end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = CompareKeys(collation, base + std::size_t{a - 1} * keySize,
                              base + std::size_t{b - 1} * keySize, keySize);
    return c != 0 ? c < 0 : a < b;
  });
  return Status::Ok();
}

Status BuildIndex(File& file, const Header& header, std::uint64_t fileSize,
                  std::vector<std::uint32_t> order, const std::vector<std::uint8_t>& keys) {
  std::vector<std::uint32_t> entries = std::move(order);  // record numbers of the level's keys
  const std::uint16_t keySize = header.keySize;
  const std::uint32_t perPage = header.maxItems;
  // Each level has at most half the pages of the one below: twice the leaves bound the tree.
  const std::uint64_t leaves = (entries.size() + 1 + perPage) / (perPage + 1);
  // Page offsets are 32 bits wide. Checked before the first write, so a refusal leaves the file
  // untouched.
  if ((2 * leaves + 2) * kPageSize > UINT32_MAX) {
    return MakeError(AE_INDEX_NOT_KEPT,
                     "Der Index " + file.Path() + " würde größer als 4 GiB und wird nicht gebaut",
                     file.Path());
  }
  PageWriter writer(file, kPageSize);
  std::vector<std::uint32_t>
      children;  // the level's children, one more than its keys; none in leaves
  std::uint32_t root = 0;
  while (true) {
    const std::size_t n = entries.size();
    // Between two neighbouring pages one key moves up, and the rest are spread over the pages.
    // With max 4 and 12 keys: 17 / 5 = 3 pages, 10 keys spread as 4, 3, 3, and 2 moved up; those 2
    // then fit one page, the root. No keys at all still give one page, an empty leaf.
    const std::size_t pages = (n + 1 + perPage) / (perPage + 1);  // ceil((n + 1) / (max + 1))
    const std::size_t spread = n - (pages - 1);
    std::vector<std::uint32_t> upEntries;
    std::vector<std::uint32_t> upChildren;
    std::size_t at = 0;
    std::size_t childAt = 0;
    for (std::size_t p = 0; p < pages; ++p) {
      const std::size_t count = spread / pages + (p < spread % pages ? 1 : 0);
      Page page;
      page.Clear(header.maxItems, header.itemSize);
      for (std::size_t k = 0; k < count; ++k, ++at) {
        const std::uint32_t recno = entries[at];
        page.InsertEntry(static_cast<std::uint16_t>(k), children.empty() ? 0 : children[childAt++],
                         recno, keys.data() + std::size_t{recno - 1} * keySize, keySize);
      }
      // A page of count keys has count + 1 children; the last one stands behind its keys.
      if (!children.empty()) page.SetChild(static_cast<std::uint16_t>(count), children[childAt++]);
      upChildren.push_back(writer.Add(page));
      ACE_RETURN_IF_ERROR(writer.FlushIfFull());
      // The key between two pages is stored only in a level above, so this level steps over it.
      if (p + 1 < pages) upEntries.push_back(entries[at++]);
    }
    if (pages == 1) {
      root = upChildren[0];
      break;
    }
    entries = std::move(upEntries);
    children = std::move(upChildren);
  }
  // The rest of the file: free pages, each naming the next.
  Page freePage;
  const std::uint32_t treeEnd = writer.Next();
  // If pages 5 and 6 are left over, 5 names 6 and 6 names 0, the end of the chain.
  for (std::uint64_t offset = treeEnd; offset < fileSize; offset += kPageSize) {
    freePage.Clear(header.maxItems, header.itemSize);
    freePage.SetChild(
        0, offset + kPageSize < fileSize ? static_cast<std::uint32_t>(offset + kPageSize) : 0);
    writer.Add(freePage);
    ACE_RETURN_IF_ERROR(writer.FlushIfFull());
  }
  ACE_RETURN_IF_ERROR(writer.Flush());
  // Written last, so that the header names the new root only after the tree and the free pages
  // have been written.
  Header updated = header;
  updated.root = root;
  updated.firstFree = treeEnd < fileSize ? treeEnd : 0;
  ++updated.counter;
  std::uint8_t head[kFreeAt + 4];
  Put16(head + kSignatureAt, updated.signature);
  UpdateHeader(updated, head);
  return file.WriteAt(0, head, sizeof head);
}

}  // namespace ace::ntx
