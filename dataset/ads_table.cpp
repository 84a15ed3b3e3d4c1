// ads_table.cpp - TAdsTable: the data set's state machine over one table of the engine.
//
// Its parts, in this order:
//   Impl                         the engine's handle and the record buffers
//   Life, errors, events         construction, the errors raised, the data sources and controls,
//                                the fields, the current record's buffer, CheckBrowseMode
//   Opening and closing          the table by its name within the connection, the settings
//                                handed to the engine, the fields made from the header
//   The state machine's          the only code that assigns the state and the end-of-table flags
//   transitions                  (see the transition table in tests/state_machine_test.cpp)
//   Moving                       First, Last, MoveBy, SetRecNo; without an index the records
//                                come in file order, so a record's number is its row
//   Editing                      edit, insert, post, cancel, delete and refresh, with the engine
//                                calls in the order that other programs sharing the file rely on;
//                                the indexes a write would leave behind, asked before it
//   The run lock                 one run at a time per table
//   Random access                any record through a bounded window of record buffers; the
//                                current record stays where it is
//   Reading without moving       a pass over the records in blocks, the table file's path; the
//                                indexes beside it
#include "ads_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "ace.h"
#include "ads_connection.h"
#include "ansi_text.h"
#include "engine_failure.h"
#include "exceptions.h"
#include "field_values.h"
#include "observers.h"
#include "record_window.h"
#include "utf8.h"

namespace {

// Not UTF-8 where a name should be: U+FFFD, which no field name holds.
std::string FoldFieldName(std::string_view name) {
  return utf8::FoldCase(name, utf8::Malformed::kReplace);
}

constexpr UNSIGNED16 kFieldNameRoom = 256;

bool AllBlanks(std::string_view bytes) {
  return bytes.find_first_not_of(' ') == std::string_view::npos;
}

constexpr std::size_t kScanBlockBytes = std::size_t{1} << 20;

// The buffer of ScanRecords, beginning on a page boundary: a client of a file server that caches
// nothing (SMB on a shared database file, FUSE with direct I/O) splits a read at the pages of the
// buffer it reads into, so a megabyte that begins inside a page takes two requests of it.
class PageAlignedBlock {
 public:
  explicit PageAlignedBlock(std::size_t bytes)
      : storage_(std::make_unique_for_overwrite<char[]>(bytes + kPage)) {
    void* at = storage_.get();
    std::size_t room = bytes + kPage;
    data_ = static_cast<char*>(std::align(kPage, bytes, at, room));
  }
  char* Data() const { return data_; }

 private:
  static constexpr std::size_t kPage = 4096;
  std::unique_ptr<char[]> storage_;
  char* data_;
};

}  // namespace

// -------------------- Impl

// What TAdsTable keeps from its users: the engine's handle and the record buffers.
struct TAdsTable::Impl {
  // Enough rows for any screen of the grid and its scrolling, a small fraction of memory even
  // for the longest records.
  static constexpr std::size_t kWindowRecords = 512;

  ADSHANDLE handle = 0;  // the open table; 0 while closed

  std::uint32_t recordLength = 0;  // bytes of a record buffer, deletion flag included
  // The current record's raw ANSI bytes as AdsGetRecord gives them; empty when there is none.
  // A move only notes the record: its bytes are read when first asked for, since a walk's step
  // need not read what the next Edit reads again under the lock.
  std::string current;
  bool currentRead = false;  // `current` holds the current record's bytes (or there is none)
  // The record count last taken from the engine. Records of a shared DBF are only ever
  // appended, so every number up to it stays valid; moves beyond it take the count fresh.
  std::uint32_t knownCount = 0;
  // While editing or inserting: the record being edited and which fields were set in it.
  std::string editBuffer;
  // Edit mode before the first field is set: `current` is stale, the record's bytes as read are
  // those in editBuffer.
  bool currentInEditBuffer = false;
  // Bytes, not std::vector<bool>: a run sets them up for every record, and bits are slow to fill.
  std::vector<std::uint8_t> changed;
  // Edit mode: the engine still stands on the edited record, which it holds locked, so that Post
  // need not move it there again (a walk posts record after record). Any other move of the engine
  // clears it.
  bool engineOnEditedRecord = false;
  // Insert mode: the record that was current before, for Cancel.
  std::uint32_t recNoBeforeInsert = 0;
  // Insert mode after a Post that appended the record but failed later: the appended record,
  // still locked, which the next Post writes instead of appending another one.
  std::uint32_t appendedRecNo = 0;
  // Random access for data-aware controls (DisplayTextAt, IsDeletedAt) without moving the
  // current record.
  RecordWindow window{kWindowRecords};
  // The field names case-folded, in header order, for FindField; made at its first call.
  std::vector<std::string> foldedNames;

