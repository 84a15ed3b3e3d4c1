// db_grid_delegate.h - DbGridDelegate, the in-place editor of TDBGrid's cells: a one-line edit
// limited to the width of the cell's field (DbGridModel::MaxLengthRole).
//
// When the focus leaves the editor for its own grid (a click into the grid) or for another
// window (the error box of a refused text), the editor stays open and uncommitted. The grid
// commits it before it acts, so that a text the field refuses raises only once and stays in the
// editor to be corrected.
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
