// ads_table_navigation.cpp - TAdsTable: moving the current record and the end-of-table flags.
// Without an index the records come in file order, so a record's number is its row.
#include <algorithm>

#include "ads_table.h"
#include "ads_table_impl.h"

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
