#include "table.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "code_pages.h"
#include "lock_table.h"
#include "lock_waiting.h"
#include "table_path.h"
#include "text_encoding.h"

namespace ace {
namespace {

bool IsRightAligned(char type) { return type == 'N' || type == 'F' || type == 'M'; }

// Shifting makes the result independent of the host's byte order: 300 (0x12C) becomes 2C 01 00 00.
void PutLe32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A short read is not an error here: the status is Ok and *complete is false, so each caller can
// word its own message about the file being too short.
Status ReadExactly(File& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t length,
                   bool* complete) {
  std::size_t got = 0;
  ACE_RETURN_IF_ERROR(file.ReadAt(offset, buffer, length, &got));
  *complete = got == length;
  return Status::Ok();
}

// The identity map lets ReadField and SetField translate through a pointer in every case, without
// asking whether the table is OEM or ANSI.
struct ByteMaps {
  std::uint8_t oemToAnsi[256];
  std::uint8_t ansiToOem[256];
  std::uint8_t identity[256];
};

// Built once, on first use, and alive until the program ends; that is why a Table may keep bare
// pointers into these arrays.
const ByteMaps& Maps() {
  static const ByteMaps maps = [] {
    ByteMaps m{};
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      m.oemToAnsi[b] = code_pages::OemToAnsi(byte);
      m.ansiToOem[b] = code_pages::AnsiToOem(byte);
      m.identity[b] = byte;
    }
    return m;
  }();
  return maps;
}

}  // namespace

Table::Table(std::unique_ptr<File> file, TableLayout layout, const OpenOptions& options)
    : file_(std::move(file)),
      layout_(std::move(layout)),
      options_(options),
      lastIdentityCheck_(Clock::now()),
      toAnsi_(options.oem ? Maps().oemToAnsi : Maps().identity),
      toFileForm_(options.oem ? Maps().ansiToOem : Maps().identity) {
  record_.resize(layout_.recordLength);
  inFile_.resize(layout_.recordLength);
  rewrite_.resize(layout_.recordLength);
  rewriteInFile_.resize(layout_.recordLength);
  for (const FieldInfo& f : layout_.fields) {
    if (f.IsCharacter()) characterFields_.push_back(&f);
  }
}

// The status of this Close is lost; a caller that must learn of a failure at closing has to call
// Close itself first.
Table::~Table() {
  if (file_) (void)Close();
}

Status Table::Open(FileSystem& fs, const std::string& utf8Path, const OpenOptions& options,
                   std::unique_ptr<Table>* table) {
  std::string path;
  ACE_RETURN_IF_ERROR(ResolveTableFile(fs, utf8Path, &path));
  OpenOptions effective = options;
  const Share share = options.exclusive ? Share::kExclusive : Share::kShared;
  std::unique_ptr<File> file;
  Status opened =
      fs.Open(path, options.readOnly ? Access::kReadOnly : Access::kReadWrite, share, &file);
  // Only a refusal for lack of rights leads to a second, read-only attempt, and only if the caller
  // turned checkRights off. Another refusal, such as ENOENT, is returned as it is.
  const int refusal = opened.ok() ? 0 : opened.error().sysErrno;
  const bool noRights = refusal == EACCES || refusal == EPERM || refusal == EROFS;
  if (noRights && !options.checkRights && !options.readOnly) {
    // Recorded in the table's own options so that NeedWritable refuses later changes with
    // AE_READ_ONLY before they reach the file.
    effective.readOnly = true;
    opened = fs.Open(path, Access::kReadOnly, share, &file);
  }
  ACE_RETURN_IF_ERROR(opened);

  std::uint64_t size = 0;
  ACE_RETURN_IF_ERROR(file->Size(&size));
  std::vector<std::uint8_t> header(kFixedHeaderSize);
  bool complete = false;
  ACE_RETURN_IF_ERROR(ReadExactly(*file, 0, header.data(), header.size(), &complete));
  if (!complete) {
    return NotATable(path, "sie ist mit " + std::to_string(size) +
                               " Bytes kürzer als ein Tabellenkopf (32 Bytes)");
  }
  // The fixed part is checked before its length field decides how large the vector becomes. The
  // second read relies on that length being at least kFixedHeaderSize, since the subtraction is
  // unsigned.
  ACE_RETURN_IF_ERROR(CheckFixedHeader(path, header.data(), size));
  header.resize(HeaderLengthOf(header.data()));
  ACE_RETURN_IF_ERROR(ReadExactly(*file, kFixedHeaderSize, header.data() + kFixedHeaderSize,
                                  header.size() - kFixedHeaderSize, &complete));
  if (!complete) return NotATable(path, "der Kopf ließ sich nicht ganz lesen");
  TableLayout layout;
  ACE_RETURN_IF_ERROR(ParseHeader(path, header, size, &layout));

  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Table> result(new Table(std::move(file), std::move(layout), effective));
  // Count and position come from the header and size just read, with no second read. An empty
  // table starts with recno_ 0 and bof_ set, so it is at both ends at once.
  result->count_ = result->layout_.CappedRecordCount(HeaderRecordCountOf(header.data()), size);
  result->recno_ = result->count_ > 0 ? 1 : 0;
  result->bof_ = result->count_ == 0;
  *table = std::move(result);
  return Status::Ok();
}

