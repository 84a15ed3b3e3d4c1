// ads_table_state.cpp - TAdsTable: life, errors, events, the fields and the current record's
// buffer; the way out of edit mode that every move shares.
#include <algorithm>
#include <utility>

#include "ads_table.h"
#include "ads_table_impl.h"
#include "engine_failure.h"
#include "exceptions.h"
#include "observers.h"
#include "utf8.h"

namespace {

// Not UTF-8 where a name should be: U+FFFD, which no field name holds.
std::string FoldFieldName(std::string_view name) {
  return utf8::FoldCase(name, utf8::Malformed::kReplace);
}

}  // namespace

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
