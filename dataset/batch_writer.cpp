// batch_writer.cpp - BatchWriter over the engine's rewrite calls.
#include "batch_writer.h"

#include <algorithm>
#include <utility>

#include "ads_table.h"
#include "engine_failure.h"
#include "exceptions.h"
#include "field.h"
#include "field_values.h"

// The handle is taken once, so a table closed and opened again needs a new writer. Both buffers
// get a record's length here, and Lock passes that size to the engine as its room.
BatchWriter::BatchWriter(TAdsTable& table) : table_(table), handle_(table.EngineHandle()) {
  if (handle_ == 0) table.RaiseError("Operation bei geschlossener Datenmenge nicht ausführbar");
  UNSIGNED32 length = 0;
  CheckEngine(AdsGetRecordLength(handle_, &length), table.Name() + ": ");
  record_.resize(length);
  after_.resize(length);
}

// Calls the engine directly, since Unlock can raise and an exception leaving a destructor ends the
// program.
BatchWriter::~BatchWriter() {
  if (locked_ != 0) (void)AdsUnlockRecord(handle_, locked_);
}

std::string_view BatchWriter::Lock(std::uint32_t recno) {
  auto length = static_cast<UNSIGNED32>(record_.size());
  const UNSIGNED32 code =
      AdsLockForRewrite(handle_, recno, reinterpret_cast<UNSIGNED8*>(record_.data()), &length);
  if (code != AE_SUCCESS) CheckEngine(code, table_.Name() + ": ");
  // Noted only after the engine granted the lock, so a refused record is never unlocked.
  locked_ = recno;
  return record_;
}

void BatchWriter::Write(const TField& field, std::string_view ansiBytes) {
  if (locked_ == 0) table_.RaiseError("Kein Datensatz ist zum Umschreiben gesperrt");
  try {
    // Field numbers start at 1; a 0 wraps to a huge index and fails the range test. Comparing
    // addresses also catches another table's field with the same number.
    const auto index = static_cast<std::size_t>(field.FieldNo() - 1);
    if (index >= table_.fields_.size() || table_.fields_[index].get() != &field) {
      table_.RaiseError("Das Feld '" + field.FieldName() + "' gehört nicht zu dieser Tabelle");
    }
    if (ansiBytes.size() > field.Size()) {
      throw EFieldValueError(table_.Name(), field_values::TooLong(field.Def(), ansiBytes.size()));
    }
    // The record as it will be written, for the indexes' check (as a Post checks it).
    after_ = record_;
    // Three bytes for a field of size 10 are followed by seven blanks, so no tail of the old value
    // remains.
    char* const into = after_.data() + field.Def().offset;
    std::copy(ansiBytes.begin(), ansiBytes.end(), into);
    std::fill(into + ansiBytes.size(), into + field.Size(), ' ');
    table_.CheckIndexesBeforeWrite(locked_, record_, after_, {field.FieldNo()}, false);
  } catch (...) {
    Unlock();
    throw;
  }
  // Cleared before the call because the rewrite ends the lock even when it fails; neither Unlock
  // nor the destructor may release it again.
  locked_ = 0;
  const UNSIGNED32 code = AdsRewriteField(handle_, static_cast<UNSIGNED16>(field.FieldNo()),
                                          reinterpret_cast<const UNSIGNED8*>(ansiBytes.data()),
                                          static_cast<UNSIGNED32>(ansiBytes.size()));
  if (code != AE_SUCCESS) CheckEngine(code, table_.Name() + ": ");
}

void BatchWriter::Unlock() {
  // Forgotten first, so a failing unlock is not repeated by the destructor.
  const std::uint32_t recno = std::exchange(locked_, 0);
  if (recno == 0) return;
  const UNSIGNED32 code = AdsUnlockRecord(handle_, recno);
  if (code != AE_SUCCESS) CheckEngine(code, table_.Name() + ": ");
}
