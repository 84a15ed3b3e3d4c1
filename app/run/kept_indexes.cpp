// kept_indexes.cpp - the indexes' batches within a run or an undo.
#include "kept_indexes.h"

#include <cctype>

#include "ads_table.h"
#include "path_field.h"

namespace {

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool SameLetters(std::string_view text, std::string_view lowerName) {
  for (std::size_t i = 0; i < lowerName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lowerName[i]) return false;
  }
  return true;
}

std::string PathFieldName(const TAdsTable& table) {
  const TField* field = table.FindField(kPathField);
  return field != nullptr ? field->FieldName() : std::string(kPathField);
}

}  // namespace

bool KeyNamesPathField(std::string_view keyExpression) {
  const std::size_t length = kPathField.size();
  for (std::size_t at = 0; at + length <= keyExpression.size(); ++at) {
    if (!SameLetters(keyExpression.substr(at), kPathField)) continue;
    const bool startsWord = at == 0 || !IsNameCharacter(keyExpression[at - 1]);
    const bool endsWord =
        at + length == keyExpression.size() || !IsNameCharacter(keyExpression[at + length]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

KeptIndexes::KeptIndexes(TAdsTable& table)
    : tableFile_(table.TableFileName()), pathField_(PathFieldName(table)), indexes_(table) {
  indexes_.Check();
}

void KeptIndexes::CheckNewRecord(std::uint32_t recno, std::string_view newRecord) {
  indexes_.CheckNewRecord(recno, newRecord);
}

void KeptIndexes::BeginWrite() {
  if (locked_ || !Keeping()) return;
  indexes_.Lock();
  locked_ = true;
}

void KeptIndexes::Written(std::uint32_t recno, std::string_view oldRecord,
                          std::string_view newRecord) {
  if (!locked_ || !Keeping()) return;
  indexes_.ReplaceKeys(recno, oldRecord, newRecord);
  Counted();
}

void KeptIndexes::Appended(std::uint32_t recno, std::string_view newRecord) {
  if (!locked_ || !Keeping()) return;
  indexes_.AddKeys(recno, newRecord);
  Counted();
}

void KeptIndexes::Passed() {
  if (locked_) Counted();
}

void KeptIndexes::Counted() {
  if (++batchRecords_ >= kBatchRecords) EndBatch();
}

void KeptIndexes::EndBatch() {
  if (!locked_) return;
  // Released even when the write fails: the engine lets go of the lock either way.
  locked_ = false;
  batchRecords_ = 0;
  indexes_.Write();
}

void KeptIndexes::Flush() {
  locked_ = false;
  batchRecords_ = 0;
  indexes_.Flush();
}

IndexReport KeptIndexes::Report() const { return {tableFile_, pathField_, indexes_.Indexes()}; }
