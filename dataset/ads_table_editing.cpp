// ads_table_editing.cpp - TAdsTable: edit, insert, post, cancel, delete and refresh, with the
// engine calls in the order that other programs sharing the file can rely on.
#include <algorithm>
#include <optional>
#include <utility>

#include "ads_table.h"
#include "ads_table_impl.h"
#include "engine_failure.h"
#include "field_values.h"

namespace {

bool AllBlanks(std::string_view bytes) {
  return bytes.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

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
  // In place: a run sets a field of every record.
  std::string& buffer = impl_->editBuffer;
  const std::size_t offset = field.Def().offset;
  if (buffer.size() < offset + field.Size()) buffer.resize(offset + field.Size(), ' ');
  std::copy(ansiBytes.begin(), ansiBytes.end(), buffer.begin() + offset);
  std::fill_n(buffer.begin() + offset + ansiBytes.size(), field.Size() - ansiBytes.size(), ' ');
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

void TAdsTable::PostEdit() {
  if (!impl_->engineOnEditedRecord) CheckEngine(AdsGotoRecord(impl_->handle, recNo_));
  WriteChangedFields();
  CheckEngine(AdsUnlockRecord(impl_->handle, recNo_));
  // Swapped, not moved: both buffers keep their room for the next record of a run.
  impl_->current.swap(impl_->editBuffer);
  impl_->currentInEditBuffer = false;
  impl_->currentRead = true;
  EndEditing(recNo_, {.bof = bof_, .eof = false});
  NotifySources(TDataEvent::deUpdateState);
  NotifySources(TDataEvent::deRecordChanged);
}

void TAdsTable::PostInsert() {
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
