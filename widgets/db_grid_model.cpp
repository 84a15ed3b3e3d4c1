/*
 * Shows a table through a sliding window of rows and keeps that window in step with the table's
 * events. DataEvent sends an opened or closed table to Reset, which rebuilds everything, and other
 * moves through Follow, which picks the new top record and hands it to ApplyWindow. Only those
 * two, Reset and ApplyWindow, change total_, rows_ and top_, and ClampTop bounds each new top.
 * Readers such as data and flags go through Table() first, so a closed table or a disabled source
 * empties them all at once.
 */
#include "db_grid_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>

#include "ads_table.h"
#include "field.h"

DbGridModel::DbGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DbGridModel::~DbGridModel() {
  // The source holds a pointer to this link, so it must be taken out before the object goes.
  if (source_ != nullptr) source_->RemoveLink(this);
}

void DbGridModel::SetDataSource(TDataSource* source) {
  // Returning early keeps the same source from being linked a second time.
  if (source == source_) return;
  if (source_ != nullptr) source_->RemoveLink(this);
  source_ = source;
  if (source_ != nullptr) source_->AddLink(this);
  // Runs after the links are switched, since it reads columns, total and current record through
  // the new source.
  Reset();
}

TAdsTable* DbGridModel::Table() const {
  if (source_ == nullptr || !source_->Enabled) return nullptr;
  TAdsTable* table = source_->DataSet();
  return table != nullptr && table->Active() ? table : nullptr;
}

void DbGridModel::SetPageRows(int rows) {
  // At least one row keeps the window arithmetic valid and lets pageRows_ be converted to unsigned
  // without wrapping.
  rows = std::max(rows, 1);
  if (rows == pageRows_) return;
  pageRows_ = rows;
  // Without a table the size is only stored; Reset uses it when one opens.
  if (Table() != nullptr) Follow(Rows::kKept, Cells::kUnchanged);
}

void DbGridModel::ScrollTo(std::uint32_t record) {
  if (Table() == nullptr) return;
  // Passes total_ on without a recount. If the current record leaves the window, CurrentRow()
  // gives -1 and no row carries the mark.
  ApplyWindow(total_, ClampTop(record, total_), Cells::kUnchanged);
}

int DbGridModel::RowOfRecord(std::uint32_t record) const {
  // A top_ of 0 means an empty window. With top_ 16 and 10 rows, record 25 is row 9 and record 26
  // is outside.
  if (top_ == 0 || record < top_ || record >= top_ + static_cast<std::uint32_t>(rows_)) return -1;
  return static_cast<int>(record - top_);
}

int DbGridModel::CurrentRow() const {
  const TAdsTable* table = Table();
  return table == nullptr ? -1 : RowOfRecord(table->RecNo());
}

TField* DbGridModel::FieldOfColumn(int column) const {
  const TAdsTable* table = Table();
  // The table's field count can differ from columns_ until Reset has run, so the smaller of the
  // two is the limit.
  if (table == nullptr || column < 0 || column >= std::min(columns_, table->FieldCount())) {
    return nullptr;
  }
  return table->Field(column);
}

int DbGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DbGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant DbGridModel::data(const QModelIndex& index, int role) const {
  TAdsTable* table = Table();
  const TField* field = FieldOfColumn(index.column());
  if (table == nullptr || field == nullptr || !index.isValid() || index.row() >= rows_) return {};
  const std::uint32_t record = RecordOfRow(index.row());
  // The pending record is not yet stored in the table, so the deleted mark is not asked for it
  // below.
  const bool pendingNew = table->State() == TDataSetState::dsInsert && record == table->RecNo();
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(table->DisplayTextAt(record, *field));
    case Qt::EditRole:  // the text as shown: the field takes dates as TT.MM.JJJJ too
      // The current record's text comes from the field, the same source setData compares against;
      // other rows are read by record number.
      return QString::fromStdString(IsCurrentRecord(record) ? field->DisplayText()
                                                            : table->DisplayTextAt(record, *field));
    case MaxLengthRole:
      return field->DisplayLength();
    case Qt::TextAlignmentRole:
      if (field->DataType() == TFieldType::ftFloat) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::ForegroundRole:
      if (!pendingNew && table->IsDeletedAt(record)) return QColor(Qt::gray);
      return {};
    case Qt::FontRole:
      if (!pendingNew && table->IsDeletedAt(record)) {
        QFont struck;  // only the strike-out is set, the rest comes from the view's font
        struck.setStrikeOut(true);
        return struck;
      }
      return {};
    default:
      return {};
  }
}

