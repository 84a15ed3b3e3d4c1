#include "db_grid_delegate.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include "db_grid_model.h"

QWidget* DbGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    const QVariant width = index.data(DbGridModel::MaxLengthRole);
    if (width.isValid()) line->setMaxLength(width.toInt());
    line->setFrame(false);
  }
  return editor;
}

bool DbGridDelegate::eventFilter(QObject* editor, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Neither a click into the grid nor another window (an error box) commits the editor. While
    // a box opens, the focus widget can still be unset: the window's deactivation tells it.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    const QWidget* now = QApplication::focusWidget();
    const auto* widget = qobject_cast<QWidget*>(editor);
    if (now != nullptr &&
        (now == parent() || (widget != nullptr && now->window() != widget->window()))) {
      return false;
    }
  }
  return QStyledItemDelegate::eventFilter(editor, event);
}
