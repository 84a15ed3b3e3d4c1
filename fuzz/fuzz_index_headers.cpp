// fuzz_index_headers.cpp - libFuzzer target: the input is the set of files beside the table, and
// the data set lists the Clipper indexes among them with the key expression of each (TAdsIndexes
// over AdsOpenIndexesBeside, the engine's index set and its reader of NTX headers), as a run's
// check does before it starts.
//
// The input is a sequence of files "<name>\n<bytes>" separated by kSeparator, at most kMaxFiles
// of them; a later file of the same name replaces an earlier one. Names that no directory can
// hold (empty, or with a '/' or a NUL) are skipped, as is the table's own. The files lie in the
// in-memory file system beside a valid table, which stays open for the whole fuzzing.
//
// Besides the sanitizers' findings the target stops when the list is not what the files hold:
// exactly the files whose name ends with ".ntx" in any letter case after at least one more
// character, whatever they hold; in name order, each with its bytes from 22 up to the first NUL,
// the 256th byte or the file's end (none for a file of 22 bytes or fewer). It also stops when
// listing fails or changes a byte of any file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ads_indexes.h"
#include "ads_table.h"
#include "ansi_text.h"
#include "exceptions.h"
#include "fuzz_table_file.h"
#include "memory_file_system.h"
#include "table_opener.h"

namespace {

constexpr std::string_view kSeparator = "\n--\n";
constexpr std::size_t kMaxFiles = 64;
constexpr std::string_view kTableFileName = "vellamor.dbf";

// dBase III with one character field DATEI C(10) and one record.
std::string SmallTable() {
  std::string header(32, '\0');
  header[0] = 0x03;
  header[1] = 126;  // 2026-01-01
  header[2] = 1;
  header[3] = 1;
  header[4] = 1;   // one record
  header[8] = 65;  // the header: 32 bytes, one descriptor, the terminator
  header[10] = 11;
  std::string field(32, '\0');
  field.replace(0, 5, "DATEI");
  field[11] = 'C';
  field[16] = 10;
  return header + field + "\r" + " C:\\Alt\\1  " + "\x1A";
}

// The table, open through the window's own components (table_opener.cpp).
struct Setup {
  Setup() {
    const std::string table = SmallTable();
    file.Write(reinterpret_cast<const std::uint8_t*>(table.data()), table.size());
    components.connection->SetConnectPath(file.Directory());
    components.connection->Connect();
    components.table->Open();
  }
  FuzzTableFile file;
  TableOpener components;
  std::vector<std::string> beside;  // the paths that the last input put beside the table
};

// The input's files by name.
std::map<std::string, std::string> FilesOf(const std::uint8_t* data, std::size_t size) {
  std::map<std::string, std::string> files;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t part = 0; part < kMaxFiles; ++part) {
    const std::size_t end = rest.find(kSeparator);
    const std::string_view file = rest.substr(0, end);
    const std::size_t newline = file.find('\n');
    const std::string name(file.substr(0, newline));
    const bool possible =
        !name.empty() && name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
    if (possible && name != kTableFileName) {
      files[name] = newline == std::string_view::npos ? "" : file.substr(newline + 1);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + kSeparator.size());
  }
  return files;
}

bool EndsWithNtx(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == ".ntx";
}

struct Index {
  std::string name;
  std::string key;  // as the index's header holds it
};

// What the list must hold, worked out from the files themselves.
std::vector<Index> ExpectedIndexes(const std::map<std::string, std::string>& files) {
  std::vector<Index> indexes;
  for (const auto& [name, bytes] : files) {
    if (!EndsWithNtx(name)) continue;
    const std::string key = bytes.size() > 22 ? bytes.substr(22, 256) : "";
    indexes.push_back({name, key.substr(0, key.find('\0'))});
  }
  return indexes;
}

void CheckListed(const std::vector<TIndexInfo>& listed, const std::vector<Index>& expected) {
  if (listed.size() != expected.size()) {
    Broken("every NTX file beside the table is listed, and nothing else",
           std::to_string(listed.size()) + " listed, " + std::to_string(expected.size()) +
               " expected");
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // A name that the ANSI code page holds comes back as it is on disk; others show as '?'.
    const bool showable = !ansi_text::FromUtf8(expected[i].name, false).unstorable;
    if (showable && listed[i].fileName != expected[i].name) {
      Broken("the indexes are listed by their names, in name order",
             listed[i].fileName + " where " + expected[i].name + " belongs");
    }
    const ansi_text::Encoded key = ansi_text::FromUtf8(listed[i].keyExpression, false);
    if (key.unstorable || key.bytes != expected[i].key) {
      Broken("each index is listed with the key expression its header holds", expected[i].name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  ace::MemoryFileSystem& fs = ace::FuzzFileSystem();
  for (const std::string& path : setup.beside) fs.Remove(path);
  setup.beside.clear();
  const std::map<std::string, std::string> files = FilesOf(data, size);
  for (const auto& [name, bytes] : files) {
    setup.beside.push_back(setup.file.Directory() + "/" + name);
    fs.Put(setup.beside.back(), bytes);
  }
  const std::string table = setup.file.Read();

  std::vector<TIndexInfo> listed;
  try {
    listed = TAdsIndexes(*setup.components.table).Indexes();
  } catch (const Exception& failure) {
    Broken("the indexes beside an open table are listed", failure.Message());
  }
  CheckListed(listed, ExpectedIndexes(files));

  if (setup.file.Read() != table) Broken("listing the indexes leaves the table as it was");
  std::size_t at = 0;
  for (const auto& [name, bytes] : files) {
    if (fs.Contents(setup.beside[at++]) != bytes) Broken("listing leaves every file as it was");
  }
  return 0;
}
