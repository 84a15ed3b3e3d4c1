// index_files.h - the files beside a table: its Clipper indexes (NTX), the key expression each
// one's header holds, and the other tables of the folder. A folder of a Clipper application
// holds many tables and their indexes side by side, and nothing in an .ntx names its table.
//
// NTX header (little endian): bytes 0-1 the signature; byte 22 on, the key expression as
// NUL-terminated text of at most 256 bytes.
#ifndef VELLAMOR_ENGINE_INDEX_FILES_H
#define VELLAMOR_ENGINE_INDEX_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

// The names of the regular files in the directory of tableFile whose names end in
// `extension` (".ntx", ".dbf") in any letter case, sorted, whatever they hold.
Status ListFilesBeside(FileSystem& fs, const std::string& tableFile, const char* extension,
                       std::vector<std::string>* names);
// The key expression at byte 22 of the first `got` bytes of an NTX file ("" when it is shorter).
std::string KeyExpressionIn(const std::uint8_t* header, std::size_t got);

}  // namespace ace

#endif