  void SetCurrent(std::string bytes) {
    current = std::move(bytes);
    currentRead = true;
  }
};

// -------------------- Life, errors, events

TAdsTable::TAdsTable(std::string name) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {}

TAdsTable::~TAdsTable() {
  try {
    Close();
  } catch (const Exception&) {
    // A destructor cannot report; the handle is gone either way.
  }
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) source->SetDataSet(nullptr);
}

void TAdsTable::RaiseError(const std::string& ownText) const {
  throw EDatabaseError(name_ + ": " + ownText);
}

void TAdsTable::CheckActive() const {
  if (!Active()) RaiseError("Operation bei geschlossener Datenmenge nicht ausführbar");
}

void TAdsTable::CheckEngine(std::uint32_t code) const {
  // The prefix is built only for a failure: a run checks several engine calls per record.
  if (code != AE_SUCCESS) ::CheckEngine(code, name_ + ": ");
}

void TAdsTable::CheckBrowseMode() {
  CheckActive();
  if (!Editing()) return;
  // A control's pending text may be what makes the record modified.
  UpdateRecord();
  if (modified_) {
    WritePending();
  } else {
    Cancel();
  }
}

void TAdsTable::FlushFileBuffers() {
  CheckActive();
  CheckEngine(AdsFlushFileBuffers(impl_->handle));
}

TField* TAdsTable::Field(int index) const {
  if (index < 0 || index >= FieldCount()) {
    RaiseError("Feldnummer " + std::to_string(index) + " außerhalb des Bereichs 0 bis " +
               std::to_string(FieldCount() - 1));
  }
  return fields_[static_cast<std::size_t>(index)].get();
}

TField* TAdsTable::FindField(std::string_view name) const {
  // Folded once per open: the run looks its field up by name for every record.
  std::vector<std::string>& folded = impl_->foldedNames;
  if (folded.size() != fields_.size()) {
    folded.clear();
    for (const auto& field : fields_) folded.push_back(FoldFieldName(field->FieldName()));
  }
  const auto found = std::find(folded.begin(), folded.end(), FoldFieldName(name));
  return found == folded.end() ? nullptr
                               : fields_[static_cast<std::size_t>(found - folded.begin())].get();
}

TField* TAdsTable::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) RaiseError("Das Feld '" + std::string(name) + "' wurde nicht gefunden");
  return field;
}

std::string_view TAdsTable::CurrentRecordBytes() const {
  if (Editing()) return impl_->editBuffer;
  ReadCurrent();
  return impl_->current;
}

void TAdsTable::ReadCurrent() const {
  if (impl_->currentRead) return;
  impl_->current = ReadRecord(recNo_);
  impl_->currentRead = true;
}

bool TAdsTable::IsDeleted() const {
  const std::string_view bytes = CurrentRecordBytes();
  return !bytes.empty() && bytes.front() == '*';
}

std::string TAdsTable::ReadRecord(std::uint32_t recno) const {
  impl_->engineOnEditedRecord = false;
  CheckEngine(AdsGotoRecord(impl_->handle, recno));
  return GetEngineRecord();
}

std::string TAdsTable::GetEngineRecord() const {
  std::string bytes;
  GetEngineRecord(bytes);
  return bytes;
}

void TAdsTable::GetEngineRecord(std::string& into) const {
  into.resize(impl_->recordLength);
  UNSIGNED32 length = impl_->recordLength;
  CheckEngine(AdsGetRecord(impl_->handle, reinterpret_cast<UNSIGNED8*>(into.data()), &length));
  into.resize(std::min<UNSIGNED32>(length, impl_->recordLength));
}

