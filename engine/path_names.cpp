#include "path_names.h"

#include <algorithm>

namespace ace {

namespace {

constexpr std::string_view kLongForm = "\\\\?\\";
constexpr std::string_view kLongFormShare = "\\\\?\\UNC\\";
// What separates names in a path as a caller writes it: on Windows "/" too.
constexpr std::string_view kAnySeparator = kPathSeparator == '/' ? "/" : "\\/";

// The end of `count` names after `from`, each ended by one of `separators` (or the path's end).
std::size_t AfterNames(std::string_view path, std::string_view separators, std::size_t from,
                       int count) {
  std::size_t at = from;
  for (int n = 0; n < count && at < path.size(); ++n) {
    const std::size_t separator = path.find_first_of(separators, at);
    at = separator == std::string_view::npos ? path.size() : separator + 1;
  }
  return at;
}

bool IsDriveRoot(std::string_view path, std::string_view separators, std::size_t at) {
  return path.size() >= at + 3 && path[at + 1] == ':' &&
         separators.find(path[at + 2]) != std::string_view::npos;
}

// RootLength of a path whose names `separators` separate (only "\" in the long form).
std::size_t RootLengthOf(std::string_view path, std::string_view separators) {
  if (kPathSeparator == '/') return path.starts_with('/') ? 1 : 0;
  if (IsLongForm(path)) {
    const std::size_t rest = kLongForm.size();
    if (path.starts_with(kLongFormShare)) return AfterNames(path, "\\", kLongFormShare.size(), 2);
    return IsDriveRoot(path, "\\", rest) ? rest + 3 : AfterNames(path, "\\", rest, 1);
  }
  const bool separated = !path.empty() && separators.find(path[0]) != std::string_view::npos;
  if (separated && path.size() > 1 && separators.find(path[1]) != std::string_view::npos) {
    return AfterNames(path, separators, 2, 2);
  }
  if (IsDriveRoot(path, separators, 0)) return 3;
  return separated ? 1 : 0;
}

}  // namespace

bool IsLongForm(std::string_view path) {
  return kPathSeparator == '\\' && path.starts_with(kLongForm);
}

std::string NormalizeSeparators(const std::string& utf8Path) {
  std::string path = utf8Path;
  if (IsLongForm(path)) return path;
  std::replace(path.begin(), path.end(), kPathSeparator == '/' ? '\\' : '/', kPathSeparator);
  return path;
}

std::size_t RootLength(const std::string& path) {
  return RootLengthOf(path, std::string_view(&kPathSeparator, 1));
}

bool IsAbsolutePath(std::string_view path) { return RootLengthOf(path, kAnySeparator) > 0; }

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind(kPathSeparator);
  if (slash == std::string::npos) return ".";
  // A file in a root lies in the root with its separator: "C:" alone is the drive's current
  // directory, "\\?\D:" no directory at all.
  const std::size_t root = RootLength(path);
  return slash < root ? path.substr(0, root) : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.rfind(kPathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == kPathSeparator) return directory + name;
  return directory + kPathSeparator + name;
}

#ifdef _WIN32
std::string LongFormOf(const std::string& absolute) {
  if (IsLongForm(absolute)) return absolute;
  if (absolute.starts_with("\\\\")) return std::string(kLongFormShare) + absolute.substr(2);
  return std::string(kLongForm) + absolute;
}
#endif

std::string RefusedNameCharacter(std::string_view path) {
  if (kPathSeparator == '/') return "";
  // The long form's own "?" and the drive's ":" belong to the path, not to a name.
  const std::size_t start = IsLongForm(path) ? kLongForm.size() : 0;
  for (std::size_t at = start; at < path.size(); ++at) {
    const char c = path[at];
    const bool control = static_cast<unsigned char>(c) < 0x20;
    if (!control && std::string_view(R"(<>"|?*:)").find(c) == std::string_view::npos) continue;
    if (c == ':' && at == start + 1) continue;
    constexpr char kHex[] = "0123456789ABCDEF";
    const std::string shown = control ? std::string("U+00") + kHex[c >> 4] + kHex[c & 15]
                                      : "\"" + std::string(1, c) + "\"";
    return "der Name enthält das Zeichen " + shown + ", das Windows in Dateinamen nicht zulässt";
  }
  return "";
}

}  // namespace ace
