// db_grid_delegate.h - DbGridDelegate: the in-place editor of TDBGrid's cells, a one-line edit
// limited to the width of the cell's field (DbGridModel::MaxLengthRole).
#ifndef VELLAMOR_WIDGETS_DB_GRID_DELEGATE_H
#define VELLAMOR_WIDGETS_DB_GRID_DELEGATE_H

#include <QStyledItemDelegate>

class DbGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};

#endif
