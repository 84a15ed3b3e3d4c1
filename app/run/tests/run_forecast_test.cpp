// The forecast over fixture tables: the results the field cannot hold, refused before anything
// is written, and the records it lists. Each test names the rule of app/run/README.md it guards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ace_testing.h"
#include "data_source.h"
#include "exceptions.h"
#include "field.h"
#include "path_run.h"
#include "run_fixture.h"
#include "run_table_session.h"
#include "system_reason_text.h"
#include "table_opener.h"

namespace {

// --- Results the field cannot hold -----------------------------------------------------------

// The forecast finds them before anything is written: the run does not begin, the table stays
// as it was (browsing, on the record where it began, nothing locked); a run with a path that
// fits then does the whole walk.
struct RefusalCase {
  const char* name;
  std::string refusedNewText;
  std::string error;
};

class RunRefusedByTheForecastTest : public testing::TestWithParam<RefusalCase> {};

// Guards R2 (app/run/README.md).
TEST_P(RunRefusedByTheForecastTest, WritesNothing) {
  const RefusalCase& c = GetParam();
  RunTableFile file(dbf_test::PathTable({R"(C:\A\1)", R"(C:\A\123456789)", R"(C:\A\3)"}, 14));
  OpenTable table(file);
  const Outcome refused = table.Run(R"(C:\A)", c.refusedNewText);
  EXPECT_EQ(refused.error, c.error);
  EXPECT_FALSE(refused.finished);
  EXPECT_EQ(table.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.Table().RecNo(), 1u);
  EXPECT_FALSE(RecordLockHeld(file.Path(), 1));
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  EXPECT_THAT(table.Home().Logs(), testing::IsEmpty());

  EXPECT_TRUE(table.Run(R"(C:\A)", R"(E:)").finished);
  ExpectOnlyPathsChanged(file, {R"(E:\1)", R"(E:\123456789)", R"(E:\3)"});
}

const RefusalCase kRefusalCases[] = {
    {"TooLong", R"(D:\ab)",
     "vellamor: Nichts wurde geändert: 1 Datensatz bekäme einen Pfad, den das Feld 'datei' nicht "
     "speichern kann:\n"
     "Datensatz 2: Der Text für das Feld 'datei' ist 15 Zeichen lang, das Feld fasst 14 Zeichen."},
    {"NotInTheCodePage", R"(D:\€)",
     RefusedForAll(3, "Das Zeichen '€' (U+20AC) kann im Feld 'datei' nicht gespeichert werden")},
    {"LineBreak", "D:\\ab\r\n",
     RefusedForAll(3, "Das Steuerzeichen U+000D wird nicht in das Feld 'datei' geschrieben")},
    {"TabInside", "D:\\a\tb",
     RefusedForAll(3, "Das Steuerzeichen U+0009 wird nicht in das Feld 'datei' geschrieben")},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunRefusedByTheForecastTest, testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The box names the first ten, then how many more.
// Guards R2 (app/run/README.md).
TEST(RunRefusedByTheForecastTest, ListsTenRecordsThenTheRest) {
  std::vector<std::string> paths(13, R"(C:\A\X)");
  paths[0] = R"(E:\kurz)";
  RunTableFile file(dbf_test::PathTable(paths, 10));
  OpenTable table(file);
  const Outcome refused = table.Run(R"(C:\A)", R"(C:\Lang\Lang)");
  std::string expected =
      "vellamor: Nichts wurde geändert: 12 Datensätze bekämen einen Pfad, den das Feld 'datei' "
      "nicht speichern kann:";
  for (int recno = 2; recno <= 11; ++recno) {
    expected += "\nDatensatz " + std::to_string(recno) +
                ": Der Text für das Feld 'datei' ist 14 Zeichen lang, das Feld fasst 10 Zeichen.";
  }
  expected += "\nund 2 weitere.";
  EXPECT_EQ(refused.error, expected);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

// --- The forecast ------------------------------------------------------------------------------

// It lists exactly the records the run then changes, and writes nothing.
// Guards R2 (app/run/README.md).
TEST(ForecastTest, ListsWhatTheRunThenChangesAndWritesNothing) {
  RunTableFile file(
      dbf_test::PathTable({R"(C:\Daten\A)", R"(E:\B)", "", R"(X:\C:\Daten)", R"(C:\Daten\E)"}));
  OpenTable table(file);
  table.Table().SetRecNo(2);
  std::vector<PathChange> forecastChanges;
  const ForecastResult forecast =
      ForecastRun(table.Table(), RunTexts{R"(C:\Daten)", R"(D:)"},
                  [&](const PathChange& change) { forecastChanges.push_back(change); });
  EXPECT_EQ(forecast.visited, 4u);
  EXPECT_EQ(forecast.changing, 2u);
  EXPECT_EQ(forecast.refused, 0u);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
  EXPECT_EQ(table.Table().RecNo(), 2u);

  const Outcome outcome = table.Run(R"(C:\Daten)", R"(D:)");
  ASSERT_TRUE(outcome.finished) << outcome.error;
  ASSERT_EQ(outcome.saved.size(), forecastChanges.size());
  for (std::size_t i = 0; i < forecastChanges.size(); ++i) {
    EXPECT_EQ(outcome.saved[i].recno, forecastChanges[i].recno);
    EXPECT_EQ(outcome.saved[i].oldPath, forecastChanges[i].oldPath);
    EXPECT_EQ(outcome.saved[i].newPath, forecastChanges[i].newPath);
  }
  EXPECT_EQ(forecastChanges[0].recno, 4u);
  EXPECT_EQ(forecastChanges[0].newPath, R"(X:\D:)");
  EXPECT_EQ(forecastChanges[1].recno, 5u);
  ExpectOnlyPathsChanged(file, {std::nullopt, std::nullopt, std::nullopt, R"(X:\D:)", R"(D:\E)"});
}

// Many blocks of records: every record is seen once, the changes come in record order, and the
// first refusals listed are the first in the table, across the blocks.
// Guards R2 (app/run/README.md).
TEST(ForecastTest, ReadsATableOfManyBlocksInRecordOrder) {
  constexpr std::uint32_t kRecords = 45000;
  constexpr std::uint32_t kRefusedEvery = 997;  // a path that becomes too long for the field
  std::vector<std::string> paths(kRecords, R"(C:\Alt\x)");
  for (std::uint32_t n = kRefusedEvery; n <= kRecords; n += kRefusedEvery) {
    paths[n - 1] = R"(C:\Alt\)" + std::string(30, 'y');
  }
  dbf_test::TableDef def = dbf_test::PathTable(paths);
  def.fields[2].width = 6;  // room for the record numbers
  RunTableFile file(def);
  OpenTable table(file);
  std::uint32_t expected = 1;
  bool inOrder = true;
  const ForecastResult forecast = ForecastRun(
      table.Table(), RunTexts{R"(C:\Alt)", R"(D:\Neu\Lang)"}, [&](const PathChange& change) {
        if (expected % kRefusedEvery == 0) ++expected;
        inOrder = inOrder && change.recno == expected++ && change.newPath == R"(D:\Neu\Lang\x)";
      });
  EXPECT_EQ(forecast.visited, kRecords);
  EXPECT_EQ(forecast.changing, kRecords);
  EXPECT_EQ(forecast.refused, kRecords / kRefusedEvery);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, kRecords + 1);
  ASSERT_EQ(forecast.firstRefusals.size(), 10u);
  for (std::uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(forecast.firstRefusals[i].first, (i + 1) * kRefusedEvery);
  }
}

// A pending edit is forecast from its edit buffer, a pending new row as the last record.
// Guards R2 and R8 (app/run/README.md).
TEST(ForecastTest, TakesThePendingEditAsItStands) {
  RunTableFile file(dbf_test::PathTable({R"(C:\Daten\A)", R"(C:\Daten\B)"}));
  OpenTable table(file);
  table.Table().Edit();
  table.Table().FieldByName("datei")->SetAsString(R"(E:\eigen)");
  const ForecastResult edited = ForecastRun(table.Table(), RunTexts{R"(C:\Daten)", R"(D:)"});
  EXPECT_EQ(edited.visited, 2u);
  EXPECT_EQ(edited.changing, 1u);
  table.Table().Cancel();
  table.Table().Append();
  table.Table().FieldByName("datei")->SetAsString(R"(C:\Daten\Neu)");
  const ForecastResult inserted = ForecastRun(table.Table(), RunTexts{R"(C:\Daten)", R"(D:)"});
  EXPECT_EQ(inserted.visited, 1u);
  EXPECT_EQ(inserted.changing, 1u);
}

}  // namespace
