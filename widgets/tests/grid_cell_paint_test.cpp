// The grid's own cell paint draws, pixel for pixel, what Qt's item delegate draws: plain,
// right-aligned, greyed and struck-out texts, the selected current cell with and without the
// focus, an empty cell, and the texts it leaves to Qt (too long for the cell, several lines), in
// fonts of four sizes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>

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

// `pixelSize` 0: the default font and row height; else a font of that many pixels in rows four
// pixels higher than its lines, as the grid sizes them: where the text sits in its cell comes
// from how the style rounds, which differs between these sizes.
QImage Painted(QAbstractItemDelegate* delegate, bool focused, int pixelSize) {
  const auto model = CellsModel();
  QTableView view;
  if (pixelSize > 0) {
    QFont font = view.font();
    font.setPixelSize(pixelSize);
    view.setFont(font);
    view.verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
  }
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
  for (const int pixelSize : {0, 9, 11, 14}) {
    for (const bool focused : {false, true}) {
      SCOPED_TRACE(std::string(focused ? "focused" : "without the focus") + ", font of " +
                   (pixelSize > 0 ? std::to_string(pixelSize) + " pixels" : "the view"));
      QStyledItemDelegate qts;
      DbGridDelegate ours;
      const QImage expected = Painted(&qts, focused, pixelSize);
      const QImage drawn = Painted(&ours, focused, pixelSize);
      ASSERT_EQ(drawn.size(), expected.size());
      if (drawn != expected) {
        const QString stem = QDir::temp().filePath(QStringLiteral("cell-paint-%1-%2")
                                                       .arg(pixelSize)
                                                       .arg(focused ? "focused" : "unfocused"));
        expected.save(stem + "-qt.png");
        drawn.save(stem + "-grid.png");
        ADD_FAILURE() << "the cells differ, see " << stem.toStdString() << "-{qt,grid}.png";
      }
    }
  }
}

}  // namespace
