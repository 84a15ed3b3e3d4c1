// db_grid.cpp - TDBGrid's set-up, layout and following of the model; its editing hooks. The
// handling of keys, mouse and focus is in db_grid_input.cpp.
#include "db_grid.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

#include "ads_table.h"
#include "data_source.h"
#include "db_grid_delegate.h"
#include "db_grid_indicator.h"
#include "db_grid_model.h"
#include "field.h"

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new DbGridModel(this)),
      recordBar_(new QScrollBar(Qt::Vertical, this)) {
  auto* indicators = new DbGridIndicatorHeader(this);
  setVerticalHeader(indicators);
  setItemDelegate(new DbGridDelegate(this));
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Qt's own vertical bar scrolls the few rows the model holds, which always fit; the bar the
  // user sees scrolls the model's window over the records.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalScrollBar()->hide();
  addScrollBarWidget(recordBar_, Qt::AlignTop);
  recordBar_->setRange(0, 0);
  connect(recordBar_, &QScrollBar::valueChanged, this, [this](int value) {
    CommitEditor();  // its cell is about to scroll away
    model_->ScrollTo(barScale_.TopOf(value));
  });

  connect(model_, &DbGridModel::ColumnsReset, this, &TDBGrid::SizeColumns);
  connect(model_, &DbGridModel::WindowMoved, this, &TDBGrid::FollowWindow);
  connect(model_, &DbGridModel::IndicatorsChanged, indicators, &DbGridIndicatorHeader::RepaintRows);
  connect(qApp, &QApplication::focusChanged, this, &TDBGrid::FocusChanged);
  // Whoever posts (a button's handler, a move from code) saves what is typed into the open cell.
  model_->SetPendingTextCommitter([this] { CommitEditor(); });
  ApplyFontMetrics();
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(TDataSource* source) { model_->SetDataSource(source); }

TDataSource* TDBGrid::DataSource() const { return model_->DataSource(); }

TAdsTable* TDBGrid::Table() const { return model_->Table(); }

bool TDBGrid::CanChangeRecords() const {
  const TAdsTable* table = Table();
  return table != nullptr && !table->ReadOnly;
}

bool TDBGrid::IsGridOrInside(const QWidget* widget) const {
  return widget != nullptr && (widget == this || isAncestorOf(widget));
}

void TDBGrid::ApplyFontMetrics() {
  const QFontMetrics metrics(font());
  const int rowHeight = metrics.height() + 4;
  verticalHeader()->setMinimumSectionSize(rowHeight);
  verticalHeader()->setDefaultSectionSize(rowHeight);
  horizontalHeader()->setFixedHeight(rowHeight);
  SizeColumns();
  UpdatePageRows();
}

void TDBGrid::UpdatePageRows() {
  model_->SetPageRows(viewport()->height() / verticalHeader()->defaultSectionSize());
}

void TDBGrid::SizeColumns() {
  const QFontMetrics metrics(font());
  for (int column = 0; column < model_->columnCount(); ++column) {
    const TField* field = model_->FieldOfColumn(column);
    const int cells = metrics.averageCharWidth() * field->DisplayWidth();
    const int title = metrics.horizontalAdvance(QString::fromStdString(field->FieldName()));
    setColumnWidth(column, std::max(cells, title) + 4);
  }
}

QScrollBar* TDBGrid::RecordScrollBar() {
  SyncRecordBar();
  return recordBar_;
}

void TDBGrid::FollowWindow() {
  // A run moves the window once per record while its handler holds the event loop, so nothing
  // of the bar could be seen; setting its range and value each time would cost more than the
  // step itself. The bar is set once, when the loop runs again (or when it is asked for).
  if (!recordBarDue_) {
    recordBarDue_ = true;
    QMetaObject::invokeMethod(this, &TDBGrid::SyncRecordBar, Qt::QueuedConnection);
  }
  if (state() == QAbstractItemView::EditingState) model_->FlushWindowChanges();
  ShowCurrentCell();
}

void TDBGrid::SyncRecordBar() {
  if (!recordBarDue_) return;
  recordBarDue_ = false;
  const QSignalBlocker quiet(recordBar_);
  const std::uint32_t total = model_->RowsTotal();
  const auto rows = static_cast<std::uint32_t>(model_->rowCount());
  if (total == 0) {
    recordBar_->setRange(0, 0);
  } else {
    barScale_ = RecordBarScale(total - rows + 1);
    recordBar_->setRange(1, barScale_.Maximum());
    recordBar_->setPageStep(barScale_.PageStepOf(rows));
    recordBar_->setValue(barScale_.ValueOf(model_->TopRecord()));
  }
}

void TDBGrid::ShowCurrentCell() {
  const QScopedValueRollback<bool> guard(syncing_, true);
  const int row = model_->CurrentRow();
  const int columns = model_->columnCount();
  if (row < 0 || columns == 0) {
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    return;
  }
  column_ = std::clamp(column_, 0, columns - 1);
  const QModelIndex cell = model_->index(row, column_);
  // While the window follows a run, the current record stays in the same row: nothing to do.
  if (selectionModel()->currentIndex() == cell && selectionModel()->isSelected(cell)) return;
  selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid()) return;
  column_ = current.column();
  // The row is always the table's current record; Qt's own moves may only change the column.
  if (current.row() != model_->CurrentRow()) ShowCurrentCell();
}