QVariant DbGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    const TField* field = FieldOfColumn(section);
    if (role != Qt::DisplayRole || field == nullptr) return {};
    return QString::fromStdString(field->FieldName());
  }
  if (role == Qt::DisplayRole) return QString();  // the indicator is drawn, not written
  if (role != IndicatorRole) return {};
  const TAdsTable* table = Table();
  if (table == nullptr || section != CurrentRow()) return int(DbGridIndicator::None);
  switch (table->State()) {
    case TDataSetState::dsEdit:
      return int(DbGridIndicator::Editing);
    case TDataSetState::dsInsert:
      return int(DbGridIndicator::Inserting);
    default:
      return int(DbGridIndicator::Current);
  }
}

Qt::ItemFlags DbGridModel::flags(const QModelIndex& index) const {
  const TAdsTable* table = Table();
  const TField* field = FieldOfColumn(index.column());
  if (table == nullptr || field == nullptr) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (field->CanModify() && !table->ReadOnly) result |= Qt::ItemIsEditable;
  return result;
}

bool DbGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TAdsTable* table = Table();
  TField* field = FieldOfColumn(index.column());
  if (role != Qt::EditRole || table == nullptr || field == nullptr || !index.isValid() ||
      !IsCurrentRecord(RecordOfRow(index.row())) || !(flags(index) & Qt::ItemIsEditable)) {
    return false;
  }
  const std::string text = value.toString().toStdString();
  // Compared before Edit(), so leaving an editor without a change does not put the record into
  // edit mode.
  if (text == field->DisplayText()) return true;
  if (table->State() == TDataSetState::dsBrowse) source_->Edit();
  // Edit() may leave the table in browse mode, so the state is asked again before the field is
  // written.
  if (!table->Editing()) return false;
  field->SetAsString(text);  // the table reports the change as deRecordChanged
  return true;
}

void DbGridModel::DataEvent(TDataEvent event, const TField* field) {
  switch (event) {
    case TDataEvent::deActiveChanged:
      Reset();
      break;
    case TDataEvent::deDataSetChanged:
      Follow(Rows::kRecounted, Cells::kAllChanged);
      break;
    case TDataEvent::deDataSetScroll:
      Follow(Rows::kKept, Cells::kUnchanged);
      break;
    case TDataEvent::deUpdateState: {
      // Only a new record coming or going changes the rows; editing one does not, and a long
      // run edits every record.
      const TAdsTable* table = Table();
      const bool inserting = table != nullptr && table->State() == TDataSetState::dsInsert;
      // Compares with what total_ was counted for: with 10 records, starting an insert counts 11,
      // and leaving insert mode counts again, giving 11 if it was saved or 10 if it was cancelled.
      Follow(inserting != countedNewRecord_ ? Rows::kRecounted : Rows::kKept, Cells::kUnchanged);
      break;
    }
    case TDataEvent::deUpdateRecord:
      // Calling an empty std::function would throw, and a view need not have set one.
      if (commitPendingText_) commitPendingText_();
      break;
    case TDataEvent::deRecordChanged: {
      const int row = CurrentRow();
      // When a window announcement is already due, it covers this cell as well.
      if (row < 0 || columns_ == 0 || windowChangesDue_) break;
      // FieldNo() counts from 1, columns from 0. A null field gives -1, which announces the whole
      // row.
      const int column = field != nullptr ? field->FieldNo() - 1 : -1;
      if (column >= 0 && column < columns_) {
        emit dataChanged(index(row, column), index(row, column));
      } else {
        emit dataChanged(index(row, 0), index(row, columns_ - 1));
      }
      break;
    }
  }
}

void DbGridModel::Reset() {
  beginResetModel();
  const TAdsTable* table = Table();
  columns_ = table != nullptr ? table->FieldCount() : 0;
  // A table without fields counts as having no rows.
  total_ = columns_ > 0 ? CountRows() : 0;
  countedNewRecord_ = table != nullptr && table->State() == TDataSetState::dsInsert;
  rows_ = static_cast<int>(std::min<std::uint32_t>(pageRows_, total_));
  const std::uint32_t current = table != nullptr ? table->RecNo() : 0;
  // Puts the current record in the last row when it lies beyond the first page: record 25 with 10
  // rows gives top 16, so the window shows 16 to 25.
  top_ = ClampTop(current > static_cast<std::uint32_t>(rows_) ? current - rows_ + 1 : 1, total_);
  shownCurrentRow_ = CurrentRow();
  endResetModel();
  emit ColumnsReset();
  emit WindowMoved();
}

