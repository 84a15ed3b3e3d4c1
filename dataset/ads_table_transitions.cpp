// ads_table_transitions.cpp - TAdsTable: the transitions of the data-set state machine, the only
// code that assigns its state and its end-of-table flags (see the transition table in
// tests/state_machine_test.cpp).
#include <utility>

#include "ads_table.h"
#include "ads_table_impl.h"
#include "engine_failure.h"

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
