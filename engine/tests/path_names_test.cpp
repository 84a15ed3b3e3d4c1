// How paths are spelled: the roots and directories of path_names.h as text, and a table opened
// through each spelling of its directory (relative, with "." names, on Windows in the long
// form and with ".."): the engine names it absolute and normalized, finds its index beside it,
// and writes to it after the current directory moved elsewhere.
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
};
void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.name; }

class PathSpellingTest : public testing::TestWithParam<SpellingCase> {};

TEST_P(PathSpellingTest, RootAndDirectory) {
  EXPECT_EQ(ace::RootLength(GetParam().path), GetParam().root);
  EXPECT_EQ(ace::DirectoryOf(GetParam().path), GetParam().directory);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Windows, PathSpellingTest,
    testing::Values(SpellingCase{"Drive", R"(C:\Daten\vellamor.dbf)", 3, R"(C:\Daten)"},
                    SpellingCase{"DriveRoot", R"(C:\vellamor.dbf)", 3, R"(C:\)"},
                    SpellingCase{"Share", R"(\\server\freigabe\daten\vellamor.dbf)", 18,
                                 R"(\\server\freigabe\daten)"},
                    SpellingCase{"ShareRoot", R"(\\server\freigabe\vellamor.dbf)", 18,
                                 R"(\\server\freigabe\)"},
                    SpellingCase{"LongDrive", R"(\\?\D:\p6\vellamor.dbf)", 7, R"(\\?\D:\p6)"},
                    SpellingCase{"LongDriveRoot", R"(\\?\D:\vellamor.dbf)", 7, R"(\\?\D:\)"},
                    SpellingCase{"LongShare", R"(\\?\UNC\server\freigabe\d\vellamor.dbf)", 24,
                                 R"(\\?\UNC\server\freigabe\d)"},
                    SpellingCase{"LongShareRoot", R"(\\?\UNC\server\freigabe\vellamor.dbf)", 24,
                                 R"(\\?\UNC\server\freigabe\)"},
                    SpellingCase{"CurrentDrivesRoot", R"(\Daten\vellamor.dbf)", 1, R"(\Daten)"},
                    SpellingCase{"DriveRelative", R"(C:vellamor.dbf)", 0, "."},
                    SpellingCase{"Relative", R"(Daten\vellamor.dbf)", 0, "Daten"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathSpellingTest, OnlyBackslashSeparatesInTheLongForm) {
  EXPECT_EQ(ace::NormalizeSeparators(R"(\\?\D:\p6/x)"), R"(\\?\D:\p6/x)");
  EXPECT_EQ(ace::NormalizeSeparators("D:/p6/x"), R"(D:\p6\x)");
}
#else
INSTANTIATE_TEST_SUITE_P(Linux, PathSpellingTest,
                         testing::Values(SpellingCase{"Absolute", "/home/anna/vellamor.dbf", 1,
                                                      "/home/anna"},
                                         SpellingCase{"Root", "/vellamor.dbf", 1, "/"},
                                         SpellingCase{"Relative", "daten/vellamor.dbf", 0, "daten"},
                                         SpellingCase{"BareName", "vellamor.dbf", 0, "."}),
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
  // current directory is {base} while the table opens.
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
  ASSERT_ACE(AdsOpenTable(connection, (spelled + "\\vellamor").c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0,
                          &table));
  // Nothing that follows may depend on the current directory of the open.
  std::filesystem::current_path(dbf_test::FsPath(elsewhere.Path()));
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

}  // namespace
