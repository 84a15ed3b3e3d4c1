/*
 * Draws the row marks and keeps their repainting cheap. RepaintRows turns a range of rows into one
 * viewport rectangle, and the paint that follows asks the model for the mark of each section it
 * draws, so no mark is stored here. allRowsDue_ links the two: it is set once the whole header is
 * scheduled and cleared by the next paint.
 */
#include "db_grid_indicator.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "db_grid_model.h"

namespace {
constexpr int kIndicatorWidth = 12;
}

DbGridIndicatorHeader::DbGridIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
  setFixedWidth(kIndicatorWidth);
  setSectionResizeMode(QHeaderView::Fixed);
  setSectionsClickable(false);
  setHighlightSections(false);
}

void DbGridIndicatorHeader::RepaintRows(int first, int last) {
  // A run moves the mark thousands of times while nothing paints: once every row is due,
  // marking again changes nothing that is drawn.
  if (allRowsDue_) return;
  first = std::max(first, 0);
  // With no rows this gives -1, so the range is empty and the flag stays false.
  last = std::min(last, count() - 1);
  if (first > last) return;
  const int top = sectionViewportPosition(first);
  // With rows 20 pixels high and no scrolling, rows 2 to 4 give top 40 and bottom 80 + 20 = 100.
  const int bottom = sectionViewportPosition(last) + sectionSize(last);
  viewport()->update(0, top, viewport()->width(), bottom - top);
  // A hidden widget ignores update(), so no paint would come to clear the flag and later marks
  // would be lost.
  allRowsDue_ = isVisible() && first == 0 && last == count() - 1;
}

void DbGridIndicatorHeader::paintEvent(QPaintEvent* event) {
  // Cleared before drawing, so that a change arriving from here on is scheduled again.
  allRowsDue_ = false;
  QHeaderView::paintEvent(event);
}

void DbGridIndicatorHeader::paintSection(QPainter* painter, const QRect& rect,
                                         int logicalIndex) const {
  // The section's own painting leaves the painter in a state in which nothing more shows.
  painter->save();
  QHeaderView::paintSection(painter, rect, logicalIndex);
  painter->restore();
  if (model() == nullptr) return;
  const auto mark = static_cast<DbGridIndicator>(
      model()->headerData(logicalIndex, Qt::Vertical, DbGridModel::IndicatorRole).toInt());
  if (mark == DbGridIndicator::None) return;
  const QPoint c = rect.center();
  painter->save();
  painter->setPen(palette().color(QPalette::ButtonText));
  painter->setBrush(palette().color(QPalette::ButtonText));
  switch (mark) {
    case DbGridIndicator::Current:
      // The tip points right, towards the cells; the shape spans 4 pixels across and 8 down,
      // within the 12-pixel column.
      painter->drawPolygon(QPolygon({c + QPoint(-2, -4), c + QPoint(2, 0), c + QPoint(-2, 4)}));
      break;
    case DbGridIndicator::Editing:
      painter->drawLine(c + QPoint(0, -4), c + QPoint(0, 4));
      painter->drawLine(c + QPoint(-2, -5), c + QPoint(2, -5));
      painter->drawLine(c + QPoint(-2, 5), c + QPoint(2, 5));
      break;
    case DbGridIndicator::Inserting:
      painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
      break;
    case DbGridIndicator::None:
      break;
  }
  painter->restore();
}