void TDBGrid::CommitEditor() {
  // Every save asks: without an open editor there is nothing to look up.
  if (state() != QAbstractItemView::EditingState) return;
  QWidget* editor = indexWidget(currentIndex());
  if (editor == nullptr) return;
  commitData(editor);  // a refused text raises here and the editor stays open
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBGrid::commitData(QWidget* editor) {
  // Qt's own commit marks the editor as being committed until setModelData returns, so a text
  // the field refuses would leave every later commit ignored. The current cell's editor is
  // committed here instead; only its field's error can interrupt it.
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr || indexWidget(currentIndex()) != editor) {
    QTableView::commitData(editor);
    return;
  }
  model_->setData(currentIndex(), line->text(), Qt::EditRole);
}

bool TDBGrid::BeginRecordEdit(const QModelIndex& index) {
  TAdsTable* table = Table();
  if (table == nullptr || !index.isValid() || index.row() != model_->CurrentRow() ||
      !(model_->flags(index) & Qt::ItemIsEditable)) {
    return false;
  }
  if (table->State() == TDataSetState::dsBrowse) DataSource()->Edit();
  return table->Editing();
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool byUser =
      trigger == QAbstractItemView::AllEditTriggers || editTriggers().testFlag(trigger);
  if (byUser && state() != QAbstractItemView::EditingState && !BeginRecordEdit(index)) {
    return false;
  }
  return QTableView::edit(index, trigger, event);
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  switch (hint) {
    case QAbstractItemDelegate::EditNextItem:
    case QAbstractItemDelegate::EditPreviousItem:
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
      MoveCell(hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
      break;
    case QAbstractItemDelegate::RevertModelCache:  // Escape in the editor
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
      CancelRecordEdit();
      break;
    default:
      QTableView::closeEditor(editor, hint);
  }
}

// A run changes cells thousands of times while nothing paints (its handler holds the event loop):
// once every cell is marked for repainting, marking again costs without changing what is drawn.
// An open editor must still be given the new value, and assistive tools told.
void TDBGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                          const QList<int>& roles) {
  if (allCellsDue_ && state() != QAbstractItemView::EditingState && !QAccessible::isActive()) {
    return;
  }
  QTableView::dataChanged(topLeft, bottomRight, roles);
  const int rows = model_->rowCount();
  const int columns = model_->columnCount();
  allCellsDue_ = isVisible() && rows > 0 && columns > 0 && topLeft == model_->index(0, 0) &&
                 bottomRight == model_->index(rows - 1, columns - 1);
}

void TDBGrid::paintEvent(QPaintEvent* event) {
  allCellsDue_ = false;
  QTableView::paintEvent(event);
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdatePageRows();
}

void TDBGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyFontMetrics();
}