void TAdsTable::AddDataSource(TDataSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void TAdsTable::RemoveDataSource(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TAdsTable::NotifySourcesNow(TDataEvent event, const TField* field) {
  // Whatever the window of records holds may now be stale.
  if (event == TDataEvent::deDataSetChanged || event == TDataEvent::deActiveChanged) {
    impl_->window.Clear();
  }
  if (ControlsDisabled()) {
    openedOrClosedWhileDisabled_ |= event == TDataEvent::deActiveChanged;
    return;
  }
  NotifyEach(sources_, [&](TDataSource* source) { source->Notify(event, field); });
}

void TAdsTable::EnableControls() {
  if (disabledControls_ == 0) return;
  if (--disabledControls_ > 0) return;
  // Opened or closed meanwhile, the controls must take the fields anew, not only the records.
  const bool openedOrClosed = std::exchange(openedOrClosedWhileDisabled_, false);
  NotifySources(openedOrClosed ? TDataEvent::deActiveChanged : TDataEvent::deDataSetChanged);
}

// -------------------- Opening and closing

void TAdsTable::Open() {
  if (Active()) return;
  try {
    OpenThroughEngine();
    CreateFields();
    const std::uint32_t count = RecordCount();
    BrowseAt(count > 0 ? 1 : 0, {.bof = true, .eof = count == 0}, Reading::kNow);
  } catch (...) {
    BecomeInactive();  // the failure that stopped the open is the one to report
    throw;
  }
  NotifySources(TDataEvent::deActiveChanged);
}

void TAdsTable::OpenThroughEngine() {
  if (AdsConnection == nullptr) RaiseError("Keine Verbindung (AdsConnection) zugeordnet");
  if (!AdsConnection->IsConnected()) {
    RaiseError("Die Verbindung ist nicht hergestellt; die Tabelle kann nicht geöffnet werden");
  }
  const UNSIGNED16 charType = IsOemTable() ? ADS_OEM : ADS_ANSI;
  const UNSIGNED16 rights = AdsTableOptions.AdsRightsCheck ? ADS_CHECKRIGHTS : ADS_IGNORERIGHTS;
  UNSIGNED32 options = 0;
  if (Exclusive) options |= ADS_EXCLUSIVE;
  if (ReadOnly || AdsConnection->ReadOnly) options |= ADS_READONLY;
  ADSHANDLE handle = 0;
  CheckEngine(
      AdsOpenTable(AdsConnection->Handle(), TableName.c_str(), charType, rights, options, &handle));
  impl_->handle = handle;
}

void TAdsTable::CreateFields() {
  UNSIGNED16 count = 0;
  CheckEngine(AdsGetNumFields(impl_->handle, &count));
  CheckEngine(AdsGetRecordLength(impl_->handle, &impl_->recordLength));
  for (UNSIGNED16 fieldNo = 1; fieldNo <= count; ++fieldNo) {
    char name[kFieldNameRoom + 1] = {};
    UNSIGNED16 nameLength = kFieldNameRoom;
    UNSIGNED16 type = 0;
    TFieldDef def;
    def.fieldNo = fieldNo;
    CheckEngine(AdsGetFieldName(impl_->handle, fieldNo, name, &nameLength));
    CheckEngine(AdsGetFieldType(impl_->handle, fieldNo, &type));
    CheckEngine(AdsGetFieldLength(impl_->handle, fieldNo, &def.width));
    CheckEngine(AdsGetFieldDecimals(impl_->handle, fieldNo, &def.decimals));
    CheckEngine(AdsGetFieldOffset(impl_->handle, fieldNo, &def.offset));
    def.name = ansi_text::ToUtf8(std::string_view(name, strnlen(name, nameLength)), IsOemTable());
    def.typeLetter = static_cast<char>(type);
    fields_.push_back(std::make_unique<TField>(*this, std::move(def)));
  }
}

void TAdsTable::Close() {
  if (!Active()) return;
  const std::optional<EAdsDatabaseError> failure = BecomeInactive();
  NotifySources(TDataEvent::deActiveChanged);
  if (failure) throw *failure;
}

// -------------------- The state machine's transitions

void TAdsTable::BrowseAt(std::uint32_t recno, Ends ends, Reading reading) {
  switch (reading) {
    case Reading::kNow:
      impl_->SetCurrent(recno == 0 ? std::string() : ReadRecord(recno));
      break;
    case Reading::kWhenAsked:
      impl_->current.clear();
      impl_->currentRead = recno == 0;
      break;
    case Reading::kKept:
      break;
  }
  recNo_ = recno;
  state_ = TDataSetState::dsBrowse;
  bof_ = ends.bof;
  eof_ = ends.eof;
}

void TAdsTable::BeginEdit() {
  impl_->changed.assign(fields_.size(), false);
  modified_ = false;
  state_ = TDataSetState::dsEdit;
}

void TAdsTable::BeginInsert(std::uint32_t row) {
  impl_->editBuffer.assign(impl_->recordLength, ' ');
  impl_->changed.assign(fields_.size(), false);
  modified_ = false;
  recNo_ = row;
  state_ = TDataSetState::dsInsert;
  eof_ = bof_ = false;
}

void TAdsTable::EndEditing(std::uint32_t recno, Ends ends) {
  // The edit buffer keeps its bytes and room: it is read only while editing, and the next Edit
  // reads into it (a run edits every record).
  impl_->engineOnEditedRecord = false;
  // An edit that set no field and ends without a write: the bytes read are the current record's.
  if (std::exchange(impl_->currentInEditBuffer, false)) impl_->current.swap(impl_->editBuffer);
  impl_->changed.clear();
  impl_->appendedRecNo = 0;
  impl_->window.Clear();
  modified_ = false;
  BrowseAt(recno, ends, Reading::kKept);
}

std::optional<EAdsDatabaseError> TAdsTable::BecomeInactive() {
  // The indexes go first: what the writes changed in them is written, their report dropped (a
  // run has flushed and reported them).
  indexes_.reset();
  const ADSHANDLE handle = impl_->handle;
  fields_.clear();
  *impl_ = Impl{};
  state_ = TDataSetState::dsInactive;
  eof_ = bof_ = true;
  modified_ = false;
  recNo_ = 0;
  // Closing the file releases every lock the table held, that of a pending edit included.
  const UNSIGNED32 closed = handle == 0 ? AE_SUCCESS : AdsCloseTable(handle);
  if (closed == AE_SUCCESS) return std::nullopt;
  return EngineError(closed, name_ + ": ");
}

// -------------------- Moving

std::uint32_t TAdsTable::RecordCount() const {
  if (impl_->handle == 0) return 0;  // closed (Open takes the count before it is browsing)
  UNSIGNED32 count = 0;
  CheckEngine(AdsGetRecordCount(impl_->handle, &count));
  impl_->knownCount = count;
  return count;
}

std::uint32_t TAdsTable::RecordCountCovering(std::int64_t recno) const {
  return recno <= impl_->knownCount ? impl_->knownCount : RecordCount();
}

void TAdsTable::First() {
  CheckBrowseMode();
  const std::uint32_t count = RecordCount();
  BrowseAt(count > 0 ? 1 : 0, {.bof = true, .eof = count == 0}, Reading::kNow);
  NotifySources(TDataEvent::deDataSetScroll);
}

void TAdsTable::Last() {
  CheckBrowseMode();
  const std::uint32_t count = RecordCount();
  BrowseAt(count, {.bof = count == 0, .eof = true}, Reading::kNow);
  NotifySources(TDataEvent::deDataSetScroll);
}

void TAdsTable::StandAtEnd() {
  CheckBrowseMode();
  const std::uint32_t count = impl_->knownCount;
  const std::uint32_t before = recNo_;
  BrowseAt(count, {.bof = count == 0, .eof = true},
           count == before ? Reading::kKept : Reading::kWhenAsked);
  if (recNo_ != before) NotifySources(TDataEvent::deDataSetScroll);
}

void TAdsTable::Next() { MoveBy(1); }

void TAdsTable::Prior() { MoveBy(-1); }

int TAdsTable::MoveBy(int distance) {
  CheckBrowseMode();
  // At an end, a step further leaves everything as it is, the flag included.
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  const std::int64_t wanted = static_cast<std::int64_t>(recNo_) + distance;
  const std::int64_t count = RecordCountCovering(wanted);
  const auto target =
      static_cast<std::uint32_t>(count == 0 ? 0 : std::clamp<std::int64_t>(wanted, 1, count));
  const std::uint32_t before = recNo_;
  BrowseAt(target, {.bof = count == 0 || wanted < 1, .eof = count == 0 || wanted > count},
           target == before ? Reading::kKept : Reading::kWhenAsked);
  if (recNo_ != before) NotifySources(TDataEvent::deDataSetScroll);
  return static_cast<int>(static_cast<std::int64_t>(recNo_) - before);
}

void TAdsTable::FollowWrites(std::uint32_t recno) {
  CheckActive();
  if (Editing()) RaiseError("Datenmenge befindet sich im Bearbeitungs- oder Einfügemodus");
  const std::int64_t count = RecordCountCovering(recno);
  const auto target =
      static_cast<std::uint32_t>(count == 0 ? 0 : std::clamp<std::int64_t>(recno, 1, count));
  BrowseAt(target, {.bof = count == 0, .eof = count == 0 || recno > count}, Reading::kWhenAsked);
  // Also drops the window of records.
  NotifySources(TDataEvent::deDataSetChanged);
}

void TAdsTable::SetRecNo(std::uint32_t recno) {
  CheckBrowseMode();
  const std::uint32_t count = RecordCountCovering(recno);
  if (recno < 1 || recno > count) {
    RaiseError("Datensatz " + std::to_string(recno) + " gibt es nicht; die Tabelle hat " +
               std::to_string(count) + " Datensätze");
  }
  const std::uint32_t before = recNo_;
  BrowseAt(recno, {}, recno == before ? Reading::kKept : Reading::kNow);
  if (recno != before) NotifySources(TDataEvent::deDataSetScroll);
}

// -------------------- Editing

void TAdsTable::Edit() {
  CheckActive();
  if (Editing()) return;
  // An empty table has no record to edit: typing into it starts a new one.
  if (recNo_ == 0) {
    Insert();
    return;
  }
  CheckEngine(AdsGotoRecord(impl_->handle, recNo_));
  CheckEngine(AdsLockRecord(impl_->handle, recNo_));
  try {
    // Read again under the lock: what another program stored before it is what we edit. Into
    // the room the buffer kept from the last edit: a run edits every record.
    GetEngineRecord(impl_->editBuffer);
  } catch (...) {
    AdsUnlockRecord(impl_->handle, recNo_);
    throw;
  }
  // The bytes as read stand for the current record too until a field is set (a run leaves
  // many records as they are): SetFieldBytes copies them, the end of the edit takes them back.
  impl_->currentInEditBuffer = true;
  impl_->currentRead = true;
  impl_->engineOnEditedRecord = true;
  impl_->window.Drop(recNo_);
  BeginEdit();
  // Also tells the controls to show the record as read again under the lock.
  NotifySources(TDataEvent::deUpdateState);
}

void TAdsTable::Append() { Insert(); }

// Without an index a new record can only go to the end of the file, wherever it was begun.
void TAdsTable::Insert() {
  CheckBrowseMode();
  impl_->recNoBeforeInsert = recNo_;
  impl_->appendedRecNo = 0;
  BeginInsert(RecordCount() + 1);
  NotifySources(TDataEvent::deDataSetChanged);
  NotifySources(TDataEvent::deUpdateState);
}

std::string_view TAdsTable::LockedRecordBytes() const {
  if (state_ != TDataSetState::dsEdit) return {};
  // The first set copies the bytes as read into `current` (SetFieldBytes).
  return impl_->currentInEditBuffer ? impl_->editBuffer : impl_->current;
}

void TAdsTable::SetFieldBytes(const TField& field, std::string_view ansiBytes) {
  if (!Editing()) {
    RaiseError("Datenmenge befindet sich nicht im Bearbeitungs- oder Einfügemodus");
  }
  const auto index = static_cast<std::size_t>(field.FieldNo() - 1);
  if (index >= fields_.size() || fields_[index].get() != &field) {
    RaiseError("Das Feld '" + field.FieldName() + "' gehört nicht zu dieser Tabelle");
  }
  if (ansiBytes.size() > field.Size()) {
    throw EFieldValueError(name_, field_values::TooLong(field.Def(), ansiBytes.size()));
  }
  if (std::exchange(impl_->currentInEditBuffer, false)) impl_->current.assign(impl_->editBuffer);
  // In place: a walk sets a field of every record.
  std::string& buffer = impl_->editBuffer;
  const std::size_t offset = field.Def().offset;
  if (buffer.size() < offset + field.Size()) buffer.resize(offset + field.Size(), ' ');
  char* const into = buffer.data() + offset;
  std::copy(ansiBytes.begin(), ansiBytes.end(), into);
  std::fill(into + ansiBytes.size(), into + field.Size(), ' ');
  impl_->changed[index] = true;
  modified_ = true;
  NotifySources(TDataEvent::deRecordChanged, &field);
}

void TAdsTable::Post() {
  CheckActive();
  if (!Editing()) return;
  UpdateRecord();
  WritePending();
}

void TAdsTable::UpdateRecord() { NotifySources(TDataEvent::deUpdateRecord); }

void TAdsTable::WritePending() {
  if (state_ == TDataSetState::dsEdit) {
    PostEdit();
  } else {
    PostInsert();
  }
}

void TAdsTable::CheckIndexesBeforeWrite(bool inserting) {
  CheckIndexesBeforeWrite(recNo_, inserting ? std::string_view() : LockedRecordBytes(),
                          impl_->editBuffer, ChangedFieldNos(), inserting);
}

void TAdsTable::CheckIndexesBeforeWrite(std::uint32_t recno, std::string_view before,
                                        std::string_view after, const std::vector<int>& fields,
                                        bool inserting) {
  TAdsIndexes& indexes = Indexes();
  if (indexes.Indexes().empty()) return;
  if (!indexes.Checked()) indexes.Check();
  if (indexes.NewKeysNeedCheck()) indexes.CheckNewRecord(recno, before, after);
  // A run's record, every index kept or left: nothing to ask.
  if (!indexes.MayLeaveBehind()) return;
  std::vector<TIndexInfo> behind = indexes.NotKeptFor(fields, inserting);
  if (behind.empty()) return;
  if (!OnIndexesNotKept) throw EIndexesNotKept(name_, std::move(behind));
  const std::optional<TIndexChoices> decided = OnIndexesNotKept(behind);
  if (!decided) throw EAbort("");
  TIndexChoices choices = indexes.Choices();
  choices.Add(*decided);
  indexes.Choose(choices);
  indexes.Check();
  if (indexes.NewKeysNeedCheck()) indexes.CheckNewRecord(recno, before, after);
  behind = indexes.NotKeptFor(fields, inserting);
  if (!behind.empty()) throw EIndexesNotKept(name_, std::move(behind));
}

std::vector<int> TAdsTable::ChangedFieldNos() const {
  std::vector<int> fields;
  for (std::size_t i = 0; i < impl_->changed.size(); ++i) {
    if (impl_->changed[i]) fields.push_back(static_cast<int>(i + 1));
  }
  return fields;
}

void TAdsTable::PostEdit() {
  CheckIndexesBeforeWrite(false);
  if (!impl_->engineOnEditedRecord) CheckEngine(AdsGotoRecord(impl_->handle, recNo_));
  WriteChangedFields();
  CheckEngine(AdsUnlockRecord(impl_->handle, recNo_));
  // Swapped, not moved: both buffers keep their room for the next record of a walk.
  impl_->current.swap(impl_->editBuffer);
  impl_->currentInEditBuffer = false;
  impl_->currentRead = true;
  EndEditing(recNo_, {.bof = bof_, .eof = false});
  NotifySources(TDataEvent::deUpdateState);
  NotifySources(TDataEvent::deRecordChanged);
}

void TAdsTable::PostInsert() {
  CheckIndexesBeforeWrite(impl_->appendedRecNo == 0);
  if (impl_->appendedRecNo == 0) {
    CheckEngine(AdsAppendRecord(impl_->handle));
    UNSIGNED32 appended = 0;
    CheckEngine(AdsGetRecordNum(impl_->handle, &appended));
    impl_->appendedRecNo = appended;
  } else {
    CheckEngine(AdsGotoRecord(impl_->handle, impl_->appendedRecNo));
  }
  WriteChangedFields();
  CheckEngine(AdsUnlockRecord(impl_->handle, impl_->appendedRecNo));
  impl_->knownCount = std::max(impl_->knownCount, impl_->appendedRecNo);
  impl_->SetCurrent(std::move(impl_->editBuffer));
  EndEditing(impl_->appendedRecNo, {});
  NotifySources(TDataEvent::deDataSetChanged);
  NotifySources(TDataEvent::deUpdateState);
}

// Only the fields set in this edit are written; the others keep what the engine read under the
// lock, so changes that another program made to them before it survive.
void TAdsTable::WriteChangedFields() {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!impl_->changed[i]) continue;
    const TField& field = *fields_[i];
    const std::string_view bytes =
        std::string_view(impl_->editBuffer).substr(field.Def().offset, field.Size());
    const auto fieldNo = static_cast<UNSIGNED16>(field.FieldNo());
    if (AllBlanks(bytes)) {
      CheckEngine(AdsSetEmpty(impl_->handle, fieldNo));
    } else {
      CheckEngine(AdsSetField(impl_->handle, fieldNo,
                              reinterpret_cast<const UNSIGNED8*>(bytes.data()),
                              static_cast<UNSIGNED32>(bytes.size())));
    }
  }
  CheckEngine(AdsWriteRecord(impl_->handle));
}

