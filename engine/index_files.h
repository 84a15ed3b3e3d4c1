// index_files.h - the files beside a table: its Clipper indexes (NTX) with the key expression
// each one's header holds, and the other tables of the folder. A folder of a Clipper
// application holds many tables and their indexes side by side, and nothing in an .ntx names
// its table.
//
// NTX header (little endian): bytes 0-1 the signature, 6 or 7; byte 22 on, the key expression
// as NUL-terminated text of at most 256 bytes.
#ifndef VELLAMOR_ENGINE_INDEX_FILES_H
#define VELLAMOR_ENGINE_INDEX_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

struct IndexFile {
  std::string name;           // the file name as on disk (UTF-8), without the directory
  std::string keyExpression;  // the header's bytes as stored
};

// The names of the regular files in the directory of tableFile whose names end in
// `extension` (".ntx", ".dbf") in any letter case, sorted, whatever they hold.
Status ListFilesBeside(FileSystem& fs, const std::string& tableFile, const char* extension,
                       std::vector<std::string>* names);
// The NTX files beside tableFile that are readable and carry an NTX signature, with their key
// expressions, sorted by name; the others are left out.
Status FindIndexFiles(FileSystem& fs, const std::string& tableFile, std::vector<IndexFile>* found);
// The key expression at byte 22 of the first `got` bytes of an NTX file ("" when it is shorter).
std::string KeyExpressionIn(const std::uint8_t* header, std::size_t got);

}  // namespace ace

#endif
