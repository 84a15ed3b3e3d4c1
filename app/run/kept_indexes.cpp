// kept_indexes.cpp - the indexes through a run or an undo.
#include "kept_indexes.h"

#include <algorithm>

#include "ads_table.h"
#include "path_field.h"

namespace {

// The name in the table's own spelling, or the constant when the table has no such field, so that
// a report still names one.
std::string PathFieldName(const TAdsTable& table) {
  const TField* field = table.FindField(kPathField);
  return field != nullptr ? field->FieldName() : std::string(kPathField);
}

}  // namespace

// What Note returns is not needed here: the user's choices have to be applied and checked even
// when the log names no order. Note reads indexes_, so it can run only once the members are set.
KeptIndexes::KeptIndexes(TAdsTable& table, const TIndexChoices& choices,
                         const std::vector<LoggedOrder>& logged)
    : table_(table),
      tableFile_(table.TableFileName()),
      pathField_(PathFieldName(table)),
      indexes_(table.Indexes()),
      userChoices_(choices) {
  Note(logged);
  indexes_.Choose(Choices());
  indexes_.Check();
}

void KeptIndexes::KeepLoggedOrders(const std::vector<LoggedOrder>& logged) {
  if (!Note(logged)) return;
  indexes_.Choose(Choices());
  indexes_.Check();
}

// Later entries win: a log naming one index first with order A, then with order B, leaves a single
// entry with B. An order changed and changed back within one list still counts as changed, which
// costs only another check.
bool KeptIndexes::Note(const std::vector<LoggedOrder>& logged) {
  bool changed = false;
  for (const LoggedOrder& order : logged) {
    const std::vector<TIndexInfo>& beside = indexes_.Indexes();
    const auto name = [&order](const auto& other) {
      return SameIndexName(other.indexFile, order.indexFile);
    };
    // An index that is no longer beside the table must not reach Choices, because a choice that
    // names no index makes the check raise.
    if (std::none_of(beside.begin(), beside.end(), [&order](const TIndexInfo& index) {
          return SameIndexName(index.fileName, order.indexFile);
        })) {
      continue;
    }
    const auto known = std::find_if(logged_.begin(), logged_.end(), name);
    if (known == logged_.end()) {
      logged_.push_back(order);
      changed = true;
    } else if (known->order != order.order) {
      known->order = order.order;
      changed = true;
    }
  }
  return changed;
}

// Built anew from both sources each time, so an order updated in logged_ leaves no older one
// behind.
TIndexChoices KeptIndexes::Choices() const {
  TIndexChoices choices;
  for (const LoggedOrder& order : logged_) {
    choices.orders.emplace_back(order.indexFile, order.order);
  }
  choices.Add(userChoices_);
  return choices;
}

void KeptIndexes::CheckNewRecord(std::uint32_t recno, std::string_view oldRecord,
                                 std::string_view newRecord) {
  indexes_.CheckNewRecord(recno, oldRecord, newRecord);
}

void KeptIndexes::RefuseLeavingBehind() const {
  const TField* field = table_.FindField(kPathField);
  if (field == nullptr) return;
  // A pending edit of the user's is saved too, with whatever else it set; a new row is new in
  // every key.
  std::vector<int> fields = table_.ChangedFieldNos();
  // Added whether or not the pending edit already changed the path, so the number can be in the
  // list twice.
  fields.push_back(field->FieldNo());
  std::vector<TIndexInfo> behind =
      indexes_.NotKeptFor(fields, table_.State() == TDataSetState::dsInsert);
  if (!behind.empty()) throw EIndexesNotKept(table_.Name(), std::move(behind));
}

void KeptIndexes::BeginWrites() { indexes_.BeginBatch(); }

void KeptIndexes::Pause() { indexes_.Write(); }

void KeptIndexes::Flush() { indexes_.Flush(); }

// The index list is copied, so the report keeps the state at this call and does not follow later
// changes.
IndexReport KeptIndexes::Report() const { return {tableFile_, pathField_, indexes_.Indexes()}; }
