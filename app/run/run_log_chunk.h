// run_log_chunk.h - records on their way to the run's log: each record's number and its path's
// stored bytes before and after, back to back in one buffer. The buffer keeps its room from
// chunk to chunk, so that the run pays two copies per record and no allocation; decoding and
// formatting are left to the log's writer thread.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_CHUNK_H
#define VELLAMOR_APP_RUN_RUN_LOG_CHUNK_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class RunLogChunk {
 public:
  struct Record {
    std::uint32_t recno;
    std::string_view oldStored;
    std::string_view newStored;
  };

  // The room that records fill before the chunk is full.
  void Reserve(std::size_t room) { bytes_.reserve(room); }

  bool Empty() const { return bytes_.empty(); }
  // An empty chunk takes any record, growing when the record is larger than its room.
  bool HasRoomFor(std::string_view oldStored, std::string_view newStored) const {
    return Empty() ||
           bytes_.size() + sizeof(Sizes) + oldStored.size() + newStored.size() <= bytes_.capacity();
  }
  void Add(std::uint32_t recno, std::string_view oldStored, std::string_view newStored) {
    const Sizes sizes{recno, static_cast<std::uint32_t>(oldStored.size()),
                      static_cast<std::uint32_t>(newStored.size())};
    bytes_.append(reinterpret_cast<const char*>(&sizes), sizeof sizes);
    bytes_.append(oldStored);
    bytes_.append(newStored);
  }
  void Clear() { bytes_.clear(); }

  // Calls each(const Record&) for every record, in the order added.
  template <class Each>
  void ForEach(Each&& each) const {
    std::size_t at = 0;
    while (at < bytes_.size()) {
      Sizes sizes;
      std::memcpy(&sizes, bytes_.data() + at, sizeof sizes);
      at += sizeof sizes;
      const std::string_view oldStored(bytes_.data() + at, sizes.oldSize);
      at += sizes.oldSize;
      const std::string_view newStored(bytes_.data() + at, sizes.newSize);
      at += sizes.newSize;
      each(Record{sizes.recno, oldStored, newStored});
    }
  }

 private:
  // What precedes a record's bytes.
  struct Sizes {
    std::uint32_t recno;
    std::uint32_t oldSize;
    std::uint32_t newSize;
  };

  std::string bytes_;
};

#endif
