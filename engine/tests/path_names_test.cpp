// How paths are spelled: the roots, directories, names and joins of path_names.h as text, and a
// table opened by its name within a connection whose directory is spelled in each way (relative,
// with "." names, on Windows in the long form and with ".."): the engine names it absolute and
// normalized, finds its index beside it, and writes to it after the current directory moved
// elsewhere; a path-like name is a path, within the connection's directory or as it stands.
#include "path_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ace.h"
#include "dbf_test_support.h"
#include "engine_test_util.h"

namespace {

struct SpellingCase {
  const char* name;
  std::string path;
  std::size_t root;       // RootLength
  std::string directory;  // DirectoryOf
  std::string fileName;   // FileNameOf
};
void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.name; }

class PathSpellingTest : public testing::TestWithParam<SpellingCase> {};

TEST_P(PathSpellingTest, RootDirectoryAndName) {
  EXPECT_EQ(ace::RootLength(GetParam().path), GetParam().root);
  EXPECT_EQ(ace::IsAbsolutePath(GetParam().path), GetParam().root > 0);
  EXPECT_EQ(ace::DirectoryOf(GetParam().path), GetParam().directory);
  EXPECT_EQ(ace::FileNameOf(GetParam().path), GetParam().fileName);
}

struct JoinCase {
  const char* name;
  std::string directory;
  std::string joined;  // the directory joined with "vellamor"
};
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class PathJoinTest : public testing::TestWithParam<JoinCase> {};