Status Table::Close() {
  if (!file_) return Status::Ok();
  Status status;
  // Writes not yet compared with the path's file must not vanish without a word; a handle
  // already poisoned has said so and writes nothing more.
  if (wrote_ && !replaced_) status = NeedSameFile(true);
  if (wrote_ && status.ok()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::uint8_t date[3] = {static_cast<std::uint8_t>(local.tm_year),
                                  static_cast<std::uint8_t>(local.tm_mon + 1),
                                  static_cast<std::uint8_t>(local.tm_mday)};
    status = file_->WriteAt(kUpdateDateOffset, date, sizeof date);
  }
  // Closing the descriptor drops its record locks and its share lock.
  file_.reset();
  locks_.clear();
  rewriting_ = 0;
  runLocked_ = false;
  fileLocked_ = false;
  return status;
}

// Dereferences replaced_ unchecked; callers test it first.
Status Table::Replaced() const { return *replaced_; }

// Only AE_TABLE_CHANGED is kept in replaced_ and so refuses later writes. Another failure changes
// neither replaced_ nor the time of the last check, so it affects just the call that met it.
Status Table::CheckIdentity() {
  Status same = file_->CheckIdentity();
  if (same.code() == AE_TABLE_CHANGED) replaced_ = same.error();
  if (same.ok()) lastIdentityCheck_ = Clock::now();
  return same;
}

Error Table::Describe(UNSIGNED32 code, const std::string& what) const {
  return MakeError(code, what, file_->Path());
}

Error Table::NoSuchField(std::uint16_t field) const {
  return Describe(AE_INVALID_FIELD, "Die Tabelle " + file_->Path() + " hat kein Feld Nummer " +
                                        std::to_string(field) + " (sie hat " +
                                        std::to_string(layout_.fields.size()) + " Felder)");
}

std::string Table::NameInMessage(const FieldInfo& info) const {
  return FileTextToUtf8(info.name, options_.oem);
}

// Converts a copy, leaving the layout's name as stored. The cast to an unsigned byte matters where
// char is signed, since bytes from 0x80 up would otherwise be negative.
std::string Table::FieldName(const FieldInfo& info) const {
  std::string name = info.name;
  if (options_.oem) {
    for (char& c : name) c = static_cast<char>(code_pages::OemToAnsi(static_cast<std::uint8_t>(c)));
  }
  return name;
}

// Twelve bytes cover the record count and both lengths. The lengths must still match the layout,
// because every record offset is computed from them; on a failure count_ keeps its former value.
Status Table::RefreshCount() {
  std::uint8_t fixed[12];
  bool complete = false;
  ACE_RETURN_IF_ERROR(ReadExactly(*file_, 0, fixed, sizeof fixed, &complete));
  if (!complete || HeaderLengthOf(fixed) != layout_.headerLength ||
      RecordLengthOf(fixed) != layout_.recordLength) {
    return Describe(AE_TABLE_CHANGED, "Der Kopf der Tabellendatei " + file_->Path() +
                                          " hat sich geändert, während sie geöffnet war");
  }
  ACE_RETURN_IF_ERROR(NeedSameFile(true));
  std::uint64_t size = 0;
  ACE_RETURN_IF_ERROR(file_->Size(&size));
  count_ = layout_.CappedRecordCount(HeaderRecordCountOf(fixed), size);
  return Status::Ok();
}

