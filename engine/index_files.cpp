#include "index_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "table_path.h"
#include "utf8.h"

namespace ace {
namespace {

constexpr std::size_t kKeyOffset = 22;
constexpr std::size_t kKeyRoom = 256;

bool HasNtxExtension(const std::string& name) {
  return name.size() > 4 && utf8::FoldCase(std::string_view(name).substr(name.size() - 4),
                                           utf8::Malformed::kKeepByte) == ".ntx";
}

// The key expression of an NTX file, or false when the file is no readable NTX index.
bool ReadKeyExpression(FileSystem& fs, const std::string& path, std::string* key) {
  std::unique_ptr<File> file;
  if (!fs.Open(path, Access::kReadOnly, Share::kShared, &file).ok()) return false;
  std::uint8_t header[kKeyOffset + kKeyRoom] = {};
  std::size_t got = 0;
  if (!file->ReadAt(0, header, sizeof header, &got).ok() || got < kKeyOffset) return false;
  if ((header[0] != 6 && header[0] != 7) || header[1] != 0) return false;
  const char* text = reinterpret_cast<const char*>(header + kKeyOffset);
  key->assign(text, strnlen(text, got - kKeyOffset));
  return true;
}

}  // namespace

Status FindIndexFiles(FileSystem& fs, const std::string& tableFile, std::vector<IndexFile>* found) {
  const std::string directory = DirectoryOf(tableFile);
  std::vector<std::string> names;
  ACE_RETURN_IF_ERROR(fs.ListDirectory(directory, &names));
  std::sort(names.begin(), names.end());
  found->clear();
  for (const std::string& name : names) {
    if (!HasNtxExtension(name)) continue;
    const std::string path = JoinPath(directory, name);
    if (fs.Kind(path) != PathKind::kRegularFile) continue;
    IndexFile index{name, {}};
    if (ReadKeyExpression(fs, path, &index.keyExpression)) found->push_back(std::move(index));
  }
  return Status::Ok();
}

}  // namespace ace
