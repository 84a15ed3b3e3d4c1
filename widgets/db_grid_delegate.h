// db_grid_delegate.h - DbGridDelegate: the in-place editor of TDBGrid's cells, a one-line edit
// limited to the width of the cell's field (DbGridModel::MaxLengthRole). When the focus goes
// from the editor to its own grid (a click into the grid) or to another window (the error box
// of a refused text), the editor stays open uncommitted: the grid commits it before it acts, so
// that a text the field refuses raises once and stays in the editor to be corrected.
#ifndef VELLAMOR_WIDGETS_DB_GRID_DELEGATE_H
#define VELLAMOR_WIDGETS_DB_GRID_DELEGATE_H

#include <QStyledItemDelegate>

class DbGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override;
};

#endif