Status Table::RecordCount(std::uint32_t* count) {
  ACE_RETURN_IF_ERROR(RefreshCount());
  *count = count_;
  return Status::Ok();
}

// Reached when recno is 0 or above the count last seen. If count_ is 10 and another program has
// appended record 11, the refresh makes 11 valid; 0 can never be valid and skips the file access.
Status Table::CheckRecordBeyondCount(std::uint32_t recno) {
  if (recno >= 1) ACE_RETURN_IF_ERROR(RefreshCount());
  if (recno >= 1 && recno <= count_) return Status::Ok();
  return Describe(AE_INVALID_RECORD, "Die Tabelle " + file_->Path() + " hat keinen Satz " +
                                         std::to_string(recno) + " (sie hat " +
                                         std::to_string(count_) + " Sätze)");
}

Status Table::GotoTop() {
  ACE_RETURN_IF_ERROR(RefreshCount());
  recno_ = count_ > 0 ? 1 : 0;
  bof_ = count_ == 0;
  loaded_ = false;
  return Status::Ok();
}

Status Table::GotoBottom() {
  ACE_RETURN_IF_ERROR(RefreshCount());
  // In an empty table this gives 0, which is the end-of-table position.
  recno_ = count_;
  bof_ = count_ == 0;
  loaded_ = false;
  return Status::Ok();
}

// Even a move by 0 rows drops the buffer, so the record is read again at the next look and fields
// set but not written are gone.
Status Table::Skip(std::int32_t rows) {
  loaded_ = false;
  if (rows == 0) return Status::Ok();
  // The end of table counts as the place after the last record: with 10 records, Skip(-1) from
  // there goes from 11 to 10. The 64-bit sum cannot overflow.
  const std::int64_t from = recno_ == 0 ? std::int64_t{count_} + 1 : recno_;
  std::int64_t target = from + rows;
  // Only a move past the known count costs a header read, and records appended meanwhile become
  // reachable by it.
  if (target > count_) ACE_RETURN_IF_ERROR(RefreshCount());
  bof_ = false;
  if (target > count_) {
    recno_ = 0;
  } else if (target < 1) {
    // A move before the first record stops on record 1 and sets bof_; the next move by a nonzero
    // number of rows starts from there.
    bof_ = true;
    recno_ = count_ > 0 ? 1 : 0;
  } else {
    recno_ = static_cast<std::uint32_t>(target);
  }
  return Status::Ok();
}

Status Table::GotoRecord(std::uint32_t recno) {
  ACE_RETURN_IF_ERROR(CheckRecordNumber(recno));
  // A record this handle holds locked cannot have been changed by anyone who honours the lock,
  // so the buffer of the record it is already on stays valid (and keeps the fields set in it).
  const bool keep = loaded_ && recno == recno_ && HoldsRecordLock(recno);
  recno_ = recno;
  bof_ = false;
  loaded_ = keep;
  return Status::Ok();
}

Error Table::NoCurrentRecord() const {
  return Describe(AE_NO_CURRENT_RECORD, "Kein aktueller Satz in " + file_->Path() +
                                            ": das Ende der Tabelle ist erreicht");
}

Status Table::RecordNumber(std::uint32_t* recno) const {
  ACE_RETURN_IF_ERROR(NeedCurrent());
  *recno = recno_;
  return Status::Ok();
}

Status Table::ReadInFileForm(std::uint32_t recno, std::uint8_t* into) {
  bool complete = false;
  ACE_RETURN_IF_ERROR(
      ReadExactly(*file_, layout_.RecordOffset(recno), into, layout_.recordLength, &complete));
  if (!complete) {
    return Describe(AE_TABLE_CHANGED, "Die Tabellendatei " + file_->Path() +
                                          " ist kürzer geworden, während sie geöffnet war: Satz " +
                                          std::to_string(recno) + " fehlt");
  }
  return Status::Ok();
}

