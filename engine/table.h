// table.h - one open DBF table: its checked layout, the cursor with the current record's bytes
// in the file's form, the record locks this handle holds, and the writes.
//
// Contract (what the C API promises, in one place):
//  - Moves only set the position; the reached record is read from the file (one positioned
//    read) when it is first looked at or locked, so a lock right after a move reads it once.
//    A GotoRecord to the record the cursor is already on, while this handle holds its lock,
//    keeps the buffer as it is (fields set in it included): nobody can have changed it.
//  - The record count is the header's count capped at the whole records the file holds; it is
//    taken fresh on AdsGetRecordCount, on refresh, on GotoTop/GotoBottom, before an append, and
//    when a move or record number goes beyond the count last seen.
//  - Character fields are converted at ReadRecord/ReadField (file form -> ANSI) and SetField
//    (ANSI -> file form) only; the buffer holds the bytes in the file's form (code_pages.h).
//  - A write needs this handle's lock on the current record; each write of a record is one
//    positioned write. A record whose bytes equal those read under the lock is not written
//    (the file already holds them). A handle that wrote sets the header's last-update date when
//    it closes.
//  - Beside the cursor, one record at a time is rewritten by number (LockForRewrite, then
//    RewriteField or UnlockRecord): its own buffer, its own lock, the same writes; the cursor
//    and its buffer stay as they are, but for the current record's copy, read again after its
//    record was rewritten.
//  - The file behind the path is compared with the open one (CheckIdentity) before a write or
//    an append when 100 ms or more have passed since the last comparison (so a write after a
//    pause is always checked, a run at most every 100 ms), at LockRun, at every flush and count,
//    and at close after writes. A mismatch poisons the handle: every later lock for writing
//    and every write is refused with the same error until the table is closed.
//  - Not for concurrent use from several threads: one thread at a time per table, and a table
//    is not closed while another thread still uses it.
#ifndef VELLAMOR_ENGINE_TABLE_H
#define VELLAMOR_ENGINE_TABLE_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coarse_clock.h"
#include "dbf_header.h"
#include "engine_error.h"
#include "file_system.h"

namespace ace {

// What keeps the keys of the indexes beside a table while one handle writes its records
// (ntx_index_set.h attaches itself), in the order of Clipper programs: the record's lock (the
// caller's), then the indexes' lock, the record and its keys, then the locks let go.
//  - BeforeWrite: record recno is about to go to the file as `after` over `before` (both in the
//    file's form, `before` as read under the record's lock): takes the indexes' locks and changes
//    the keys in memory, or refuses, and then nothing is written and nothing changed. AfterWrite
//    follows it: when the record was not written after all, the keys' changes are taken back.
//  - BeforeAppend takes the locks before an append; Appended puts the new record's key in.
// A failure of the keys past BeforeWrite (an index that turns out to be behind its table, a
// failed page write) is the keeper's to report: the record's write stands.
class KeyKeeper {
 public:
  virtual Status BeforeWrite(std::uint32_t recno, const std::uint8_t* before,
                             const std::uint8_t* after) = 0;
  virtual void AfterWrite(bool written) = 0;
  virtual Status BeforeAppend() = 0;
  virtual void Appended(std::uint32_t recno, const std::uint8_t* record, bool appended) = 0;

 protected:
  ~KeyKeeper() = default;
};

struct OpenOptions {
  bool oem = true;         // the file holds character fields in OEM 850 (else in ANSI 1252)
  bool exclusive = false;  // flock(LOCK_EX) instead of LOCK_SH
  bool readOnly = false;
  bool checkRights = true;  // false: a file without write rights opens read-only
};

class Table {
 public:
  // utf8Path as the caller passed it (separators and extension are resolved here).
  static Status Open(FileSystem& fs, const std::string& utf8Path, const OpenOptions& options,
                     std::unique_ptr<Table>* table);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Writes the update date if this handle wrote, then closes; the handle is unusable after.
  Status Close();

  const TableLayout& Layout() const { return layout_; }
  Status Field(std::uint16_t field, const FieldInfo** info) const {  // AE_INVALID_FIELD
    if (field == 0 || field > layout_.fields.size()) return NoSuchField(field);
    *info = &layout_.fields[field - 1];
    return Status::Ok();
  }
  // The field's name in ANSI.
  std::string FieldName(const FieldInfo& info) const;
  Status RecordCount(std::uint32_t* count);

  Status GotoTop();
  Status GotoBottom();
  Status Skip(std::int32_t rows);
  Status GotoRecord(std::uint32_t recno);
  bool AtEof() const { return recno_ == 0; }
  bool AtBof() const { return bof_; }
  Status RecordNumber(std::uint32_t* recno) const;  // AE_NO_CURRENT_RECORD at end of table

