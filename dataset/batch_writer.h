// batch_writer.h - BatchWriter: the writes of a run and of an undo, beside the data set's cursor.
// Records of an open TAdsTable are rewritten by number, one at a time, each under its own lock:
// locked and read again (Lock), one field written and the record unlocked (Write), or unlocked
// unwritten (Unlock). Before a write the table's indexes are checked as at a Post (the keys an
// index in no known order would take; an index the write would leave behind raises, or is asked
// about through TAdsTable::OnIndexesNotKept), and the engine keeps the keys of the attached
// indexes at the write. The table's state, its cursor, its copy of the current record and its
// data sources hear of nothing per record; once the writes are done, TAdsTable::FollowWrites
// lets them catch up.
#ifndef VELLAMOR_DATASET_BATCH_WRITER_H
#define VELLAMOR_DATASET_BATCH_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>

class TAdsTable;
class TField;

class BatchWriter {
 public:
  // The table must be open, and stay open while this lives.
  explicit BatchWriter(TAdsTable& table);
  ~BatchWriter();  // unlocks a record still locked; a failure goes unreported
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Locks record recno (refused at once while another program holds it, or the table's pending
  // edit) and reads it from the file: the record's bytes as the table gives records
  // (TAdsTable::CurrentRecordBytes), valid until the next call. One record at a time.
  std::string_view Lock(std::uint32_t recno);
  // The locked record with `field` holding `ansiBytes` (padded with blanks), written unless its
  // bytes stay as read, then unlocked; also unlocked when the check or the write fails, the
  // record as stored.
  void Write(const TField& field, std::string_view ansiBytes);
  // Unlocks the locked record unwritten; nothing when none is.
  void Unlock();

 private:
  TAdsTable& table_;
  std::uintptr_t handle_;
  std::uint32_t locked_ = 0;
  std::string record_;  // the locked record as read, a record's length
  std::string after_;   // the same as it will be written
};

#endif