Status Table::ReadFromFile(std::uint32_t recno) {
  ACE_RETURN_IF_ERROR(ReadInFileForm(recno, record_.data()));
  recordIsInFile_ = true;
  return Status::Ok();
}

Status Table::LoadFromFile() {
  ACE_RETURN_IF_ERROR(NeedCurrent());
  if (loaded_) return Status::Ok();
  ACE_RETURN_IF_ERROR(ReadFromFile(recno_));
  loaded_ = true;
  return Status::Ok();
}

// bytes[0] stands for record offset from, so each field is clipped to the range given. For a field
// at offset 10 with width 5 and a range from 12 on, bytes 12 to 14 are converted, starting at
// bytes[0].
void Table::ToAnsi(std::uint8_t* bytes, std::uint32_t from, std::uint32_t length) const {
  if (!options_.oem) return;
  for (const FieldInfo* f : characterFields_) {
    const std::uint32_t begin = std::max(f->offset, from);
    const std::uint32_t end = std::min(f->offset + f->width, from + length);
    if (begin >= end) continue;
    code_pages::MapAboveAscii(bytes + (begin - from), end - begin, toAnsi_);
  }
}

// buffer must have room for a whole record, the deletion flag in its first byte included.
Status Table::ReadRecord(std::uint8_t* buffer, std::uint32_t* length) {
  ACE_RETURN_IF_ERROR(LoadCurrent());
  std::copy(record_.begin(), record_.end(), buffer);
  ToAnsi(buffer, 0, layout_.recordLength);
  *length = layout_.recordLength;
  return Status::Ok();
}

Status Table::ReadRecordsInFileForm(std::uint32_t first, std::uint32_t count, std::uint8_t* buffer,
                                    std::uint32_t* records) {
  *records = 0;
  if (first == 0) return CheckRecordNumber(first);
  if (count == 0) return Status::Ok();
  const std::uint64_t last = std::uint64_t{first} + count - 1;
  if (last > count_) ACE_RETURN_IF_ERROR(RefreshCount());
  if (first > count_) return Status::Ok();
  const auto reading =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(last, count_) - first + 1);
  const std::size_t bytes = std::size_t{reading} * layout_.recordLength;
  bool complete = false;
  ACE_RETURN_IF_ERROR(ReadExactly(*file_, layout_.RecordOffset(first), buffer, bytes, &complete));
  if (!complete) {
    return Describe(AE_TABLE_CHANGED, "Die Tabellendatei " + file_->Path() +
                                          " ist kürzer geworden, während sie geöffnet war");
  }
  *records = reading;
  return Status::Ok();
}

Status Table::ReadRecords(std::uint32_t first, std::uint32_t count, std::uint8_t* buffer,
                          std::uint32_t* records) {
  ACE_RETURN_IF_ERROR(ReadRecordsInFileForm(first, count, buffer, records));
  for (std::uint32_t i = 0; i < *records; ++i) {
    ToAnsi(buffer + std::size_t{i} * layout_.recordLength, 0, layout_.recordLength);
  }
  return Status::Ok();
}

void Table::ToFileForm(std::uint8_t* record) const {
  if (!options_.oem) return;
  for (const FieldInfo* f : characterFields_) {
    code_pages::MapAboveAscii(record + f->offset, f->width, toFileForm_);
  }
}

Status Table::ReadField(std::uint16_t field, std::uint8_t* buffer, std::uint32_t* length) {
  const FieldInfo* info = nullptr;
  ACE_RETURN_IF_ERROR(Field(field, &info));
  ACE_RETURN_IF_ERROR(LoadCurrent());
  std::memcpy(buffer, record_.data() + info->offset, info->width);
  if (info->IsCharacter()) code_pages::MapAboveAscii(buffer, info->width, toAnsi_);
  *length = info->width;
  return Status::Ok();
}

Status Table::IsDeleted(bool* deleted) {
  ACE_RETURN_IF_ERROR(LoadCurrent());
  *deleted = record_[0] == '*';
  return Status::Ok();
}

Error Table::ReadOnlyTable() const {
  return Describe(AE_READ_ONLY, "Die Tabelle " + file_->Path() + " ist nur zum Lesen geöffnet");
}