  Status ReadRecord(std::uint8_t* buffer, std::uint32_t* length);
  Status ReadField(std::uint16_t field, std::uint8_t* buffer, std::uint32_t* length);
  Status IsDeleted(bool* deleted);
  // Records [first, first + count) as far as the file holds them, as ReadRecord gives each, with
  // one positioned read and no lock; the cursor and its buffer stay as they are. *records: how
  // many were read (0 when first lies past the last record).
  Status ReadRecords(std::uint32_t first, std::uint32_t count, std::uint8_t* buffer,
                     std::uint32_t* records);
  // The same records in the file's form (character fields not converted).
  Status ReadRecordsInFileForm(std::uint32_t first, std::uint32_t count, std::uint8_t* buffer,
                               std::uint32_t* records);
  // Turns a whole record as ReadRecord gives it (ANSI) back into the file's form, in place.
  void ToFileForm(std::uint8_t* record) const;
  const std::string& FilePath() const { return file_->Path(); }
  Status FileIdentityOf(FileIdentity* identity) const { return file_->Identity(identity); }

  Status LockRecord(std::uint32_t recno);
  // Also ends the rewrite of record recno, unwritten.
  Status UnlockRecord(std::uint32_t recno);
  // Whether another program or handle holds record recno's lock (this handle's own lock is
  // not another's): the lock tried shared, which another's lock refuses, and let go at once.
  // Works on a handle opened read-only too.
  Status RecordLockedElsewhere(std::uint32_t recno, bool* locked);
  // Clipper's lock of the whole file, every record's byte at once (FLOCK): waited for while
  // other programs hold record locks for a moment, then AE_LOCK_FAILED. While it is held, no
  // program that honours Clipper's locks writes or appends a record.
  Status LockFile();
  void UnlockFile();  // nothing when not held

  // The keeper of the indexes attached to this handle (null: none); it outlives its attachment.
  void SetKeyKeeper(KeyKeeper* keeper) { keeper_ = keeper; }
  KeyKeeper* Keeper() const { return keeper_; }

  Status SetField(std::uint16_t field, const std::uint8_t* bytes, std::uint32_t length);
  Status SetEmpty(std::uint16_t field);
  Status WriteRecord();

  // The rewrite of record recno (a run's and an undo's writes): its lock taken, refused at once
  // while another holder has it or this handle's cursor does; the record read from the file and
  // given as ReadRecord gives it. One record at a time.
  Status LockForRewrite(std::uint32_t recno, std::uint8_t* buffer, std::uint32_t* length);
  // The field of the record locked for rewriting set as SetField sets it, the record written as
  // WriteRecord writes it, then unlocked, whether the write succeeded or not.
  Status RewriteField(std::uint16_t field, const std::uint8_t* bytes, std::uint32_t length);
  Status RefreshRecord();
  Status AppendRecord();
  Status SetDeleted(bool deleted);
  Status Flush();

  // One run at a time: this handle's exclusive lock on the run byte (lock_table.h), then the
  // identity check. AE_LOCK_FAILED while another run (handle or program) holds it, or another
  // program the whole file. Nothing more when already held.
  Status LockRun();
  void UnlockRun();  // nothing when not held

 private:
  Table(std::unique_ptr<File> file, TableLayout layout, const OpenOptions& options);

