// run_records.h - which records one run has logged a change for and which it has written: a bit
// a record each, growing as records come (10,000,000 records take 2.5 MB), so that the passes for
// late changes skip what the run wrote and mark a change of a record logged before as a
// correction, and so that the records left alone are known at the end.
#ifndef VELLAMOR_APP_RUN_RUN_RECORDS_H
#define VELLAMOR_APP_RUN_RUN_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

class RunRecords {
 public:
  void MarkLogged(std::uint32_t recno) { Set(logged_, recno); }
  void MarkWritten(std::uint32_t recno) { Set(written_, recno); }
  bool Logged(std::uint32_t recno) const { return Test(logged_, recno); }
  bool Written(std::uint32_t recno) const { return Test(written_, recno); }

  // The records logged but not written (left alone), in order: how many, and the first `listed`
  // of them into `first`.
  std::uint32_t LeftAlone(std::size_t listed, std::vector<std::uint32_t>& first) const;

 private:
  static void Set(std::vector<std::uint64_t>& bits, std::uint32_t recno) {
    const std::size_t word = recno / 64;
    if (word >= bits.size()) bits.resize(word + 1 + word / 4);  // room for some more to come
    bits[word] |= std::uint64_t{1} << (recno % 64);
  }
  static bool Test(const std::vector<std::uint64_t>& bits, std::uint32_t recno) {
    const std::size_t word = recno / 64;
    return word < bits.size() && (bits[word] >> (recno % 64) & 1) != 0;
  }

  std::vector<std::uint64_t> logged_;
  std::vector<std::uint64_t> written_;
};

#endif