Status Table::LockRecord(std::uint32_t recno) {
  ACE_RETURN_IF_ERROR(NeedWritable());
  ACE_RETURN_IF_ERROR(NeedNotReplaced());
  ACE_RETURN_IF_ERROR(CheckRecordNumber(recno));
  if (recno == rewriting_) return HeldByThisHandle(recno);
  const bool alreadyHeld = HoldsRecordLock(recno);
  if (!alreadyHeld) {
    const LockRange range = LockRangeOf(LockKind::kRecord, recno);
    Status locked = file_->Lock(range.offset, range.length);
    if (locked.code() == AE_LOCK_FAILED) return LockRefused(LockKind::kRecord, recno);
    ACE_RETURN_IF_ERROR(locked);
    locks_.push_back(recno);
  }
  if (recno != recno_) return Status::Ok();
  Status read = ReadFromFile(recno);
  loaded_ = read.ok();
  if (!read.ok() && !alreadyHeld) (void)UnlockRecord(recno);
  return read;
}

// The holder is asked after the refusal; one that let go meanwhile is named without claiming
// which kind it was.
Error Table::LockRefused(LockKind kind, std::uint32_t recno) const {
  const LockRange asked = LockRangeOf(kind, recno);
  const LockHolder holder = HolderOf(asked, file_->HeldLock(asked.offset, asked.length));
  const std::string& table = file_->Path();
  const std::string record = "Satz " + std::to_string(recno);
  const bool run = kind == LockKind::kRun;
  std::string text;
  if (holder == LockHolder::kWholeFile) {
    text = "Ein anderes Programm hat die ganze Tabelle " + table + " gesperrt (Dateisperre)";
    if (!run) text += "; " + record + " kann nicht gesperrt werden";
  } else if (!run) {
    text =
        record + " der Tabelle " + table + " ist von einem anderen Programm oder Zugriff gesperrt";
  } else if (holder == LockHolder::kSameLock) {
    text = "Ein anderer Lauf bearbeitet die Tabelle " + table + " gerade";
  } else {
    text = "Die Tabelle " + table + " ist von einem anderen Lauf oder Programm gesperrt";
  }
  return Describe(AE_LOCK_FAILED, text);
}

Error Table::HeldByThisHandle(std::uint32_t recno) const {
  return Describe(AE_LOCK_FAILED, "Satz " + std::to_string(recno) + " der Tabelle " +
                                      file_->Path() + " ist von diesem Zugriff schon gesperrt");
}

Status Table::UnlockRecord(std::uint32_t recno) {
  if (recno != 0 && recno == rewriting_) return ReleaseRewrite();
  const auto held = std::find(locks_.begin(), locks_.end(), recno);
  if (held == locks_.end()) {
    return Describe(AE_NOT_LOCKED, "Satz " + std::to_string(recno) + " der Tabelle " +
                                       file_->Path() + " ist von diesem Zugriff nicht gesperrt");
  }
  const LockRange range = LockRangeOf(LockKind::kRecord, recno);
  ACE_RETURN_IF_ERROR(file_->Unlock(range.offset, range.length));
  locks_.erase(held);
  return Status::Ok();
}

Status Table::RecordLockedElsewhere(std::uint32_t recno, bool* locked) {
  *locked = false;
  // Under this handle's own lock of the record or of the whole file nobody else holds it (and
  // trying the byte would turn a part of that lock into a shared one, then let it go).
  if (fileLocked_ || HoldsRecordLock(recno) || recno == rewriting_) return Status::Ok();
  const LockRange range = LockRangeOf(LockKind::kRecord, recno);
  Status tried = file_->LockShared(range.offset, range.length);
  if (tried.code() == AE_LOCK_FAILED) {
    *locked = true;
    return Status::Ok();
  }
  ACE_RETURN_IF_ERROR(tried);
  return file_->Unlock(range.offset, range.length);
}