void TAdsTable::Cancel() {
  if (!Editing()) return;
  const bool inserting = state_ == TDataSetState::dsInsert;
  // An insert whose Post appended the record but failed later holds that record's lock. The
  // appended record cannot be taken back (other programs may have appended after it), so it is
  // marked deleted: no record the user did not save stays in the table as a live one.
  const std::uint32_t locked = inserting ? impl_->appendedRecNo : recNo_;
  std::optional<EAdsDatabaseError> failure;
  const auto keepFirstFailure = [&](UNSIGNED32 code) {
    if (!failure && code != AE_SUCCESS) failure = EngineError(code, name_ + ": ");
  };
  if (inserting && locked != 0) {
    keepFirstFailure(AdsGotoRecord(impl_->handle, locked));
    if (!failure) keepFirstFailure(AdsDeleteRecord(impl_->handle));
  }
  if (locked != 0) keepFirstFailure(AdsUnlockRecord(impl_->handle, locked));
  // The record that was current before an insert is still in the current-record buffer.
  const std::uint32_t back = inserting ? impl_->recNoBeforeInsert : recNo_;
  EndEditing(back, {.bof = bof_ || back == 0, .eof = eof_ || back == 0});
  NotifySources(inserting ? TDataEvent::deDataSetChanged : TDataEvent::deRecordChanged);
  NotifySources(TDataEvent::deUpdateState);
  if (failure) throw *failure;
}

