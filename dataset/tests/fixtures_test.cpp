// Every table of the fixtures (real files from other projects' test suites) opens and is
// walked to its end with every field shown, or fails to open with a message of the table; no
// other outcome, above all no crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "exceptions.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

// Collects the .dbf files below the fixtures directory and makes one test of each. A test opens
// its file read-only and either accepts a failure that carries a proper message or walks to Eof,
// reading every field by two routes and counting the records. A missing directory gives an empty
// list instead of an exception.
std::vector<std::filesystem::path> FixtureTables() {
  std::vector<std::filesystem::path> tables;
  std::error_code absent;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(DATASET_FIXTURES_DIR, absent)) {
    std::string extension = dbf_test::Utf8Path(entry.path().extension());
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && extension == ".dbf") tables.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the index in the test names stable.
  std::sort(tables.begin(), tables.end());
  return tables;
}

class FixtureTable : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(FixtureTable, OpensAndWalksOrFailsWithAMessage) {
  TAdsConnection connection;
  TAdsTable table("vellamor");
  UseWindowSettings(table, connection);
  table.TableName = dbf_test::Utf8Path(GetParam().filename());
  table.ReadOnly = true;
  connection.SetConnectPath(dbf_test::Utf8Path(GetParam().parent_path()));
  connection.Connect();
  const std::string failure = FailureOf([&] { table.Open(); });
  if (!failure.empty()) {
    EXPECT_EQ(failure.rfind("vellamor: ", 0), 0u) << failure;
    // The prefix takes 10 characters, so at least 3 more must follow as the reason.
    EXPECT_GT(failure.size(), 12u) << failure;
    EXPECT_FALSE(table.Active());
    return;
  }
  std::uint32_t walked = 0;
  // Eof turns true only when Next finds no further record, so the last one is counted too; an
  // empty table skips the loop.
  for (; !table.Eof(); table.Next()) {
    ++walked;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TField& field = *table.Field(i);
      EXPECT_EQ(table.DisplayTextAt(table.RecNo(), field), field.DisplayText());
      field.AsString();
    }
  }
  EXPECT_EQ(walked, table.RecordCount());
  EXPECT_EQ(FailureOf([&] { table.Refresh(); }), "");
}

INSTANTIATE_TEST_SUITE_P(Shared, FixtureTable, testing::ValuesIn(FixtureTables()),
                         [](const auto& info) {
                           std::string name =
                               dbf_test::Utf8Path(info.param.parent_path().filename()) + "_" +
                               dbf_test::Utf8Path(info.param.stem());
                           // GoogleTest allows only letters, digits and underscores in names; the
                           // index separates files whose names become equal.
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name + "_" + std::to_string(info.index);
                         });
// Without this, GoogleTest reports a failure when no fixture is found.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureTable);

}  // namespace
}  // namespace dataset_test
