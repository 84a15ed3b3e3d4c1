/*
 * Builds the window the grid tests share and drives it with simulated input. The constructor links
 * table, source and grid while the table is still closed, then waits for an active window, since
 * keys follow the focus. Open writes the file and only then connects and opens the table, which
 * fills the grid. Input goes through Qt's events, while ReadBack reads the file itself, so a test
 * can compare what is shown with what is stored.
 */
#include "grid_fixture.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>

#include "table_fixture.h"

dbf_test::TableDef NumberedTable(int count) {
  std::vector<std::string> paths;
  for (int n = 1; n <= count; ++n) paths.push_back("C:\\Daten\\A" + std::to_string(n) + ".PDF");
  return dbf_test::PathTable(
      paths, {.before = {},
              .path = {"DATEI", 'C', 40},
              .after = {{{"NR", 'N', 5}, "", true}, {{"KURZ", 'C', 6}, "k", true}}});
}

GridTest::GridTest() : grid(new TDBGrid(&window)), otherControl(new QLineEdit(&window)) {
  // The program gets Tahoma from TApplication::Initialize; these tests run on a plain
  // QApplication, so they register Debian's metric-compatible face themselves.
  if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
  }
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  window.setFont(font);
  window.resize(625, 427);
  otherControl->setGeometry(160, 13, 345, 21);
  grid->setGeometry(58, 192, 559, 153);
  dataset_test::UseWindowSettings(table, connection);
  source.SetDataSet(&table);
  grid->SetDataSource(&source);
  window.show();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  grid->setFocus();
}

GridTest::~GridTest() {
  // Unlinks the grid first, so that it no longer follows the table while that is being closed.
  grid->SetDataSource(nullptr);
  table.Close();
  connection.Disconnect();
}

void GridTest::Open(const dbf_test::TableDef& def) {
  dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  connection.SetConnectPath(dir.Path());
  connection.Connect();
  table.Open();
}

dbf_test::ReadTable GridTest::ReadBack() const {
  return dbf_test::ReadWithIndependentReader(dir.File("vellamor.dbf"));
}

QString GridTest::Cell(int row, int column) const {
  return Model().index(row, column).data().toString();
}

void GridTest::ClickCell(int row, int column) {
  // visualRect gives viewport coordinates, which is why the click goes to the viewport and not to
  // the grid.
  const QRect cell = grid->visualRect(Model().index(row, column));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void GridTest::Press(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : grid;
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void GridTest::Type(const QString& text) {
  for (const QChar c : text) {
    // Looked up anew for each character: the first one may open a cell editor that takes the focus
    // and must receive the rest.
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : grid;
    QTest::keyClick(target, c.toLatin1());
  }
}