void TAdsTable::Delete() {
  CheckActive();
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  Post();
  if (recNo_ == 0) RaiseError("Operation für leere Datenmenge nicht ausführbar");
  CheckEngine(AdsGotoRecord(impl_->handle, recNo_));
  CheckEngine(AdsLockRecord(impl_->handle, recNo_));
  const UNSIGNED32 deleted = AdsDeleteRecord(impl_->handle);
  std::optional<EAdsDatabaseError> failure;
  if (deleted != AE_SUCCESS) failure = EngineError(deleted, name_ + ": ");
  const UNSIGNED32 unlocked = AdsUnlockRecord(impl_->handle, recNo_);
  if (!failure && unlocked != AE_SUCCESS) failure = EngineError(unlocked, name_ + ": ");
  if (failure) throw *failure;
  impl_->SetCurrent(GetEngineRecord());
  NotifySources(TDataEvent::deDataSetChanged);
}

void TAdsTable::Refresh() {
  CheckBrowseMode();
  // Records that another program appended appear now, in a table that was empty too.
  const std::uint32_t recno = recNo_ == 0 && RecordCount() > 0 ? 1 : recNo_;
  if (recno != 0) CheckEngine(AdsGotoRecord(impl_->handle, recno));
  const UNSIGNED32 refreshed = AdsRefreshRecord(impl_->handle);
  if (refreshed != AE_NO_CURRENT_RECORD) CheckEngine(refreshed);
  impl_->SetCurrent(recno == 0 ? std::string() : GetEngineRecord());
  BrowseAt(recno, {.bof = recno == 0, .eof = recno == 0}, Reading::kKept);
  NotifySources(TDataEvent::deDataSetChanged);
}

