// data_source.cpp - TDataSource: binds controls to a table and forwards its events.
#include "data_source.h"

#include <algorithm>

#include "ads_table.h"
#include "observers.h"

TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TAdsTable* table) {
  if (table == dataSet_) return;
  if (dataSet_ != nullptr) dataSet_->RemoveDataSource(this);
  dataSet_ = table;
  if (dataSet_ != nullptr) dataSet_->AddDataSource(this);
  // The controls now show another table (or none): everything they show is new.
  Notify(TDataEvent::deActiveChanged, nullptr);
}

TDataSetState TDataSource::State() const {
  return dataSet_ == nullptr ? TDataSetState::dsInactive : dataSet_->State();
}

void TDataSource::Edit() {
  if (AutoEdit && State() == TDataSetState::dsBrowse) dataSet_->Edit();
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::Notify(TDataEvent event, const TField* field) {
  if (!Enabled) return;
  NotifyEach(links_, [&](TDataLink* link) { link->DataEvent(event, field); });
}
