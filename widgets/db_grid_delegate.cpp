#include "db_grid_delegate.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>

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

void DbGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // Some styles (Fusion) lay a selected cell's highlight over its text, so that text cannot come
  // after the style's drawing.
  const bool plainText = !(cell.features & (QStyleOptionViewItem::HasCheckIndicator |
                                            QStyleOptionViewItem::HasDecoration)) &&
                         !(cell.state & (QStyle::State_Selected | QStyle::State_Editing));
  if (!plainText) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QWidget* widget = cell.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // Without a check box or an icon the text has the whole cell, less the style's margins.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
  QTextOption textOption;
  textOption.setWrapMode(QTextOption::ManualWrap);
  textOption.setTextDirection(cell.direction);
  textOption.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
  QTextLayout layout(cell.text, cell.font);
  layout.setTextOption(textOption);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(textRect.width());
  const bool fitsItsLine = !line.isValid() || (line.textLength() == cell.text.size() &&
                                               line.naturalTextWidth() <= textRect.width());
  layout.endLayout();
  if (!fitsItsLine) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }

  painter->save();
  painter->setClipRect(cell.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  cell.text.clear();  // the style draws the background and the focus frame, the text comes here
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
  if (line.isValid()) {
    QPalette::ColorGroup group = QPalette::Disabled;
    if (cell.state & QStyle::State_Enabled) {
      group = cell.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
    }
    painter->setPen(cell.palette.color(group, QPalette::Text));
    // Placed where the style places it: the layout's bounds in whole pixels, aligned in the cell
    // (the line itself places the text across).
    const QRect placed =
        QStyle::alignedRect(Qt::LayoutDirectionAuto, cell.displayAlignment & Qt::AlignVertical_Mask,
                            layout.boundingRect().size().toSize(), textRect);
    layout.draw(painter, QPointF(textRect.left(), placed.top()));
  }
  painter->restore();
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
