#include "fuzz_table_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

void Broken(const char* promise, const std::string& detail) {
  std::fprintf(stderr, "broken promise: %s %s\n", promise, detail.c_str());
  std::abort();
}

// The header's date of last change (bytes 1-3), which closing a written table sets.
namespace {

bool IsDateByte(std::size_t offset) { return offset >= 1 && offset <= 3; }

}  // namespace

void CheckOneRecordChanged(const std::string& before, const std::string& after,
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

FuzzTableFile::FuzzTableFile() {
  const char* shm = "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = access(shm, W_OK) == 0 ? shm : (tmp != nullptr ? tmp : "/tmp");
  pattern += "/vellamor-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) Broken("a temporary directory", std::strerror(errno));
  directory_ = name.data();
  file_ = directory_ + "/vellamor.dbf";
}

FuzzTableFile::~FuzzTableFile() {
  unlink(file_.c_str());
  rmdir(directory_.c_str());
}

void FuzzTableFile::Write(const std::uint8_t* data, std::size_t size) const {
  const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Broken("the table file can be written", std::strerror(errno));
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) Broken("the table file can be written", std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string FuzzTableFile::Read() const {
  std::string bytes;
  const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Broken("the table file can be read", std::strerror(errno));
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}