Status Table::LockFile() {
  ACE_RETURN_IF_ERROR(NeedWritable());
  if (fileLocked_) return Status::Ok();
  ACE_RETURN_IF_ERROR(LockWaiting(
      *file_, LockRangeOf(LockKind::kFile), LockMode::kExclusive,
      Describe(AE_LOCK_FAILED, "Andere Programme halten Sätze der Tabelle " + file_->Path() +
                                   " gesperrt; sie lässt sich nicht als Ganzes sperren")));
  fileLocked_ = true;
  return Status::Ok();
}

void Table::UnlockFile() {
  if (!fileLocked_) return;
  const LockRange range = LockRangeOf(LockKind::kFile);
  (void)file_->Unlock(range.offset, range.length);
  fileLocked_ = false;
}

Error Table::NotWritable(const FieldInfo& info) const {
  return Describe(AE_FIELD_NOT_WRITABLE, "Das Feld " + NameInMessage(info) + " der Tabelle " +
                                             file_->Path() + " hat den Typ " +
                                             std::string(1, info.type) +
                                             ", den die Engine nur anzeigt, nicht schreibt");
}

Status Table::FieldTaking(std::uint16_t field, std::uint32_t length, const FieldInfo** info) const {
  ACE_RETURN_IF_ERROR(WritableField(field, info));
  if (length <= (*info)->width) return Status::Ok();
  return Describe(AE_VALUE_TOO_LONG, "Der Wert für das Feld " + NameInMessage(**info) +
                                         " ist mit " + std::to_string(length) +
                                         " Bytes länger als seine Breite " +
                                         std::to_string((*info)->width));
}

void Table::PutField(std::uint8_t* record, const FieldInfo& info, const std::uint8_t* bytes,
                     std::uint32_t length) const {
  std::uint8_t* target = record + info.offset;
  const std::uint32_t pad = info.width - length;
  // Only the padding is filled: a run sets the whole width of the path field in every record.
  const bool rightAligned = IsRightAligned(info.type);
  std::uint8_t* valueAt = rightAligned ? target + pad : target;
  std::fill_n(rightAligned ? target : target + length, pad, ' ');
  if (length > 0) std::memcpy(valueAt, bytes, length);
  if (info.IsCharacter()) code_pages::MapAboveAscii(valueAt, length, toFileForm_);
}

Status Table::SetField(std::uint16_t field, const std::uint8_t* bytes, std::uint32_t length) {
  const FieldInfo* info = nullptr;
  ACE_RETURN_IF_ERROR(FieldTaking(field, length, &info));
  ACE_RETURN_IF_ERROR(LoadCurrent());
  if (recordIsInFile_) {
    inFile_ = record_;
    recordIsInFile_ = false;
  }
  PutField(record_.data(), *info, bytes, length);
  return Status::Ok();
}

Status Table::SetEmpty(std::uint16_t field) { return SetField(field, nullptr, 0); }

Error Table::WriteWithoutLock() const {
  return Describe(AE_WRITE_WITHOUT_LOCK,
                  "Satz " + std::to_string(recno_) + " der Tabelle " + file_->Path() +
                      " ist nicht gesperrt; ohne Sperre wird er nicht geschrieben");
}

Status Table::WriteRecord() {
  ACE_RETURN_IF_ERROR(LoadCurrent());
  ACE_RETURN_IF_ERROR(NeedWritable());
  ACE_RETURN_IF_ERROR(NeedCurrentLock());
  ACE_RETURN_IF_ERROR(NeedSameFile(false));
  // Under the lock the file still holds what was read: equal bytes need no write, and a handle
  // that wrote nothing leaves the header's update date alone.
  if (recordIsInFile_ || record_ == inFile_) return Status::Ok();
  ACE_RETURN_IF_ERROR(WriteRecordBytes(recno_, inFile_.data(), record_.data()));
  recordIsInFile_ = true;
  return Status::Ok();
}

Status Table::WriteRecordBytes(std::uint32_t recno, const std::uint8_t* before,
                               const std::uint8_t* after) {
  if (keeper_ != nullptr) ACE_RETURN_IF_ERROR(keeper_->BeforeWrite(recno, before, after));
  Status written = file_->WriteAt(layout_.RecordOffset(recno), after, layout_.recordLength);
  if (keeper_ != nullptr) keeper_->AfterWrite(written.ok());
  ACE_RETURN_IF_ERROR(written);
  wrote_ = true;
  NoteWritten(layout_.recordLength);
  return Status::Ok();
}

