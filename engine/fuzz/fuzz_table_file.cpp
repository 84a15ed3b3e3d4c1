#include "fuzz_table_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "memory_file_system.h"

void Broken(const char* promise, const std::string& detail) {
  std::fprintf(stderr, "broken promise: %s %s\n", promise, detail.c_str());
  std::abort();
}

// The header's date of last change (bytes 1-3), which closing a written table sets.
namespace {

bool IsDateByte(std::size_t offset) { return offset >= 1 && offset <= 3; }

}  // namespace

// The check walks every byte of the file after each write. It is no code under test, so it stays
// out of the coverage that guides the fuzzer, which also keeps it cheap.
__attribute__((no_sanitize("coverage"))) void CheckOneRecordChanged(const std::string& before,
                                                                    const std::string& after,
                                                                    std::uint32_t recordLength) {
  if (before.size() != after.size()) Broken("a record write keeps the file's size");
  std::size_t first = before.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i] || IsDateByte(i)) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first < before.size() && last - first >= recordLength) {
    Broken("a record write changes one record only", "bytes " + std::to_string(first) + " to " +
                                                         std::to_string(last) + ", record length " +
                                                         std::to_string(recordLength));
  }
}

FuzzTableFile::FuzzTableFile() { ace::FuzzFileSystem().AddDirectory(directory_); }

void FuzzTableFile::Write(const std::uint8_t* data, std::size_t size) const {
  ace::FuzzFileSystem().Put(file_, std::string(reinterpret_cast<const char*>(data), size));
}

std::string FuzzTableFile::Read() const { return ace::FuzzFileSystem().Contents(file_); }