// -------------------- The run lock

void TAdsTable::BeginRun() {
  CheckActive();
  CheckEngine(AdsLockRun(impl_->handle));
}

void TAdsTable::EndRun() {
  // Nothing to report: a lock that stays goes with the table's close at the latest.
  if (Active()) (void)AdsUnlockRun(impl_->handle);
}

// -------------------- Random access

std::string_view TAdsTable::RecordBytesAt(std::uint32_t recno) {
  if (!Active() || recno == 0) return {};
  try {
    if (recno == recNo_) return CurrentRecordBytes();
    if (const std::string* buffered = impl_->window.Find(recno)) return *buffered;
    return impl_->window.Store(recno, ReadRecord(recno));
  } catch (const EAdsDatabaseError&) {
    // A control reads while it paints, where a failure has nowhere to go: the row may be gone
    // (the file shrank, the count is out of date) or the file was changed under us. The row
    // shows empty; the next operation on the table reports the failure with its text.
    return {};
  }
}

std::string TAdsTable::DisplayTextAt(std::uint32_t recno, const TField& field) {
  return field.DisplayTextOf(RecordBytesAt(recno));
}

bool TAdsTable::IsDeletedAt(std::uint32_t recno) {
  const std::string_view bytes = RecordBytesAt(recno);
  return !bytes.empty() && bytes.front() == '*';
}