Status Table::LockForRewrite(std::uint32_t recno, std::uint8_t* buffer, std::uint32_t* length) {
  ACE_RETURN_IF_ERROR(NeedWritable());
  ACE_RETURN_IF_ERROR(NeedNotReplaced());
  if (rewriting_ != 0) {
    return Describe(AE_INVALID_ARGUMENT, "Satz " + std::to_string(rewriting_) + " der Tabelle " +
                                             file_->Path() +
                                             " wird noch umgeschrieben; erst dann ein weiterer");
  }
  ACE_RETURN_IF_ERROR(CheckRecordNumber(recno));
  // The cursor's lock is its edit's, which a rewrite must not write under.
  if (HoldsRecordLock(recno)) return HeldByThisHandle(recno);
  const LockRange range = LockRangeOf(LockKind::kRecord, recno);
  Status locked = file_->Lock(range.offset, range.length);
  if (locked.code() == AE_LOCK_FAILED) return LockRefused(LockKind::kRecord, recno);
  ACE_RETURN_IF_ERROR(locked);
  Status read = ReadInFileForm(recno, rewriteInFile_.data());
  if (!read.ok()) {
    (void)file_->Unlock(range.offset, range.length);
    return read;
  }
  rewriting_ = recno;
  std::copy(rewriteInFile_.begin(), rewriteInFile_.end(), buffer);
  ToAnsi(buffer, 0, layout_.recordLength);
  *length = layout_.recordLength;
  return Status::Ok();
}

Status Table::RewriteField(std::uint16_t field, const std::uint8_t* bytes, std::uint32_t length) {
  if (rewriting_ == 0) {
    return Describe(AE_NOT_LOCKED,
                    "Kein Satz der Tabelle " + file_->Path() + " ist zum Umschreiben gesperrt");
  }
  const std::uint32_t recno = rewriting_;
  const FieldInfo* info = nullptr;
  Status written = FieldTaking(field, length, &info);
  if (written.ok()) written = NeedSameFile(false);
  if (written.ok()) {
    rewrite_ = rewriteInFile_;
    PutField(rewrite_.data(), *info, bytes, length);
    // Equal bytes need no write, as in WriteRecord.
    if (rewrite_ != rewriteInFile_) {
      written = WriteRecordBytes(recno, rewriteInFile_.data(), rewrite_.data());
      // The cursor's copy of this record is what it was.
      if (written.ok() && recno == recno_) loaded_ = false;
    }
  }
  Status unlocked = ReleaseRewrite();
  if (!written.ok()) return written;
  return unlocked;
}

Status Table::ReleaseRewrite() {
  const LockRange range = LockRangeOf(LockKind::kRecord, rewriting_);
  rewriting_ = 0;
  return file_->Unlock(range.offset, range.length);
}

// Counts up to 8 MiB (8388608 bytes): with records of 1000 bytes, the 8389th write starts the
// write-back. Flush still has to sync.
void Table::NoteWritten(std::size_t bytes) {
  unsyncedBytes_ += bytes;
  if (unsyncedBytes_ < kWriteBackEvery) return;
  file_->StartWriteBack();
  unsyncedBytes_ = 0;
}

Status Table::SetDeleted(bool deleted) {
  ACE_RETURN_IF_ERROR(LoadCurrent());
  ACE_RETURN_IF_ERROR(NeedWritable());
  ACE_RETURN_IF_ERROR(NeedCurrentLock());
  ACE_RETURN_IF_ERROR(NeedSameFile(false));
  const std::uint8_t flag = deleted ? '*' : ' ';
  ACE_RETURN_IF_ERROR(file_->WriteAt(layout_.RecordOffset(recno_), &flag, 1));
  record_[0] = flag;
  inFile_[0] = flag;
  wrote_ = true;
  return Status::Ok();
}

// Discards fields set but not written and reads the record anew, after the count and header have
// been checked.
Status Table::RefreshRecord() {
  ACE_RETURN_IF_ERROR(NeedCurrent());
  ACE_RETURN_IF_ERROR(RefreshCount());
  loaded_ = false;
  return LoadCurrent();
}

