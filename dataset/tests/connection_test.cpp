// The connection and the way a table is found and opened through it: the refusal to change the
// path while connected, connect paths of any length, the table by its name within the
// connection's directory, and Open without a connected connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "ace.h"
#include "exceptions.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

// Compared as the whole message: unlike the refusals of a table, it has no "vellamor: " in front.
constexpr const char* kPathLocked =
    "The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE";

// The three texts are the present path itself, another one and an empty one. Setting the same path
// again is refused too, so the setter must not let an unchanged value through.
TEST(Connection, ChangingThePathWhileConnectedIsRefusedWhateverTheText) {
  TableFile file(PathTable(2));
  TAdsConnection& connection = file.session->connection;
  for (const std::string& text : {file.dir.Path(), std::string("/anderswo"), std::string()}) {
    SCOPED_TRACE(text);
    try {
      connection.SetConnectPath(text);
      FAIL() << "accepted";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.Message(), kPathLocked);
    }
    // The refusal comes before any change: the old path stays, the connection holds and the open
    // table is still browsing.
    EXPECT_EQ(connection.ConnectPath(), file.dir.Path());
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_EQ(file.table().State(), TDataSetState::dsBrowse);
  }
}

TEST(Connection, RefusedConnectCarriesTheEngineTextAloneAndStaysUnconnected) {
  dbf_test::TempDir dir;
  TAdsConnection connection;
  connection.SetConnectPath(dir.File("fehlt"));
  try {
    connection.Connect();
    FAIL() << "connected to a missing directory";
  } catch (const EAdsDatabaseError& error) {
    UNSIGNED32 code = 0;
    char text[601] = {};
    UNSIGNED16 length = 600;
    AdsGetLastError(&code, text, &length);
    EXPECT_EQ(error.ACEErrorCode(), code);
    EXPECT_EQ(error.Message(), std::string(text));
    EXPECT_NE(error.Message().find("fehlt"), std::string::npos) << error.Message();
  }
  EXPECT_FALSE(connection.IsConnected());
  connection.SetConnectPath(dir.Path());  // allowed again, and now it connects
  connection.Connect();
  EXPECT_TRUE(connection.IsConnected());
}

// A directory under `base` (ASCII) whose path is exactly `characters` long, made of the
// character `fill` (up to 4 bytes in UTF-8), in components of at most 60 characters (240 bytes,
// within the system's 255 for a name).
std::string MakeDirectoryOfLength(const std::string& base, std::size_t characters,
                                  const std::string& fill) {
  std::string path = base;
  std::size_t length = base.size();
  while (length < characters) {
    std::size_t component = std::min<std::size_t>(characters - length - 1, 60);
    if (characters - length - 1 - component == 1) --component;  // no "/" left without a name
    path += "/";
    for (std::size_t i = 0; i < component; ++i) path += fill;
    length += 1 + component;
    EXPECT_TRUE(std::filesystem::create_directory(dbf_test::FsPath(path))) << path;
  }
  return path;
}

struct LongPathCase {
  const char* name;
  std::string fill;
  std::size_t characters;
};

class ConnectPathWhole : public testing::TestWithParam<LongPathCase> {};

// The whole connect path reaches the engine, however long (there is no 254-byte cut on this
// platform) and whatever characters it holds (it is no ANSI text): the table in a deep directory
// opens, is written and read back, its file name is the path as given, and an error about a path
// in it names the whole path.
TEST_P(ConnectPathWhole, ADeepDirectoryWorksAndItsErrorsNameTheWholePath) {
  dbf_test::TempDir dir;
  const std::string deep =
      MakeDirectoryOfLength(dir.Path(), GetParam().characters, GetParam().fill);
  const std::string file = deep + "/vellamor.dbf";
  dbf_test::WriteFileBytes(file, dbf_test::BuildDbf(PathTable(2)));
  {
    TableSession session(deep);
    ASSERT_TRUE(session.table.Active());
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): changed on Windows
    std::string expected = file;
#ifdef _WIN32  // the engine names the file with the system's separators
    std::replace(expected.begin(), expected.end(), '/', '\\');
#endif
    EXPECT_EQ(session.table.TableFileName(), expected);
    EXPECT_EQ(session.table.RecordCount(), 2u);
    session.table.SetRecNo(2);
    session.table.Edit();
    session.table.FieldByName("DATEI")->SetAsString("neu");
    session.table.Post();
  }
  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(file);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(dbf_test::Trimmed(read.records[1].fields[0]), "neu");

  TAdsConnection missing;
  missing.SetConnectPath(deep + "/fehlt");
  try {
    missing.Connect();
    FAIL() << "connected to a missing directory";
  } catch (const EAdsDatabaseError& error) {
    EXPECT_NE(error.Message().find(deep + "/fehlt\""), std::string::npos) << error.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectPathWhole,
    testing::Values(LongPathCase{"Ascii300", "d", 300}, LongPathCase{"Umlauts300", "ä", 300},
                    LongPathCase{"Ascii2000", "d", 2000}, LongPathCase{"Polish300", "ł", 300},
                    LongPathCase{"Greek300", "α", 300}, LongPathCase{"Japanese1000", "語", 1000},
                    LongPathCase{"Emoji300", "📁", 300}),
    [](const auto& info) { return std::string(info.param.name); });

