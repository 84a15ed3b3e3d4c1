// db_grid_indicator.h - DbGridIndicatorHeader: TDBGrid's indicator column, a vertical header
// that marks the current record's row: a triangle while browsing, an I-beam while it is edited,
// an asterisk while it is a new record (DbGridModel::IndicatorRole).
#ifndef VELLAMOR_WIDGETS_DB_GRID_INDICATOR_H
#define VELLAMOR_WIDGETS_DB_GRID_INDICATOR_H

#include <QHeaderView>

class DbGridIndicatorHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit DbGridIndicatorHeader(QWidget* parent = nullptr);

  // Schedules rows first..last for repainting (DbGridModel::IndicatorsChanged); rows outside
  // the header are ignored. Nothing is measured again.
  void RepaintRows(int first, int last);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  bool allRowsDue_ = false;  // every row is marked for repainting and nothing painted since
};

#endif