  Status RefreshCount();
  // The checks of the per-record path, inline for the usual success; their failures are built
  // out of line.
  Status CheckRecordNumber(std::uint32_t recno) {
    return recno >= 1 && recno <= count_ ? Status::Ok() : CheckRecordBeyondCount(recno);
  }
  Status NeedCurrent() const { return recno_ != 0 ? Status::Ok() : NoCurrentRecord(); }
  Status NeedWritable() const { return options_.readOnly ? ReadOnlyTable() : Status::Ok(); }
  Status NeedCurrentLock() const {
    return HoldsRecordLock(recno_) ? Status::Ok() : WriteWithoutLock();
  }
  bool HoldsRecordLock(std::uint32_t recno) const {
    return std::find(locks_.begin(), locks_.end(), recno) != locks_.end();
  }
  Error HeldByThisHandle(std::uint32_t recno) const;
  Status CheckRecordBeyondCount(std::uint32_t recno);  // takes the count fresh
  Error NoCurrentRecord() const;
  Error ReadOnlyTable() const;
  Error WriteWithoutLock() const;
  // A record or run lock that another holder has, named for what holds it (lock_table.h).
  Error LockRefused(LockKind kind, std::uint32_t recno = 0) const;
  // Reads record recno into `into` (a record's length), in the file's form.
  Status ReadInFileForm(std::uint32_t recno, std::uint8_t* into);
  // Reads record recno into record_ and notes its bytes as the file holds them.
  Status ReadFromFile(std::uint32_t recno);
  Status LoadCurrent() { return loaded_ && recno_ != 0 ? Status::Ok() : LoadFromFile(); }
  Status LoadFromFile();  // the current record, unless loaded already
  Status WritableField(std::uint16_t field, const FieldInfo** info) const {
    ACE_RETURN_IF_ERROR(Field(field, info));
    return (*info)->IsWritable() ? Status::Ok() : NotWritable(**info);
  }
  // A field that takes a value of `length` bytes.
  Status FieldTaking(std::uint16_t field, std::uint32_t length, const FieldInfo** info) const;
  // The value into the field's bytes of `record`, padded, in the file's form.
  void PutField(std::uint8_t* record, const FieldInfo& info, const std::uint8_t* bytes,
                std::uint32_t length) const;
  // Record recno from `before` (as read under its lock) to `after`: its keys through the keeper,
  // one positioned write.
  Status WriteRecordBytes(std::uint32_t recno, const std::uint8_t* before,
                          const std::uint8_t* after);
  Status ReleaseRewrite();
  Error NoSuchField(std::uint16_t field) const;
  Error NotWritable(const FieldInfo& info) const;
  std::string NameInMessage(const FieldInfo& info) const;  // UTF-8, from the table's code page
  Status LockHeaderWaiting();
  Status AppendUnderHeaderLock();
  // Converts a copy of record bytes [from, from + length) to ANSI, in place.
  void ToAnsi(std::uint8_t* bytes, std::uint32_t from, std::uint32_t length) const;
  Error Describe(UNSIGNED32 code, const std::string& what) const;
  // A write after a pause is always checked; a run's writes cost a coarse clock read, a stat at
  // most every this often.
  static constexpr std::chrono::milliseconds kIdentityCheckInterval{100};
  // The poisoning error, or the identity check when forced or when it is due.
  Status NeedSameFile(bool force) {
    if (replaced_) return Replaced();
    if (!force && Clock::now() - lastIdentityCheck_ < kIdentityCheckInterval) return Status::Ok();
    return CheckIdentity();
  }
  Status NeedNotReplaced() const { return replaced_ ? Replaced() : Status::Ok(); }
  Status Replaced() const;  // the poisoning error
  Status CheckIdentity();   // notes the time of a check passed, the error of a replaced file

  // A handle that rewrites many records hands what it wrote to the disk as it goes, so that its
  // flush does not wait for all of it at the end.
  static constexpr std::size_t kWriteBackEvery = std::size_t{8} << 20;
  void NoteWritten(std::size_t bytes);

  using Clock = CoarseClock;

  std::unique_ptr<File> file_;
  TableLayout layout_;
  OpenOptions options_;
  std::uint32_t count_ = 0;
  std::uint32_t recno_ = 0;  // the current record; 0 at end of table
  bool bof_ = false;
  bool loaded_ = false;  // record_ holds the current record's bytes
  bool wrote_ = false;
  bool runLocked_ = false;
  bool fileLocked_ = false;
  KeyKeeper* keeper_ = nullptr;
  std::size_t unsyncedBytes_ = 0;  // written since the last StartWriteBack
  Clock::time_point lastIdentityCheck_;
  std::optional<Error> replaced_;  // set once the path names another file or none
  std::vector<std::uint8_t> record_;
  // The current record's bytes as the file holds them (last read or written); while record_ is
  // loaded and locked, a write of equal bytes would change nothing. Most records are read and
  // then written or left as they are, so record_ itself stands for them (recordIsInFile_) until
  // a field is set; only then are they copied here.
  std::vector<std::uint8_t> inFile_;
  bool recordIsInFile_ = false;
  std::vector<std::uint32_t> locks_;         // records this handle has locked
  std::uint32_t rewriting_ = 0;              // the record locked for rewriting, 0 for none
  std::vector<std::uint8_t> rewrite_;        // that record, as it is to be written
  std::vector<std::uint8_t> rewriteInFile_;  // that record as read under its lock
  // Byte maps of the character fields: OEM <-> ANSI for an OEM table, identity for ANSI.
  const std::uint8_t* toAnsi_;
  const std::uint8_t* toFileForm_;
  std::vector<const FieldInfo*> characterFields_;
};

}  // namespace ace

#endif
