#include "path_names.h"

#include <algorithm>
#include <string_view>

namespace ace {

namespace {

constexpr std::string_view kLongForm = "\\\\?\\";

bool IsLongForm(const std::string& path) {
  return kPathSeparator == '\\' && path.starts_with(kLongForm);
}

// The end of `count` names after `from`, each ended by a separator (or the path's end).
std::size_t AfterNames(const std::string& path, std::size_t from, int count) {
  std::size_t at = from;
  for (int n = 0; n < count && at < path.size(); ++n) {
    const std::size_t separator = path.find(kPathSeparator, at);
    at = separator == std::string::npos ? path.size() : separator + 1;
  }
  return at;
}

bool IsDriveRoot(const std::string& path, std::size_t at) {
  return path.size() >= at + 3 && path[at + 1] == ':' && path[at + 2] == '\\';
}

}  // namespace

std::string NormalizeSeparators(const std::string& utf8Path) {
  std::string path = utf8Path;
  if (IsLongForm(path)) return path;
  std::replace(path.begin(), path.end(), kPathSeparator == '/' ? '\\' : '/', kPathSeparator);
  return path;
}

std::size_t RootLength(const std::string& path) {
  if (kPathSeparator == '/') return path.starts_with('/') ? 1 : 0;
  if (IsLongForm(path)) {
    const std::size_t rest = kLongForm.size();
    if (path.compare(rest, 4, "UNC\\") == 0) return AfterNames(path, rest + 4, 2);
    return IsDriveRoot(path, rest) ? rest + 3 : AfterNames(path, rest, 1);
  }
  if (path.starts_with("\\\\")) return AfterNames(path, 2, 2);
  if (IsDriveRoot(path, 0)) return 3;
  return path.starts_with('\\') ? 1 : 0;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind(kPathSeparator);
  if (slash == std::string::npos) return ".";
  // A file in a root lies in the root with its separator: "C:" alone is the drive's current
  // directory, "\\?\D:" no directory at all.
  const std::size_t root = RootLength(path);
  return slash < root ? path.substr(0, root) : path.substr(0, slash);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == kPathSeparator) return directory + name;
  return directory + kPathSeparator + name;
}

}  // namespace ace