Status Table::LockHeaderWaiting() {
  return LockWaiting(*file_, LockRangeOf(LockKind::kHeader), LockMode::kExclusive,
                     Describe(AE_LOCK_FAILED, "Der Kopf der Tabelle " + file_->Path() +
                                                  " ist von einem anderen Programm gesperrt; es "
                                                  "kann kein Satz angefügt werden"));
}

// The indexes' locks come first: an append that cannot put its key in appends nothing.
Status Table::AppendRecord() {
  ACE_RETURN_IF_ERROR(NeedWritable());
  ACE_RETURN_IF_ERROR(NeedSameFile(false));
  if (keeper_ != nullptr) ACE_RETURN_IF_ERROR(keeper_->BeforeAppend());
  Status appended = LockHeaderWaiting();
  bool added = false;
  if (appended.ok()) {
    appended = AppendUnderHeaderLock();
    added = appended.ok();
    const LockRange header = LockRangeOf(LockKind::kHeader);
    Status unlocked = file_->Unlock(header.offset, header.length);
    if (appended.ok()) appended = std::move(unlocked);
  }
  if (keeper_ != nullptr) keeper_->Appended(recno_, record_.data(), added);
  return appended;
}

// The record and the end-of-file byte go first, the count after them: a process killed in
// between leaves a record beyond the header's count, which the count's cap hides and the next
// append overwrites.
Status Table::AppendUnderHeaderLock() {
  ACE_RETURN_IF_ERROR(RefreshCount());
  if (count_ == UINT32_MAX) {
    return Describe(AE_INVALID_RECORD, "Die Tabelle " + file_->Path() + " ist voll");
  }
  const std::uint32_t recno = count_ + 1;
  const LockRange range = LockRangeOf(LockKind::kRecord, recno);
  Status locked = file_->Lock(range.offset, range.length);
  if (locked.code() == AE_LOCK_FAILED) {
    return Describe(AE_LOCK_FAILED, "Der neue Satz " + std::to_string(recno) + " der Tabelle " +
                                        file_->Path() + " ist von einem anderen Programm gesperrt");
  }
  ACE_RETURN_IF_ERROR(locked);
  std::vector<std::uint8_t> blank(layout_.recordLength + 1, ' ');
  blank.back() = kEndOfFile;
  Status written = file_->WriteAt(layout_.RecordOffset(recno), blank.data(), blank.size());
  if (written.ok()) {
    std::uint8_t count[4];
    PutLe32(count, recno);
    written = file_->WriteAt(kRecordCountOffset, count, sizeof count);
  }
  if (!written.ok()) {
    (void)file_->Unlock(range.offset, range.length);
    return written;
  }
  wrote_ = true;
  locks_.push_back(recno);
  count_ = recno;
  recno_ = recno;
  bof_ = false;
  std::copy(blank.begin(), blank.end() - 1, record_.begin());
  recordIsInFile_ = true;
  loaded_ = true;
  return Status::Ok();
}

// The check comes after the sync, so a replaced file is reported although the bytes have reached
// the disk.
Status Table::Flush() {
  ACE_RETURN_IF_ERROR(file_->Sync());
  return NeedSameFile(true);
}

Status Table::LockRun() {
  ACE_RETURN_IF_ERROR(NeedWritable());
  ACE_RETURN_IF_ERROR(NeedNotReplaced());
  if (!runLocked_) {
    const LockRange range = LockRangeOf(LockKind::kRun);
    Status locked = file_->Lock(range.offset, range.length);
    if (locked.code() == AE_LOCK_FAILED) return LockRefused(LockKind::kRun);
    ACE_RETURN_IF_ERROR(locked);
    runLocked_ = true;
  }
  Status same = NeedSameFile(true);
  if (!same.ok()) UnlockRun();
  return same;
}

void Table::UnlockRun() {
  if (!runLocked_) return;
  const LockRange range = LockRangeOf(LockKind::kRun);
  // A lock that cannot be dropped goes with the descriptor at close at the latest.
  (void)file_->Unlock(range.offset, range.length);
  runLocked_ = false;
}

}  // namespace ace