// -------------------- Reading without moving

void TAdsTable::ScanRecords(
    std::uint32_t first, const std::function<bool(std::uint32_t, std::string_view)>& each) const {
  CheckActive();
  const std::size_t length = impl_->recordLength;
  if (first == 0 || length == 0) return;
  const auto perBlock = static_cast<UNSIGNED32>(std::max<std::size_t>(1, kScanBlockBytes / length));
  const PageAlignedBlock block(perBlock * length);
  std::uint32_t recno = first;
  while (true) {
    auto room = static_cast<UNSIGNED32>(perBlock * length);
    CheckEngine(AdsGetRecords(impl_->handle, recno, perBlock,
                              reinterpret_cast<UNSIGNED8*>(block.Data()), &room));
    const std::uint32_t records = room / length;
    for (std::uint32_t i = 0; i < records; ++i) {
      if (!each(recno + i, std::string_view(block.Data() + std::size_t{i} * length, length))) {
        return;
      }
    }
    if (records < perBlock || recno + records < recno) return;
    recno += records;
  }
}

std::string TAdsTable::TableFileName() const {
  CheckActive();
  constexpr UNSIGNED16 kRoom = 4096;  // the system opens no longer path (PATH_MAX)
  std::string name(kRoom + 1, '\0');
  UNSIGNED16 length = kRoom + 1;
  CheckEngine(AdsGetTableFilename(impl_->handle, name.data(), &length));
  name.resize(length);
  return name;
}

std::uintptr_t TAdsTable::EngineHandle() const { return impl_->handle; }

TAdsIndexes& TAdsTable::Indexes() {
  CheckActive();
  if (!indexes_) indexes_ = std::make_unique<TAdsIndexes>(*this);
  return *indexes_;
}
