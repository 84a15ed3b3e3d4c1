// db_grid_model.h - DbGridModel: what TDBGrid shows of the table behind a data source.
//
// Columns are the open table's fields in header order, titled with their names. Rows are a
// window of min(PageRows(), RowsTotal()) records starting at TopRecord(), not the whole table:
// Qt's headers keep an entry per row, and a table of millions of records must cost no more to
// show than one of ten. In insert mode the pending new record counts as one after the last.
// Nothing is shown while the table is closed or the source disabled.
//
// The model follows the table's events and keeps the current record in the window. Changes
// reach the view as a reset, rows inserted or removed at the window's end, dataChanged where
// cells may differ, or IndicatorsChanged when only the current record's mark moved. A moved
// window is announced once from the event loop, however many steps came before (a run moves
// it once per record while nothing paints); FlushWindowChanges() announces it at once. Every
// cell is read from the table when it is asked for; the model keeps only the row total that Qt
// needs to stay consistent between those signals.
#ifndef VELLAMOR_WIDGETS_DB_GRID_MODEL_H
#define VELLAMOR_WIDGETS_DB_GRID_MODEL_H

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <utility>

#include "data_source.h"

class TAdsTable;
class TField;

// What the indicator column shows beside a row.
enum class DbGridIndicator { None, Current, Editing, Inserting };

class DbGridModel : public QAbstractTableModel, private TDataLink {
  Q_OBJECT

 public:
  // headerData(row, Qt::Vertical, IndicatorRole) gives the row's DbGridIndicator as an int;
  // data(index, MaxLengthRole) how many characters the cell's editor takes: the field's width,
  // or for a date the length of its shown form TT.MM.JJJJ.
  static constexpr int IndicatorRole = Qt::UserRole + 1;
  static constexpr int MaxLengthRole = Qt::UserRole + 2;

  explicit DbGridModel(QObject* parent = nullptr);
  ~DbGridModel() override;  // unlinks from the data source, which must still be alive

  // Links to `source` (not owned; null unlinks). The source must outlive the model or be unset.
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // The table shown: null when there is none, it is closed or the source is disabled.
  TAdsTable* Table() const;

  // The number of rows the view has room for (at least 1).
  void SetPageRows(int rows);
  int PageRows() const { return pageRows_; }
  // Records shown or scrollable: the table's records, plus the pending new record in insert mode.
  std::uint32_t RowsTotal() const { return total_; }
  // The record in row 0; 0 when nothing is shown.
  std::uint32_t TopRecord() const { return top_; }
  // Moves the window so that row 0 shows `record` (clamped so that the window stays full); the
  // current record stays as it is, even if it leaves the window.
  void ScrollTo(std::uint32_t record);
  // Moves the window back to the current record if it was scrolled away from it.
  void FollowCurrentRecord() { Follow(Rows::kKept, Cells::kUnchanged); }
  // Announces a moved window now rather than from the event loop (an open editor must show its
  // new cell at once).
  void FlushWindowChanges();
  // Called on deUpdateRecord, when the table is about to post a pending edit or insert: the view
  // puts text typed into its open editor, not yet in the field, into it. What it raises (a
  // refused text) raises from the post.
  void SetPendingTextCommitter(std::function<void()> commit) {
    commitPendingText_ = std::move(commit);
  }

  std::uint32_t RecordOfRow(int row) const { return top_ + static_cast<std::uint32_t>(row); }
  int RowOfRecord(std::uint32_t record) const;  // -1 outside the window
  int CurrentRow() const;                       // the row of the table's current record, or -1
  TField* FieldOfColumn(int column) const;      // null outside the columns

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Sets the field of the current record's row to the text (EditRole), putting the record into
  // edit mode through the data source first. An unchanged text sets nothing, so a new record
  // stays unmodified. Other rows and modes that cannot be entered give false. A text the field
  // refuses raises the field's EDatabaseError, which is left to the application's handler.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The columns were rebuilt (the table opened or closed): the view sizes them anew.
  void ColumnsReset();
  // The window, the row total or the current record's row changed (or every cell may differ).
  void WindowMoved();
  // The indicator of rows first..last must be drawn anew (the current record's mark moved or
  // changed); nothing else about those rows changed.
  void IndicatorsChanged(int first, int last);

 private:
  void DataEvent(TDataEvent event, const TField* field) override;
  void Reset();
  enum class Rows { kKept, kRecounted };         // whether the row total is taken afresh
  enum class Cells { kUnchanged, kAllChanged };  // whether every shown cell may differ
  // Moves the window to the current record and tells the view.
  void Follow(Rows rowsTotal, Cells cells);
  void ApplyWindow(std::uint32_t total, std::uint32_t top, Cells cells);
  std::uint32_t CountRows() const;
  std::uint32_t ClampTop(std::uint32_t top, std::uint32_t total) const;
  bool IsCurrentRecord(std::uint32_t record) const;
  void EmitIndicatorChanged(int row);
  void ScheduleWindowChanges();

  TDataSource* source_ = nullptr;
  std::function<void()> commitPendingText_;
  int pageRows_ = 1;
  int columns_ = 0;
  int rows_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t top_ = 0;
  int shownCurrentRow_ = -1;       // where the indicator was last drawn
  bool countedNewRecord_ = false;  // total_ includes a pending new record
  bool windowChangesDue_ = false;  // every shown cell and mark is to be announced
};

#endif
