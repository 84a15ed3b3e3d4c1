// ads_table_scan.cpp - TAdsTable: what is read without moving the current record: a pass over
// the records in blocks, the table file's path and the index files beside it.
#include <filesystem>
#include <system_error>

#include "ads_table.h"
#include "ads_table_impl.h"
#include "ansi_text.h"

namespace {

// With records of 200 bytes, one engine call fetches up to 5242 of them.
constexpr std::size_t kScanBlockBytes = std::size_t{1} << 20;

}  // namespace

// Calls `each` in record order from `first` to the end of the table. The view it gets points into
// a block that the next engine call overwrites, so bytes needed longer must be copied.
void TAdsTable::ScanRecords(
    std::uint32_t first, const std::function<void(std::uint32_t, std::string_view)>& each) const {
  CheckActive();
  const std::size_t length = impl_->recordLength;
  if (first == 0 || length == 0) return;
  // At least one, so that a record longer than the block size still gets a buffer that holds it.
  const auto perBlock = static_cast<UNSIGNED32>(std::max<std::size_t>(1, kScanBlockBytes / length));
  std::string block(perBlock * length, '\0');
  std::uint32_t recno = first;
  while (true) {
    // Bytes offered on the way in, bytes filled on the way out.
    auto room = static_cast<UNSIGNED32>(block.size());
    CheckEngine(AdsGetRecords(impl_->handle, recno, perBlock,
                              reinterpret_cast<UNSIGNED8*>(block.data()), &room));
    const std::uint32_t records = room / length;
    for (std::uint32_t i = 0; i < records; ++i) {
      each(recno + i, std::string_view(block).substr(i * length, length));
    }
    // A short block marks the end. If the records fill the last block exactly, one more call has
    // to come back short or empty. The second test stops the scan before the 32-bit record number
    // wraps round to 0.
    if (records < perBlock || recno + records < recno) return;
    recno += records;
  }
}

std::string TAdsTable::TableFileName() const {
  CheckActive();
  constexpr UNSIGNED16 kRoom = 4096;
  std::string name(kRoom + 1, '\0');
  UNSIGNED16 length = kRoom + 1;
  CheckEngine(AdsGetTableFilename(impl_->handle, name.data(), &length));
  name.resize(length);
  // Engine paths are ANSI, never table data: no OEM pairing.
  // UTF-8 both ways, also on Windows, where a path's narrow string is in the ANSI code page.
  const std::string utf8 = ansi_text::ToUtf8(name, false);
  const std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  const std::u8string text = (absolute.empty() ? path : absolute).u8string();
  return std::string(text.begin(), text.end());
}

std::vector<TAdsTable::IndexFile> TAdsTable::IndexFilesBeside() const {
  CheckActive();
  UNSIGNED32 length = 0;
  UNSIGNED32 count = 0;
  std::string list(1, '\0');
  // The first call offers no room and so learns the size needed; the second fetches the list. If
  // that one still finds too little room, CheckEngine throws.
  UNSIGNED32 listed = AdsGetIndexFilesBeside(impl_->handle, list.data(), &length, &count);
  if (listed == AE_BUFFER_TOO_SMALL) {
    list.assign(length, '\0');
    listed = AdsGetIndexFilesBeside(impl_->handle, list.data(), &length, &count);
  }
  CheckEngine(listed);
  std::vector<IndexFile> found;
  std::string_view rest(list.data(), length);
  // Cuts the next zero-terminated text off the front of `rest`; without a terminator it takes all
  // that is left.
  const auto take = [&rest] {
    const std::size_t end = rest.find('\0');
    const std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return ansi_text::ToUtf8(text, false);
  };
  for (UNSIGNED32 i = 0; i < count && !rest.empty(); ++i) {
    IndexFile index;
    // The two calls must stay in this order, as each file name is followed by its key expression.
    index.fileName = take();
    index.keyExpression = take();
    found.push_back(std::move(index));
  }
  return found;
}
