// planned_changes.h - the changes a run has planned for a stretch of the table and is about to
// log and apply: each record's number, its path field's bytes before (without the blanks that
// pad them) and after, and whether the change corrects one the run logged for the record before,
// back to back in one buffer. The buffer keeps its room from stretch to stretch, so that a record
// costs two copies and no allocation, and the memory stays bounded however long the table.
#ifndef VELLAMOR_APP_RUN_PLANNED_CHANGES_H
#define VELLAMOR_APP_RUN_PLANNED_CHANGES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class PlannedChanges {
 public:
  struct Record {
    std::uint32_t recno;
    std::string_view oldAnsi;
    std::string_view newAnsi;
    bool corrects;  // the run logged a change of this record before, which this one replaces
  };

  // The room that records fill before the stretch is full.
  void Reserve(std::size_t room) { bytes_.reserve(room); }

  bool Empty() const { return bytes_.empty(); }
  // An empty stretch takes any record, growing when the record is larger than its room.
  bool HasRoomFor(std::string_view oldAnsi, std::string_view newAnsi) const {
    return Empty() ||
           bytes_.size() + sizeof(Sizes) + oldAnsi.size() + newAnsi.size() <= bytes_.capacity();
  }
  void Add(std::uint32_t recno, std::string_view oldAnsi, std::string_view newAnsi,
           bool corrects = false) {
    const Sizes sizes{recno, static_cast<std::uint32_t>(oldAnsi.size()),
                      static_cast<std::uint32_t>(newAnsi.size()), corrects ? 1u : 0u};
    bytes_.append(reinterpret_cast<const char*>(&sizes), sizeof sizes);
    bytes_.append(oldAnsi);
    bytes_.append(newAnsi);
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
      const std::string_view oldAnsi(bytes_.data() + at, sizes.oldSize);
      at += sizes.oldSize;
      const std::string_view newAnsi(bytes_.data() + at, sizes.newSize);
      at += sizes.newSize;
      each(Record{sizes.recno, oldAnsi, newAnsi, sizes.corrects != 0});
    }
  }

 private:
  // What precedes a record's bytes.
  struct Sizes {
    std::uint32_t recno;
    std::uint32_t oldSize;
    std::uint32_t newSize;
    std::uint32_t corrects;  // 0 or 1: a word, so that the bytes appended have no padding
  };

  std::string bytes_;
};

#endif
