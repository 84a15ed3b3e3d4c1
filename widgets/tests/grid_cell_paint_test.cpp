// The grid's own cell paint draws, pixel for pixel, what Qt's item delegate draws: plain,
// right-aligned, greyed and struck-out texts, the selected current cell with and without the
// focus, an empty cell, and the texts it leaves to Qt (too long for the cell, several lines).
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <memory>

#include "db_grid_delegate.h"

namespace {

std::unique_ptr<QStandardItemModel> CellsModel() {
  auto model = std::make_unique<QStandardItemModel>(7, 2);
  const QString texts[] = {QString::fromUtf8(R"(C:\Daten\Büro\Rechnung März.pdf)"),
                           QStringLiteral("12345"),
                           QStringLiteral(R"(C:\Daten\gelöscht.pdf)"),
                           QString(),
                           QString(120, QLatin1Char('W')),
                           QStringLiteral("erste Zeile\nzweite Zeile"),
                           QStringLiteral(R"(D:\Akten\7)")};
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 2; ++column) {
      auto* item = new QStandardItem(texts[row]);
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
      model->setItem(row, column, item);
    }
  }
  for (int column = 0; column < 2; ++column) {
    model->item(1, column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont struck;
    struck.setStrikeOut(true);
    model->item(2, column)->setFont(struck);
    model->item(2, column)->setForeground(QColor(Qt::gray));
  }
  return model;
}

QImage Painted(QAbstractItemDelegate* delegate, bool focused) {
  const auto model = CellsModel();
  QTableView view;
  view.setItemDelegate(delegate);
  view.setModel(model.get());
  view.setWordWrap(false);
  view.resize(420, 260);
  view.setColumnWidth(0, 240);
  view.setCurrentIndex(model->index(0, 0));
  view.show();
  if (focused) {
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    EXPECT_TRUE(view.hasFocus());
  } else {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  return view.viewport()->grab().toImage();
}

TEST(GridCellPaint, DrawsWhatQtsItemDelegateDraws) {
  for (const bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "without the focus");
    QStyledItemDelegate qts;
    DbGridDelegate ours;
    const QImage expected = Painted(&qts, focused);
    const QImage drawn = Painted(&ours, focused);
    ASSERT_EQ(drawn.size(), expected.size());
    if (drawn != expected) {
      const QString stem = QDir::temp().filePath(focused ? "cell-paint-focused" : "cell-paint");
      expected.save(stem + "-qt.png");
      drawn.save(stem + "-grid.png");
      ADD_FAILURE() << "the cells differ, see " << stem.toStdString() << "-{qt,grid}.png";
    }
  }
}

}  // namespace
