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
  // Draws a cell as Qt's item delegate does, with its text laid out once instead of three times:
  // the grid follows a long run ten times a second, and the shaping of its texts was most of
  // what such a paint cost. A text that takes more than its line (elided, or several lines), a
  // cell with a check box or an icon, a selected one and one being edited take Qt's own way.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override;
};

#endif
