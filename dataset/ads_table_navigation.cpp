// ads_table_navigation.cpp - TAdsTable: moving the current record and the end-of-table flags.
// Without an index the records come in file order, so a record's number is its row.
#include <algorithm>

#include "ads_table.h"
#include "ads_table_impl.h"

std::uint32_t TAdsTable::RecordCount() const {
  if (!Active()) return 0;
  UNSIGNED32 count = 0;
  CheckEngine(AdsGetRecordCount(handle_, &count));
  impl_->knownCount = count;
  return count;
}

std::uint32_t TAdsTable::CountReaching(std::int64_t recno) const {
  return recno <= impl_->knownCount ? impl_->knownCount : RecordCount();
}

void TAdsTable::First() {
  CheckBrowseMode();
  MakeCurrent(RecordCount() > 0 ? 1 : 0);
  eof_ = recNo_ == 0;
  bof_ = true;
  NotifySources(TDataEvent::deDataSetScroll);
}

void TAdsTable::Last() {
  CheckBrowseMode();
  MakeCurrent(RecordCount());
  eof_ = true;
  bof_ = recNo_ == 0;
  NotifySources(TDataEvent::deDataSetScroll);
}

void TAdsTable::Next() { MoveBy(1); }

void TAdsTable::Prior() { MoveBy(-1); }

int TAdsTable::MoveBy(int distance) {
  CheckBrowseMode();
  // At an end, a step further leaves everything as it is, the flag included.
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  const std::int64_t wanted = static_cast<std::int64_t>(recNo_) + distance;
  const std::int64_t count = CountReaching(wanted);
  const std::int64_t target = count == 0 ? 0 : std::clamp<std::int64_t>(wanted, 1, count);
  const std::uint32_t before = recNo_;
  if (target != before) StepTo(static_cast<std::uint32_t>(target));
  eof_ = count == 0 || wanted > count;
  bof_ = count == 0 || wanted < 1;
  if (recNo_ != before) NotifySources(TDataEvent::deDataSetScroll);
  return static_cast<int>(static_cast<std::int64_t>(recNo_) - before);
}

void TAdsTable::SetRecNo(std::uint32_t recno) {
  CheckBrowseMode();
  const std::uint32_t count = CountReaching(recno);
  if (recno < 1 || recno > count) {
    RaiseError("Datensatz " + std::to_string(recno) + " gibt es nicht; die Tabelle hat " +
               std::to_string(count) + " Datensätze");
  }
  const std::uint32_t before = recNo_;
  if (recno != before) MakeCurrent(recno);
  eof_ = bof_ = false;
  if (recno != before) NotifySources(TDataEvent::deDataSetScroll);
}
