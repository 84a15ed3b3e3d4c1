// grid_fixture.h - the grid tests' window: a TDBGrid bound through a data source to a table
// made for the test (vellamor.dbf in a fresh directory), beside a line edit to move the focus to.
#ifndef VELLAMOR_WIDGETS_TESTS_GRID_FIXTURE_H
#define VELLAMOR_WIDGETS_TESTS_GRID_FIXTURE_H

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>

#include "ads_connection.h"
#include "ads_table.h"
#include "data_source.h"
#include "db_grid.h"
#include "db_grid_model.h"
#include "dbf_test_support.h"

// DATEI C(40), NR N(5), KURZ C(6); records "C:\Daten\A<n>.PDF", n, "k<n>" for n = 1..count.
dbf_test::TableDef NumberedTable(int count);
// A character field's bytes in the file without their padding, as the grid tests compare them.
using dbf_test::Trimmed;

class GridTest : public ::testing::Test {
 protected:
  GridTest();
  ~GridTest() override;

  // Writes the table, connects to its directory and opens it.
  void Open(const dbf_test::TableDef& def);
  // The file as the independent reader sees it.
  dbf_test::ReadTable ReadBack() const;

  DbGridModel& Model() const { return *grid->GridModel(); }
  QString Cell(int row, int column) const;
  void ClickCell(int row, int column);
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Keys as a user types them: each one to the widget that has the focus.
  void Type(const QString& text);

  dbf_test::TempDir dir;
  TAdsConnection connection;
  TAdsTable table{"vellamor"};
  TDataSource source;
  QWidget window;  // declared last: the grid goes before the source it is linked to
  TDBGrid* grid;
  QLineEdit* otherControl;
};

#endif