void DbGridModel::Follow(Rows rowsTotal, Cells cells) {
  const bool recount = rowsTotal == Rows::kRecounted;
  const TAdsTable* table = Table();
  // Row and cell signals cannot express a changed set of columns, so that case needs a full reset.
  if (table == nullptr || table->FieldCount() != columns_) {
    Reset();
    return;
  }
  const std::uint32_t current = table->RecNo();
  // A move does not recount: Next and Prior come one by one from long runs over the table.
  const std::uint32_t total = recount ? CountRows() : std::max(total_, current);
  if (recount) countedNewRecord_ = table->State() == TDataSetState::dsInsert;
  const std::uint32_t rows = std::min<std::uint32_t>(pageRows_, total);
  std::uint32_t top = std::max<std::uint32_t>(top_, 1);
  if (current != 0 && current < top) top = current;
  // Scrolls just far enough: with 10 rows from top 1, moving to record 11 gives top 2. A current
  // of 0 means no current record and leaves the window in place.
  if (current != 0 && current >= top + rows) top = current - rows + 1;
  ApplyWindow(total, ClampTop(top, total), cells);
}

// Takes the window from its old state to the new one in a fixed order: row count, top, then marks.
// The top must already be clamped for `total`. WindowMoved comes last, so its receivers read
// finished values.
void DbGridModel::ApplyWindow(std::uint32_t total, std::uint32_t top, Cells cells) {
  const bool allChanged = cells == Cells::kAllChanged;
  // Rows come and go at the window's end first, the window moves afterwards: the rows that stay
  // must not change in the same step (QAbstractItemModelTester checks it).
  const int rows = static_cast<int>(std::min<std::uint32_t>(pageRows_, total));
  const bool recounted = total != total_;
  total_ = total;
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
  const bool moved = top != top_;
  top_ = top;
  const int current = CurrentRow();
  // The indicator is no header data in Qt's sense (its size and text never change), so it is
  // repainted, not announced with headerDataChanged, which would make the header recompute its
  // geometry on every step of a long run.
  if ((moved || allChanged) && rows_ > 0) {
    ScheduleWindowChanges();
  } else {
    // The mark may have moved, or changed with the state (deUpdateState).
    EmitIndicatorChanged(shownCurrentRow_);
    if (current != shownCurrentRow_) EmitIndicatorChanged(current);
  }
  const bool stepped = current != shownCurrentRow_;
  shownCurrentRow_ = current;
  // Editing and saving the current record (two state changes per record of a run) move nothing.
  if (moved || allChanged || recounted || stepped) emit WindowMoved();
}

void DbGridModel::EmitIndicatorChanged(int row) {
  // The old row may have been removed when the window shrank, and a due window announcement
  // repaints all marks anyway.
  if (row >= 0 && row < rows_ && !windowChangesDue_) emit IndicatorsChanged(row, row);
}

void DbGridModel::ScheduleWindowChanges() {
  // One queued call serves any number of moves; the flag stays set until FlushWindowChanges clears
  // it.
  if (windowChangesDue_) return;
  windowChangesDue_ = true;
  QMetaObject::invokeMethod(this, &DbGridModel::FlushWindowChanges, Qt::QueuedConnection);
}

void DbGridModel::FlushWindowChanges() {
  // A direct call may have done the work already; the queued call then finds the flag cleared and
  // does nothing.
  if (!windowChangesDue_) return;
  windowChangesDue_ = false;
  // The window may have emptied since the call was queued, and index() would then give invalid
  // corners.
  if (rows_ == 0 || columns_ == 0) return;
  emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  emit IndicatorsChanged(0, rows_ - 1);
}

std::uint32_t DbGridModel::CountRows() const {
  const TAdsTable* table = Table();
  if (table == nullptr) return 0;
  return table->RecordCount() + (table->State() == TDataSetState::dsInsert ? 1 : 0);
}

std::uint32_t DbGridModel::ClampTop(std::uint32_t top, std::uint32_t total) const {
  if (total == 0) return 0;
  const std::uint32_t rows = std::min<std::uint32_t>(pageRows_, total);
  // The highest top still fills the window: 100 records and 10 rows allow 1 to 91. With fewer
  // records than rows only 1 is left.
  return std::clamp<std::uint32_t>(top, 1, total - rows + 1);
}

bool DbGridModel::IsCurrentRecord(std::uint32_t record) const {
  // Record 0 stands for none, so it must not match a table whose RecNo() is 0.
  const TAdsTable* table = Table();
  return table != nullptr && record != 0 && table->RecNo() == record;
}
