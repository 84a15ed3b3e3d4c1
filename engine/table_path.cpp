/*
 * Looks for the table under the caller's spelling first and lists the directory only when nothing
 * has that name. The out string is written just on success.
 */
#include "table_path.h"

#include <algorithm>

#include "utf8.h"

namespace ace {

Status ResolveTableFile(FileSystem& fs, const std::string& utf8TablePath, std::string* file) {
  std::string path;
  ACE_RETURN_IF_ERROR(fs.AbsolutePath(NormalizeSeparators(utf8TablePath), &path));
  const std::string directory = DirectoryOf(path);
  std::string name = FileNameOf(path);
  if (name.empty()) {
    return MakeError(AE_INVALID_PATH,
                     Format("Der Tabellenpfad %s nennt keinen Tabellennamen", utf8TablePath));
  }
  // Any dot in the name counts as an extension: KUNDEN becomes KUNDEN.dbf, while KUNDEN.X stays as
  // it is. Both strings grow, because path is probed next and name is matched later.
  if (name.find('.') == std::string::npos) {
    name += ".dbf";
    path += ".dbf";
  }
  switch (fs.Kind(path)) {
    case PathKind::kRegularFile:
      *file = path;
      return Status::Ok();
    case PathKind::kDirectory:
    case PathKind::kOther:
      return MakeError(AE_CANNOT_OPEN, Format("%s ist keine Tabellendatei", path), path);
    case PathKind::kMissing:
      break;
  }
  const Error notFound =
      MakeError(AE_FILE_NOT_FOUND, Format("Die Tabellendatei %s wurde nicht gefunden", path), path);
  std::vector<std::string> names;
  if (fs.Kind(directory) != PathKind::kDirectory || !fs.ListDirectory(directory, &names).ok()) {
    return notFound;
  }
  // Byte order puts capitals first: with KUNDEN.DBF and Kunden.dbf present, a request for
  // kunden.dbf opens KUNDEN.DBF.
  std::sort(names.begin(), names.end());  // the same choice on every run
  // A byte that does not start a well-formed sequence stands for itself: U+FFFD would make two
  // different names fold alike.
  const std::string wanted = utf8::FoldCase(name, utf8::Malformed::kKeepByte);
  for (const std::string& candidate : names) {
    if (utf8::FoldCase(candidate, utf8::Malformed::kKeepByte) != wanted) continue;
    const std::string found = JoinPath(directory, candidate);
    // A directory with a matching name is passed over and the search goes on.
    if (fs.Kind(found) == PathKind::kRegularFile) {
      *file = found;
      return Status::Ok();
    }
  }
  return notFound;
}

}  // namespace ace