// How the connect path is spelled: {dir} is the table's directory, {name} its name in the folder
// above it, which is the current directory while the connection connects.
struct ConnectSpelling {
  const char* name;
  std::string spelled;
};

const ConnectSpelling kConnectSpellings[] = {
    {"AsItIs", "{dir}"},           {"FinalSlash", "{dir}/"},
    {"FinalBackslash", "{dir}\\"}, {"RepeatedSeparators", "{dir}//"},
    {"Relative", "{name}"},        {"RelativeWithDotNames", "./{name}/."},
};

class TableWithinTheConnection : public testing::TestWithParam<ConnectSpelling> {
 protected:
  void TearDown() override { std::filesystem::current_path(previous_); }
  std::filesystem::path previous_ = std::filesystem::current_path();
};

// The table is opened by its name within the connection's directory, whatever the spelling of
// that directory, and after the current directory moved (the directory dialog moves it).
TEST_P(TableWithinTheConnection, OpensByItsNameInTheDirectoryAsConnected) {
  dbf_test::TempDir above;
  dbf_test::TempDir elsewhere;
  const std::string dir = above.File("daten");
  std::filesystem::create_directory(dbf_test::FsPath(dir));
  const std::string file = dir + dbf_test::TempDir::kSeparator + "vellamor.dbf";
  dbf_test::WriteFileBytes(file, dbf_test::BuildDbf(PathTable(3)));
  std::string spelled = GetParam().spelled;
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{dir}", dir},
                                    std::pair<std::string, std::string>{"{name}", "daten"}}) {
    if (const auto at = spelled.find(mark); at != std::string::npos) {
      spelled.replace(at, mark.size(), value);
    }
  }
  std::filesystem::current_path(dbf_test::FsPath(above.Path()));
  TAdsConnection connection;
  TAdsTable table("vellamor");
  UseWindowSettings(table, connection);
  connection.SetConnectPath(spelled);
  connection.Connect();
  std::filesystem::current_path(dbf_test::FsPath(elsewhere.Path()));
  table.Open();
  EXPECT_EQ(table.TableFileName(), file);
  EXPECT_EQ(table.RecordCount(), 3u);
  EXPECT_EQ(table.FieldByName("datei")->AsString(), "C:\\Daten\\1.PDF");
}

INSTANTIATE_TEST_SUITE_P(Table, TableWithinTheConnection, testing::ValuesIn(kConnectSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

// One setting to spoil on a table that is otherwise ready to open, and the refusal expected
// without the table's name.
struct Refusal {
  const char* name;
  std::function<void(TAdsTable&)> change;
  std::string message;
};

class OpenRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(OpenRefuses, ATableWithoutAConnectedConnection) {
  TableFile file(PathTable(1), /*open=*/false);
  GetParam().change(file.table());
  try {
    file.table().Open();
    FAIL() << "opened";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.Message(), "vellamor: " + GetParam().message);
  }
  EXPECT_FALSE(file.table().Active());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenRefuses,
    testing::Values(
        Refusal{"unconnected", [](TAdsTable& t) { t.AdsConnection->Disconnect(); },
                "Die Verbindung ist nicht hergestellt; die Tabelle kann nicht geöffnet werden"},
        Refusal{"noConnection", [](TAdsTable& t) { t.AdsConnection = nullptr; },
                "Keine Verbindung (AdsConnection) zugeordnet"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dataset_test