// One separator between directory and name, however the directory ends: a root's own separator
// is not doubled (on Windows "\\" would begin a server's name).
TEST_P(PathJoinTest, OneSeparatorBetween) {
  EXPECT_EQ(ace::JoinPath(GetParam().directory, "vellamor"), GetParam().joined);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Windows, PathSpellingTest,
    testing::Values(
        SpellingCase{"Drive", R"(C:\Daten\vellamor.dbf)", 3, R"(C:\Daten)", "vellamor.dbf"},
        SpellingCase{"DriveRoot", R"(C:\vellamor.dbf)", 3, R"(C:\)", "vellamor.dbf"},
        SpellingCase{"Share", R"(\\server\freigabe\daten\vellamor.dbf)", 18,
                     R"(\\server\freigabe\daten)", "vellamor.dbf"},
        SpellingCase{"ShareRoot", R"(\\server\freigabe\vellamor.dbf)", 18, R"(\\server\freigabe\)",
                     "vellamor.dbf"},
        SpellingCase{"LongDrive", R"(\\?\D:\p6\vellamor.dbf)", 7, R"(\\?\D:\p6)", "vellamor.dbf"},
        SpellingCase{"LongDriveRoot", R"(\\?\D:\vellamor.dbf)", 7, R"(\\?\D:\)", "vellamor.dbf"},
        SpellingCase{"LongShare", R"(\\?\UNC\server\freigabe\d\vellamor.dbf)", 24,
                     R"(\\?\UNC\server\freigabe\d)", "vellamor.dbf"},
        SpellingCase{"LongShareRoot", R"(\\?\UNC\server\freigabe\vellamor.dbf)", 24,
                     R"(\\?\UNC\server\freigabe\)", "vellamor.dbf"},
        SpellingCase{"CurrentDrivesRoot", R"(\Daten\vellamor.dbf)", 1, R"(\Daten)", "vellamor.dbf"},
        SpellingCase{"DriveRelative", R"(C:vellamor.dbf)", 0, ".", "C:vellamor.dbf"},
        SpellingCase{"Relative", R"(Daten\vellamor.dbf)", 0, "Daten", "vellamor.dbf"},
        SpellingCase{"FinalSeparator", R"(C:\Daten\)", 3, R"(C:\Daten)", ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Windows, PathJoinTest,
    testing::Values(JoinCase{"Drive", R"(C:\Daten)", R"(C:\Daten\vellamor)"},
                    JoinCase{"DriveFinalSeparator", R"(C:\Daten\)", R"(C:\Daten\vellamor)"},
                    JoinCase{"DriveRoot", R"(C:\)", R"(C:\vellamor)"},
                    JoinCase{"CurrentDrivesRoot", R"(\)", R"(\vellamor)"},
                    JoinCase{"ShareRoot", R"(\\server\freigabe\)", R"(\\server\freigabe\vellamor)"},
                    JoinCase{"Relative", R"(relativ\pfad)", R"(relativ\pfad\vellamor)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathSpellingTest, OnlyBackslashSeparatesInTheLongForm) {
  EXPECT_EQ(ace::NormalizeSeparators(R"(\\?\D:\p6/x)"), R"(\\?\D:\p6/x)");
  EXPECT_EQ(ace::NormalizeSeparators("D:/p6/x"), R"(D:\p6\x)");
}

// As a caller writes them, with either separator: a root begins the path, wherever it leads.
TEST(PathSpellingTest, AbsoluteWithEitherSeparator) {
  for (const char* absolute : {"C:/Daten", "//server/freigabe", "/Daten", R"(\\?\D:\p6)"}) {
    EXPECT_TRUE(ace::IsAbsolutePath(absolute)) << absolute;
  }
  for (const char* relative : {"C:Daten", "Daten/x", ""}) {
    EXPECT_FALSE(ace::IsAbsolutePath(relative)) << relative;
  }
}

TEST(PathSpellingTest, TheLongFormOfAnAbsolutePath) {
  EXPECT_EQ(ace::LongFormOf(R"(C:\Daten\x)"), R"(\\?\C:\Daten\x)");
  EXPECT_EQ(ace::LongFormOf(R"(\\server\freigabe\x)"), R"(\\?\UNC\server\freigabe\x)");
  EXPECT_EQ(ace::LongFormOf(R"(\\?\C:\x)"), R"(\\?\C:\x)");
}
#else
INSTANTIATE_TEST_SUITE_P(
    Linux, PathSpellingTest,
    testing::Values(SpellingCase{"Absolute", "/home/anna/vellamor.dbf", 1, "/home/anna",
                                 "vellamor.dbf"},
                    SpellingCase{"Root", "/vellamor.dbf", 1, "/", "vellamor.dbf"},
                    SpellingCase{"Relative", "daten/vellamor.dbf", 0, "daten", "vellamor.dbf"},
                    SpellingCase{"BareName", "vellamor.dbf", 0, ".", "vellamor.dbf"},
                    // A Windows path is a name on Linux.
                    SpellingCase{"WindowsPath", R"(C:\Daten\x)", 0, ".", R"(C:\Daten\x)"},
                    SpellingCase{"FinalSeparator", "/daten/", 1, "/daten", ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Linux, PathJoinTest,
                         testing::Values(JoinCase{"Absolute", "/daten", "/daten/vellamor"},
                                         JoinCase{"FinalSeparator", "/daten/", "/daten/vellamor"},
                                         JoinCase{"Root", "/", "/vellamor"},
                                         JoinCase{"Relative", "relativ/pfad",
                                                  "relativ/pfad/vellamor"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// --- A table opened through a spelling of its directory ----------------------------------------

dbf_test::TableDef OneRecord() {
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 10}};
  def.records = {{{"x"}}};
  return def;
}

struct DirectoryCase {
  const char* name;
  // How the directory `daten` below the temporary folder {base} is given ({base} replaced); the
  // current directory is {base} while the connection connects.
  std::string spelled;
};
void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }

class DirectorySpellingTest : public testing::TestWithParam<DirectoryCase> {
 protected:
  void TearDown() override { std::filesystem::current_path(previous_); }
  std::filesystem::path previous_ = std::filesystem::current_path();
};

TEST_P(DirectorySpellingTest, NamesTheTableAbsoluteAndWorksFromAnyCurrentDirectory) {
  dbf_test::TempDir base;
  dbf_test::TempDir elsewhere;
  const std::string directory = base.File("daten");
  std::filesystem::create_directory(dbf_test::FsPath(directory));
  const std::string file = directory + dbf_test::TempDir::kSeparator + "vellamor.dbf";
  dbf_test::WriteFileBytes(file, dbf_test::BuildDbf(OneRecord()));
  dbf_test::WriteNtxHeader(directory + dbf_test::TempDir::kSeparator + "DATEI.NTX", "DATEI");
  std::string spelled = GetParam().spelled;
  if (const auto at = spelled.find("{base}"); at != std::string::npos) {
    spelled.replace(at, 6, base.Path());
  }
  std::filesystem::current_path(dbf_test::FsPath(base.Path()));

  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ASSERT_ACE(AdsConnect(spelled.c_str(), &connection));
  // Nothing that follows may depend on the current directory of the connect.
  std::filesystem::current_path(dbf_test::FsPath(elsewhere.Path()));
  ASSERT_ACE(AdsOpenTable(connection, "vellamor", ADS_OEM, ADS_CHECKRIGHTS, 0, &table));
  char name[4096];
  UNSIGNED16 nameLength = sizeof name;
  ASSERT_ACE(AdsGetTableFilename(table, name, &nameLength));
  const std::string expected = spelled.starts_with(R"(\\?\)") ? spelled + R"(\vellamor.dbf)" : file;
  EXPECT_EQ(std::string(name, nameLength), expected);
  ADSHANDLE indexes = 0;
  ASSERT_ACE(AdsOpenIndexesBeside(table, &indexes));
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetIndexCount(indexes, &count));
  ASSERT_EQ(count, 1u);
  char text[64];
  UNSIGNED16 textLength = sizeof text;
  ASSERT_ACE(AdsGetIndexName(indexes, 1, text, &textLength));
  EXPECT_EQ(std::string(text, textLength), "DATEI.NTX");
  textLength = sizeof text;
  ASSERT_ACE(AdsGetIndexKey(indexes, 1, text, &textLength));
  EXPECT_EQ(std::string(text, textLength), "DATEI");
  ASSERT_ACE(AdsCloseIndexes(indexes));
  ASSERT_ACE(AdsLockRecord(table, 1));
  const UNSIGNED8 value[] = {'n', 'e', 'u'};
  ASSERT_ACE(AdsSetField(table, 1, value, sizeof value));
  ASSERT_ACE(AdsWriteRecord(table));
  ASSERT_ACE(AdsFlushFileBuffers(table));  // the file behind the path is still the open one
  ASSERT_ACE(AdsDisconnect(connection));
  EXPECT_EQ(dbf_test::Trimmed(dbf_test::ReadWithIndependentReader(file).records[0].fields[0]),
            "neu");
}

INSTANTIATE_TEST_SUITE_P(Spellings, DirectorySpellingTest,
                         testing::Values(DirectoryCase{"Absolute", "{base}/daten"},
                                         DirectoryCase{"Relative", "daten"},
                                         DirectoryCase{"RelativeWithDotNames", "./daten/./"},
#ifdef _WIN32
                                         DirectoryCase{"WithDotDot", R"({base}\daten\..\daten)"},
                                         DirectoryCase{"LongForm", R"(\\?\{base}\daten)"},
#endif
                                         DirectoryCase{"RepeatedSeparators", "{base}//daten"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that holds a separator is a path: a relative one within the connection's directory
// (not the current directory's), an absolute one as it stands; the connection closes both.
class TableNameTest : public testing::Test {
 protected:
  void TearDown() override { std::filesystem::current_path(previous_); }
  std::filesystem::path previous_ = std::filesystem::current_path();
};

TEST_F(TableNameTest, APathLikeNameIsAPath) {
  dbf_test::TempDir base;
  dbf_test::TempDir elsewhere;
  for (const char* folder : {"daten", "andere"}) {
    std::filesystem::create_directory(dbf_test::FsPath(base.File(folder)));
    dbf_test::WriteFileBytes(base.File(folder) + dbf_test::TempDir::kSeparator + "vellamor.dbf",
                             dbf_test::BuildDbf(OneRecord()));
  }
  const std::string other = base.File("andere") + dbf_test::TempDir::kSeparator + "vellamor.dbf";
  ADSHANDLE connection = 0;
  ASSERT_ACE(AdsConnect(base.File("daten").c_str(), &connection));
  std::filesystem::current_path(dbf_test::FsPath(elsewhere.Path()));
  for (const std::string& asked :
       {std::string("../andere/vellamor"), std::string(R"(..\andere\VELLAMOR.DBF)"),
        base.File("andere") + "/vellamor"}) {
    SCOPED_TRACE(asked);
    ADSHANDLE table = 0;
    ASSERT_ACE(AdsOpenTable(connection, asked.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &table));
    char name[4096];
    UNSIGNED16 nameLength = sizeof name;
    ASSERT_ACE(AdsGetTableFilename(table, name, &nameLength));
    // On Linux ".." stays in the name: behind a symbolic link it is not the parent.
    EXPECT_TRUE(std::filesystem::equivalent(dbf_test::FsPath(std::string(name, nameLength)),
                                            dbf_test::FsPath(other)))
        << name;
  }
  ASSERT_ACE(AdsDisconnect(connection));
}

}  // namespace
