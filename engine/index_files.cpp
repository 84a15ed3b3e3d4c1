/*
 * Finds files beside a table by filtering its folder's listing by extension, then by kind, and
 * cuts a key expression out of header bytes the caller has already read.
 */
#include "index_files.h"

#include <algorithm>
#include <cstring>

#include "table_path.h"
#include "utf8.h"

namespace ace {
namespace {

constexpr std::size_t kKeyOffset = 22;
constexpr std::size_t kKeyRoom = 256;

// Only the name is folded, so the extension must come already folded; a name that is nothing but
// the extension does not count.
bool HasExtension(const std::string& name, const char* extension) {
  const std::size_t length = std::strlen(extension);
  return name.size() > length && utf8::FoldCase(std::string_view(name).substr(name.size() - length),
                                                utf8::Malformed::kKeepByte) == extension;
}

}  // namespace

std::string KeyExpressionIn(const std::uint8_t* header, std::size_t got) {
  if (got <= kKeyOffset) return {};
  const char* text = reinterpret_cast<const char*>(header + kKeyOffset);
  // With got = 30 at most 8 bytes are scanned: text without a NUL ends where the bytes read end.
  return std::string(text, strnlen(text, std::min(got - kKeyOffset, kKeyRoom)));
}

Status ListFilesBeside(FileSystem& fs, const std::string& tableFile, const char* extension,
                       std::vector<std::string>* names) {
  const std::string directory = DirectoryOf(tableFile);
  std::vector<std::string> all;
  ACE_RETURN_IF_ERROR(fs.ListDirectory(directory, &all));
  std::sort(all.begin(), all.end());
  names->clear();
  for (const std::string& name : all) {
    if (!HasExtension(name, extension)) continue;
    if (fs.Kind(JoinPath(directory, name)) == PathKind::kRegularFile) names->push_back(name);
  }
  return Status::Ok();
}

}  // namespace ace
