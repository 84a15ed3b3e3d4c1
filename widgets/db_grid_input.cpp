// db_grid_input.cpp - TDBGrid's keyboard, mouse and focus handling: each input becomes a call
// of the table (see the table of inputs in db_grid.h).
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "ads_table.h"
#include "db_grid.h"
#include "db_grid_model.h"
#include "message_box.h"

void TDBGrid::StepUp() {
  TAdsTable* table = Table();
  if (table->State() == TDataSetState::dsInsert && !table->Modified()) {
    table->Cancel();
    return;
  }
  table->Prior();
}

void TDBGrid::StepDown() {
  TAdsTable* table = Table();
  if (table->State() == TDataSetState::dsInsert && !table->Modified()) return;
  table->Next();
  if (table->Eof() && CanChangeRecords()) table->Append();
}

void TDBGrid::MoveCell(int step) {
  TAdsTable* table = Table();
  const int columns = model_->columnCount();
  if (table == nullptr || columns == 0) return;
  CommitEditor();
  const int column = column_ + step;
  if (column >= columns) {
    if (table->MoveBy(1) == 1) column_ = 0;
  } else if (column < 0) {
    if (table->MoveBy(-1) == -1) column_ = columns - 1;
  } else {
    column_ = column;
  }
  ShowCurrentCell();
}

void TDBGrid::SetColumn(int column) {
  column_ = column;
  ShowCurrentCell();
}

void TDBGrid::InsertRecord() {
  if (!CanChangeRecords()) return;
  Table()->Insert();
}

void TDBGrid::CancelRecordEdit() {
  TAdsTable* table = Table();
  if (table == nullptr) return;
  if (table->Editing()) table->Cancel();
}

void TDBGrid::ConfirmDelete() {
  TAdsTable* table = Table();
  const bool inserting = table->State() == TDataSetState::dsInsert;
  if (!CanChangeRecords() || (!inserting && table->RecNo() == 0)) return;
  if (MessageDlg(this, QStringLiteral("Bestätigen"), QStringLiteral("Datensatz löschen?"),
                 TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel},
                 TMsgDlgBtn::mbOK) != TModalResult::mrOk) {
    return;
  }
  if (inserting) {
    table->Cancel();
  } else {
    table->Delete();
  }
}

void TDBGrid::FocusChanged(QWidget* old, QWidget* now) {
  // Only a move to another control of the window leaves the grid; a message box or another
  // window taking the focus does not.
  if (!IsGridOrInside(old) || IsGridOrInside(now) || now == nullptr || now->window() != window())
    return;
  // An editor that had the focus was committed by its own focus loss; one left open by a
  // click into the grid is committed here.
  if (indexWidget(currentIndex()) != old) CommitEditor();
  TAdsTable* table = Table();
  if (table != nullptr && table->State() == TDataSetState::dsInsert && !table->Modified()) {
    table->Cancel();
  }
}

bool TDBGrid::event(QEvent* event) {
  // Tab moves between cells here instead of leaving the grid.
  if (event->type() == QEvent::KeyPress && Table() != nullptr) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
      MoveCell(key->key() == Qt::Key_Tab ? 1 : -1);
      return true;
    }
  }
  return QTableView::event(event);
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  TAdsTable* table = Table();
  if (table == nullptr) {
    QTableView::keyPressEvent(event);
    return;
  }
  // Keys act on the current cell: it comes back into view if the scroll bar took it away.
  if (model_->CurrentRow() < 0) model_->FollowCurrentRecord();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool plain = modifiers == Qt::NoModifier;
  const int lastColumn = model_->columnCount() - 1;
  switch (event->key()) {
    case Qt::Key_Up:
      CommitEditor();
      StepUp();
      return;
    case Qt::Key_Down:
      CommitEditor();
      StepDown();
      return;
    case Qt::Key_PageUp:
      CommitEditor();
      table->MoveBy(-model_->PageRows());
      return;
    case Qt::Key_PageDown:
      CommitEditor();
      table->MoveBy(model_->PageRows());
      return;
    case Qt::Key_Home:  // with Ctrl the first record, else the first column
      CommitEditor();
      if (ctrl) {
        table->First();
      } else {
        SetColumn(0);
      }
      return;
    case Qt::Key_End:
      CommitEditor();
      if (ctrl) {
        table->Last();
      } else {
        SetColumn(lastColumn);
      }
      return;
    case Qt::Key_Left:
      SetColumn(std::max(column_ - 1, 0));
      return;
    case Qt::Key_Right:
      SetColumn(std::min(column_ + 1, lastColumn));
      return;
    case Qt::Key_Insert:
      if (!plain) break;
      CommitEditor();
      InsertRecord();
      return;
    case Qt::Key_Delete:
      if (!ctrl) break;
      ConfirmDelete();
      return;
    case Qt::Key_Escape:
      CancelRecordEdit();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return;  // the grid's own key: it must not reach a default button
    default:
      if (!event->text().isEmpty() && event->text().at(0).isPrint() && !ctrl) {
        // Typing opens the editor; it never searches rows as Qt's views do.
        edit(currentIndex(), QAbstractItemView::AnyKeyPressed, event);
        return;
      }
  }
  QTableView::keyPressEvent(event);
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) {
    CommitEditor();
    TAdsTable* table = Table();
    const std::uint32_t record = model_->RecordOfRow(index.row());
    if (table != nullptr && record != table->RecNo()) table->SetRecNo(record);
    column_ = index.column();
  }
  QTableView::mousePressEvent(event);
}

void TDBGrid::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (std::abs(delta.y()) >= std::abs(delta.x())) {
    QCoreApplication::sendEvent(RecordScrollBar(), event);  // it scrolls from where it shows
  } else {
    QTableView::wheelEvent(event);
  }
}
