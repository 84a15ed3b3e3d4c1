// record_window.h - a window of record buffers: the raw bytes of recently read records,
// at most a fixed number of them, the least recently used dropped first, so that memory stays
// bounded whatever the size of the table.
#ifndef VELLAMOR_DATASET_RECORD_WINDOW_H
#define VELLAMOR_DATASET_RECORD_WINDOW_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

class RecordWindow {
 public:
  explicit RecordWindow(std::size_t capacity) : capacity_(capacity) {}

  // The buffered bytes of record recno, or null; a hit counts as a use.
  const std::string* Find(std::uint32_t recno);
  // Buffers a record's bytes, dropping the least recently used record when full.
  const std::string& Store(std::uint32_t recno, std::string bytes);
  void Drop(std::uint32_t recno);
  void Clear();
  std::size_t Size() const { return byRecno_.size(); }

 private:
  using Entry = std::pair<std::uint32_t, std::string>;
  std::size_t capacity_;
  std::list<Entry> byUse_;  // most recently used first
  std::unordered_map<std::uint32_t, std::list<Entry>::iterator> byRecno_;
};

#endif
