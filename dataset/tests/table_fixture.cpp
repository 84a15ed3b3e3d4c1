// table_fixture.cpp - tables and operations for the data-set tests.
#include "table_fixture.h"

#include "exceptions.h"

namespace dataset_test {

dbf_test::TableDef PathTable(int records) {
  std::vector<std::string> paths;
  for (int n = 1; n <= records; ++n) paths.push_back("C:\\Daten\\" + std::to_string(n) + ".PDF");
  // With .before empty, DATEI is raw field 0 and NAME raw field 1; tests read fields[1] as NAME,
  // so a column put in front would shift them.
  return dbf_test::PathTable(paths, {.before = {},
                                     .path = {"DATEI", 'C', 120, 0},
                                     .after = {{{"NAME", 'C', 20, 0}, "name", true},
                                               {{"BETRAG", 'N', 8, 2}, "1.50"},
                                               {{"DATUM", 'D', 8, 0}, "20240131"},
                                               {{"OK", 'L', 1, 0}, "T"}}});
}

void UseWindowSettings(TAdsTable& table, TAdsConnection& connection) {
  table.AdsConnection = &connection;
  // Must stay the stem of the file name that TableFile writes, vellamor.dbf.
  table.TableName = "vellamor";
  table.AdsTableOptions.AdsCharType = TAdsCharType::OEM;
}

// With open false the connection is made but the table stays closed, so a test can apply Op::Open
// itself.
TableSession::TableSession(const std::string& directory, bool open) {
  UseWindowSettings(table, connection);
  connection.SetConnectPath(directory);
  connection.Connect();
  if (open) table.Open();
}

// Members initialize in declaration order: dir exists before WriteDbf puts the file in it, and
// path before the session opens it. Destruction runs backwards, so the session goes before its
// directory.
TableFile::TableFile(const dbf_test::TableDef& def, bool open)
    : path(dbf_test::WriteDbf(dir, "vellamor.dbf", def)),
      session(std::make_unique<TableSession>(dir.Path(), open)) {}

// Reads the file anew on each call, so it shows what is stored, not an edit still pending in the
// table.
std::string TableFile::FieldInFile(std::size_t record, std::size_t field) const {
  return Read().records.at(record).fields.at(field);
}

std::string NameOf(Op op) {
  // Indexed by the enumerator's value, so the order must match Op: Op::Edit is 6 and finds "Edit".
  static const char* const kNames[] = {"Open",   "Close",  "First",   "Last",      "Next",
                                       "Prior",  "Edit",   "Insert",  "SetDatei",  "Post",
                                       "Cancel", "Delete", "Refresh", "StandAtEnd"};
  return kNames[static_cast<int>(op)];
}

void Apply(TAdsTable& table, Op op) {
  switch (op) {
    case Op::Open:
      return table.Open();
    case Op::Close:
      return table.Close();
    case Op::First:
      return table.First();
    case Op::Last:
      return table.Last();
    case Op::Next:
      return table.Next();
    case Op::Prior:
      return table.Prior();
    case Op::Edit:
      return table.Edit();
    case Op::Insert:
      return table.Insert();
    case Op::SetDatei:
      return table.FieldByName("datei")->SetAsString("D:\\Neu\\X.PDF");
    case Op::Post:
      return table.Post();
    case Op::Cancel:
      return table.Cancel();
    case Op::Delete:
      return table.Delete();
    case Op::Refresh:
      return table.Refresh();
    case Op::StandAtEnd:
      return table.StandAtEnd();
  }
}

// Only Exception is caught; anything else passes through to the test. An Exception with an empty
// message would look like success.
std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return error.Message();
  }
  return "";
}

// Operations after the first failure are not applied, and the table stays as that failure left it.
std::string ApplyAll(TAdsTable& table, const std::vector<Op>& ops) {
  for (Op op : ops) {
    std::string failure = FailureOf([&] { Apply(table, op); });
    if (!failure.empty()) return failure;
  }
  return "";
}

}  // namespace dataset_test
