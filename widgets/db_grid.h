// db_grid.h - TDBGrid, the data grid: the table behind a data source, one row per record and
// one column per field.
//
// Each column is titled with its field's name and sized from the field's display width in the
// grid's font, which is the window's. The indicator column marks the current record; deleted
// records are greyed and struck through. A closed table shows nothing.
//
// The grid reads only the records it shows (see DbGridModel), so that a table of millions of
// records opens as fast as a small one. Its vertical scroll bar is therefore its own and counts
// records: scrolling with it or with the wheel moves the view, not the current record, until the
// next key brings the current record back.
//
// Input, with the table calls it makes (errors they raise reach the application's handler):
//   click on a cell            SetRecNo of its record
//   Up / Down                  Prior / Next; Down from the last record: Append. On a new record
//                              left unchanged Up cancels it and Down does nothing
//   PageUp / PageDown          MoveBy(-/+ the rows shown)
//   Ctrl+Home / Ctrl+End       First / Last (which sets Eof)
//   Home / End, Left / Right   first / last, previous / next column
//   Tab / Shift+Tab            next / previous cell, on to the next / previous record (with
//                              the table closed, Tab moves the focus on as in other controls)
//   typing, F2, double-click   TDataSource::Edit (honours AutoEdit), then the cell's editor,
//                              limited to the field's width; fields that cannot be modified
//                              do not open one
//   leaving the editor         SetAsString of the field (an unchanged text sets nothing); a
//                              refused text stays in the editor, on the same record
//   Escape                     Cancel
//   Insert                     Insert
//   Ctrl+Delete                asks "Datensatz löschen?" (OK, Abbrechen); OK: Delete (a new
//                              record is cancelled)
//   focus to another control   a new record left unchanged is cancelled
//   of the same window
// Moving to another record posts a pending edit, as every move of the table does. Every post
// (from the grid, a button's handler or any other code) first takes the text of an open cell
// editor into its field and closes the editor (deUpdateRecord); a text the field refuses raises
// from the post and stays in the editor.
#ifndef VELLAMOR_WIDGETS_DB_GRID_H
#define VELLAMOR_WIDGETS_DB_GRID_H

#include <QTableView>

#include "record_bar_scale.h"

class DbGridModel;
class QScrollBar;
class TAdsTable;
class TDataSource;

class TDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  // Not owned; the source must outlive the grid or be unset (null) before it dies.
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const;

  DbGridModel* GridModel() const { return model_; }
  // The bar that scrolls the window over the records; it shows the window's place at the time
  // it is asked for.
  QScrollBar* RecordScrollBar();

  using QTableView::edit;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void commitData(QWidget* editor) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TAdsTable* Table() const;
  bool CanChangeRecords() const;
  void ApplyFontMetrics();
  void UpdatePageRows();
  void SizeColumns();
  void FollowWindow();
  void SyncRecordBar();
  void ShowCurrentCell();
  void CommitEditor();
  bool BeginRecordEdit(const QModelIndex& index);
  void StepUp();
  void StepDown();
  void MoveCell(int step);
  void SetColumn(int column);
  void InsertRecord();
  void CancelRecordEdit();
  void ConfirmDelete();
  void FocusChanged(QWidget* old, QWidget* now);
  bool IsGridOrInside(const QWidget* widget) const;  // the grid itself or one of its children

  DbGridModel* model_;
  QScrollBar* recordBar_;
  int column_ = 0;             // the current column; the current row is the table's
  bool syncing_ = false;       // the grid itself is moving Qt's current index
  bool allCellsDue_ = false;   // every cell is marked for repainting and nothing painted since
  bool recordBarDue_ = false;  // the window moved since the bar was last set
  RecordBarScale barScale_;    // the bar's range as last set
};

#endif
