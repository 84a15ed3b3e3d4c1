// table_fixture.h - the data-set tests' tables: a DBF file in a fresh directory, opened through
// a connection with the settings the window gives (NTX, compatible locks, OEM text), and the
// operations that the case tables of the tests are written in.
#ifndef VELLAMOR_DATASET_TESTS_TABLE_FIXTURE_H
#define VELLAMOR_DATASET_TESTS_TABLE_FIXTURE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads_connection.h"
#include "ads_table.h"
#include "data_source.h"
#include "dbf_test_support.h"

namespace dataset_test {

// DATEI C(120), NAME C(20), BETRAG N(8,2), DATUM D, OK L; `records` records whose DATEI is
// "C:\Daten\<n>.PDF" and NAME "name<n>".
dbf_test::TableDef PathTable(int records);

// Points `table` at `connection` with the window's settings.
void UseWindowSettings(TAdsTable& table, TAdsConnection& connection);

// A connection and a table on one file, the way the window holds them; another instance on
// the same file acts like a second program (its own handles, its own locks).
struct TableSession {
  explicit TableSession(const std::string& directory, bool open = true);
  TAdsConnection connection;
  TAdsTable table{"vellamor"};
};

// A table file vellamor.dbf in its own directory, and the session that has it open.
struct TableFile {
  explicit TableFile(const dbf_test::TableDef& def, bool open = true);
  std::string FieldInFile(std::size_t record, std::size_t field) const;  // from 0, raw bytes
  dbf_test::ReadTable Read() const { return dbf_test::ReadWithIndependentReader(path); }
  dbf_test::TempDir dir;
  std::string path;
  std::unique_ptr<TableSession> session;
  TAdsTable& table() { return session->table; }
};

// The operations that case tables apply, by name.
enum class Op {
  Open,
  Close,
  First,
  Last,
  Next,
  Prior,
  Edit,
  Insert,
  SetDatei,
  Post,
  Cancel,
  Delete,
  Refresh,
  StandAtEnd
};
std::string NameOf(Op op);
void Apply(TAdsTable& table, Op op);
// The message of the Exception that `action` raises, "" when it succeeds.
std::string FailureOf(const std::function<void()>& action);
// Applies each operation; the message of the first failure, "" when none failed.
std::string ApplyAll(TAdsTable& table, const std::vector<Op>& ops);

// The data events a table sends its controls, in order, from the log's making on.
struct EventLog : TDataLink {
  explicit EventLog(TAdsTable& table) {
    source.AddLink(this);
    source.SetDataSet(&table);
    events.clear();
  }
  ~EventLog() override { source.RemoveLink(this); }
  void DataEvent(TDataEvent event, const TField*) override { events.push_back(event); }
  TDataSource source;
  std::vector<TDataEvent> events;
};

using Events = std::vector<TDataEvent>;

}  // namespace dataset_test

#endif
