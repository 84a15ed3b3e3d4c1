/*
 * Turns a caller's connection path into an absolute directory and places table names within it.
 * Failures come back as a Status, with the path quoted as the caller spelled it.
 */
#include "connection.h"

#include <algorithm>
#include <cctype>

#include "path_names.h"

namespace ace {

Status CheckConnectPath(FileSystem& fs, const std::string& utf8Path, std::string* directory) {
  std::string tail = utf8Path.size() >= 4 ? utf8Path.substr(utf8Path.size() - 4) : "";
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Tested before the disk is looked at, so a dictionary path gets its own error even where no
  // such file exists. Paths under four bytes leave the tail empty and go on to the directory
  // check.
  if (tail == ".ADD") {
    return MakeError(AE_DICTIONARY_UNSUPPORTED,
                     Format("Der Verbindungspfad %s nennt ein Datenwörterbuch (.ADD); "
                            "Datenwörterbücher werden nicht unterstützt, bitte ein Verzeichnis "
                            "angeben",
                            utf8Path),
                     utf8Path);
  }
  const std::string path = NormalizeSeparators(utf8Path);
  if (path.empty() || fs.Kind(path) != PathKind::kDirectory) {
    return MakeError(
        AE_INVALID_PATH,
        Format("Der Verbindungspfad \"%s\" ist kein vorhandenes Verzeichnis", utf8Path), utf8Path);
  }
  return fs.AbsolutePath(path, directory);
}

std::string TablePathIn(const std::string& directory, const std::string& utf8TableName) {
  if (IsAbsolutePath(utf8TableName)) return utf8TableName;
  return JoinPath(directory, utf8TableName);
}

}  // namespace ace
