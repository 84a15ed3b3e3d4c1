// ads_table_random_access.cpp - TAdsTable: random access to any record through a bounded window
// of record buffers; the current record stays where it is.
#include "ads_table.h"
#include "ads_table_impl.h"
#include "exceptions.h"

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
