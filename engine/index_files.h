// index_files.h - the Clipper index files (NTX) that lie beside a table, with the key expression
// each one's header holds. The engine only reads them: it opens tables without index, so an
// index that names a changed field goes stale and must be rebuilt by the application that owns
// it.
//
// NTX header (little endian): bytes 0-1 the signature, 6 or 7; byte 22 on, the key expression
// as NUL-terminated text of at most 256 bytes.
#ifndef VELLAMOR_ENGINE_INDEX_FILES_H
#define VELLAMOR_ENGINE_INDEX_FILES_H

#include <string>
#include <vector>

#include "engine_error.h"
#include "file_system.h"

namespace ace {

struct IndexFile {
  std::string name;           // the file name as on disk (UTF-8), without the directory
  std::string keyExpression;  // the header's bytes as stored
};

// The NTX files (".ntx" in any letter case) in the directory of tableFile, sorted by name. A
// file that cannot be opened or read, or whose signature is not an NTX one, is left out.
Status FindIndexFiles(FileSystem& fs, const std::string& tableFile, std::vector<IndexFile>* found);

}  // namespace ace

#endif
