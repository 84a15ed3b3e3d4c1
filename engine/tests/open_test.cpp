// Connecting and opening: which paths name the table (separators, the extension, letter case,
// directories named in any characters) and how refusals read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "ace_testing.h"
#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "helper_process.h"

namespace {

// The single field is ten bytes wide, so "x" reads back with nine blanks behind it; tests compare
// the padded text or trim first.
dbf_test::TableDef OneRecord() {
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 10}};
  def.records = {{{"x"}}};
  return def;
}

// expected decides how text is used: with AE_SUCCESS it is ignored, with another code it must
// occur somewhere in the last error text. "{dir}" is filled in there as well.
struct ConnectCase {
  const char* name;
  std::string path;  // "{dir}" stands for a temporary directory
  UNSIGNED32 expected;
  const char* text;
};

class ConnectTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectTest, AcceptsOnlyAnExistingDirectory) {
  const ConnectCase& c = GetParam();
  dbf_test::TempDir dir;
  // The table file is there for the case that connects to a file instead of a directory; without
  // it that path would merely be missing.
  dbf_test::WriteDbf(dir, "vellamor.dbf", OneRecord());
  std::string path = c.path;
  if (const auto at = path.find("{dir}"); at != std::string::npos) path.replace(at, 5, dir.Path());
  ADSHANDLE connection = 0;
  EXPECT_EQ(c.expected, AdsConnect(path.c_str(), &connection));
  if (c.expected == AE_SUCCESS) {
    EXPECT_NE(0u, connection);
    EXPECT_ACE(AdsDisconnect(connection));
  } else {
    std::string text = c.text;
    if (const auto at = text.find("{dir}"); at != std::string::npos)
      text.replace(at, 5, dir.Path());
    // A search, not a comparison, because the cases give fragments and LastErrorText puts the code
    // in front, as in "5020 Fehler 5020: ...".
    EXPECT_NE(std::string::npos, LastErrorText().find(text)) << LastErrorText();
  }
}

// No daten.ADD is created, yet the dictionary cases expect AE_DICTIONARY_UNSUPPORTED and not
// AE_INVALID_PATH: the extension, in upper or lower case, has to decide before a missing directory
// does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectTest,
    ::testing::Values(ConnectCase{"Directory", "{dir}", AE_SUCCESS, ""},
                      ConnectCase{"DirectoryWithFinalSeparator", "{dir}\\", AE_SUCCESS, ""},
                      ConnectCase{
                          "MissingDirectory", "{dir}/nichtda", AE_INVALID_PATH,
                          "Fehler 5020: Der Verbindungspfad \"{dir}/nichtda\" ist kein vorhandenes "
                          "Verzeichnis"},
                      ConnectCase{"AFileIsNoDirectory", "{dir}/vellamor.dbf", AE_INVALID_PATH,
                                  "{dir}/vellamor.dbf"},
                      ConnectCase{"EmptyPath", "", AE_INVALID_PATH, "Verbindungspfad"},
                      ConnectCase{"DataDictionary", "{dir}/daten.ADD", AE_DICTIONARY_UNSUPPORTED,
                                  "Datenwörterbücher werden nicht unterstützt"},
                      ConnectCase{"DataDictionaryLowerCase", "{dir}/daten.add",
                                  AE_DICTIONARY_UNSUPPORTED, "(.ADD)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
  const char* name;
  const char* fileOnDisk;  // relative to the directory
  std::string tablePath;   // "{dir}" stands for the directory
  UNSIGNED32 expected;
};

class TablePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(TablePathTest, FindsTheTableFile) {
  const PathCase& c = GetParam();
  dbf_test::TempDir dir;
  const std::string file = dir.File(c.fileOnDisk);
  std::error_code exists;  // the case's directory may be the temporary one itself
  // Makes one level, so fileOnDisk can name at most one folder. "Müller/vellamor.dbf" needs Müller
  // created; for a bare file name the parent is the temporary directory, which is there already.
  std::filesystem::create_directory(dbf_test::FsPath(file).parent_path(), exists);
  dbf_test::WriteFileBytes(file, dbf_test::BuildDbf(OneRecord()));
  std::string path = c.tablePath;
  // There is no test for a missing placeholder as in ConnectTest: tablePath must contain "{dir}",
  // since replace at npos throws std::out_of_range.
  path.replace(path.find("{dir}"), 5, dir.Path());
  OpenTable table(path);
  EXPECT_EQ(c.expected, table.code()) << LastErrorText();
  if (c.expected == AE_FILE_NOT_FOUND) {
    EXPECT_NE(std::string::npos, LastErrorText().find("Fehler 7041: Die Tabellendatei "))
        << LastErrorText();
  }
}

// On disk "vellamor.dbf/x.dbf" turns vellamor.dbf into a directory, so that name exists but is no
// file, and the answer is AE_CANNOT_OPEN, not AE_FILE_NOT_FOUND. A missing extension is filled in
// as .dbf, while a given one such as .dat is looked up as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, TablePathTest,
    ::testing::Values(
        PathCase{"Backslash", "vellamor.dbf", "{dir}\\vellamor", AE_SUCCESS},
        PathCase{"Slash", "vellamor.dbf", "{dir}/vellamor", AE_SUCCESS},
        PathCase{"WithExtension", "vellamor.dbf", "{dir}\\vellamor.dbf", AE_SUCCESS},
        PathCase{"CopiedFromWindows", "VELLAMOR.DBF", "{dir}\\vellamor", AE_SUCCESS},
        PathCase{"MixedCase", "Vellamor.Dbf", "{dir}\\vellamor", AE_SUCCESS},
        PathCase{"Utf8DirectoryName", "M\xC3\xBCller/vellamor.dbf",
                 "{dir}\\M\xC3\xBCller\\vellamor", AE_SUCCESS},
        PathCase{"OtherExtensionIsKept", "vellamor.dbf", "{dir}\\vellamor.dat", AE_FILE_NOT_FOUND},
        PathCase{"OtherName", "vellamor.dbf", "{dir}\\vella", AE_FILE_NOT_FOUND},
        PathCase{"MissingDirectory", "vellamor.dbf", "{dir}\\weg\\vellamor", AE_FILE_NOT_FOUND},
        PathCase{"DirectoryOfThatName", "vellamor.dbf/x.dbf", "{dir}\\vellamor", AE_CANNOT_OPEN}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// The ANSI bytes of the same name are another name on a UTF-8 system (on Windows a name that is
// no UTF-8 cannot become UTF-16 at all).
INSTANTIATE_TEST_SUITE_P(Utf8System, TablePathTest,
                         ::testing::Values(PathCase{
                             "AnsiBytesNameAnotherDirectory", "M\xC3\xBCller/vellamor.dbf",
                             "{dir}\\M\xFCller\\vellamor", AE_FILE_NOT_FOUND}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

#ifndef _WIN32  // names as Linux spells them, bytes and "/"; Windows turns them into UTF-16
// A directory named in characters beyond every code page, and one whose name is not UTF-8 at all:
// the paths reach the file system whole, and the names the engine gives back and its errors
// carry them byte for byte.
struct DirectoryNameCase {
  const char* name;
  // Also used, with ".ntx" added, as the index file's name, so the same characters are tried in a
  // file name as in a folder name.
  std::string directory;  // below a temporary directory
};

class DirectoryNameTest : public ::testing::TestWithParam<DirectoryNameCase> {};

TEST_P(DirectoryNameTest, ConnectsOpensWritesAndNamesThePathWhole) {
  dbf_test::TempDir base;
  const std::string dir = base.File(GetParam().directory);
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755)) << dir;
  const std::string file = dir + "/vellamor.dbf";
  dbf_test::WriteFileBytes(file, dbf_test::BuildDbf(OneRecord()));
  const std::string index = GetParam().directory + ".ntx";
  dbf_test::WriteNtxHeader(dir + "/" + index, "DATEI");

  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ASSERT_ACE(AdsConnect(dir.c_str(), &connection));
  ASSERT_ACE(
      AdsOpenTable(connection, (dir + "\\vellamor").c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &table));
  char name[4096];
  UNSIGNED16 nameLength = sizeof name;
  ASSERT_ACE(AdsGetTableFilename(table, name, &nameLength));
  // Asked for with a backslash and no extension, the table is named with "/" and .dbf, and the
  // directory's bytes must come back unchanged.
  EXPECT_EQ(file, std::string(name, nameLength));
  ADSHANDLE indexes = 0;
  ASSERT_ACE(AdsOpenIndexesBeside(table, &indexes));
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetIndexCount(indexes, &count));
  EXPECT_EQ(1u, count);
  // The length goes in as the buffer's size and comes out as the text's, so it is set back before
  // the next call; left alone, it would offer no more room than the previous text took.
  nameLength = sizeof name;
  ASSERT_ACE(AdsGetIndexName(indexes, 1, name, &nameLength));
  EXPECT_EQ(index, std::string(name, nameLength));
  nameLength = sizeof name;
  ASSERT_ACE(AdsGetIndexKey(indexes, 1, name, &nameLength));
  EXPECT_EQ("DATEI", std::string(name, nameLength));
  ASSERT_ACE(AdsCloseIndexes(indexes));

  ASSERT_ACE(AdsLockRecord(table, 1));
  const UNSIGNED8 value[] = {'n', 'e', 'u'};
  ASSERT_ACE(AdsSetField(table, 1, value, sizeof value));
  ASSERT_ACE(AdsWriteRecord(table));
  ASSERT_ACE(AdsCloseTable(table));
  // Read after the table is closed and by a reader other than the engine, so the check rests on
  // what is in the file. Trimmed takes off the blanks that fill the ten-byte field.
  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(file);
  ASSERT_EQ(1u, read.records.size());
  EXPECT_EQ("neu", dbf_test::Trimmed(read.records[0].fields[0]));

  // The failing calls check that the directory's bytes also reach the messages whole; the full
  // text is compared, so a single changed byte would show.
  EXPECT_EQ(AE_FILE_NOT_FOUND, AdsOpenTable(connection, (dir + "/fehlt").c_str(), ADS_OEM,
                                            ADS_CHECKRIGHTS, 0, &table));
  EXPECT_EQ("7041 Fehler 7041: Die Tabellendatei " + dir + "/fehlt.dbf wurde nicht gefunden",
            LastErrorText());
  ASSERT_ACE(AdsDisconnect(connection));
  EXPECT_EQ(AE_INVALID_PATH, AdsConnect((dir + "/nichtda").c_str(), &connection));
  EXPECT_EQ("5020 Fehler 5020: Der Verbindungspfad \"" + dir +
                "/nichtda\" ist kein vorhandenes Verzeichnis",
            LastErrorText());
}

// 0xFF and 0xFE occur in no valid UTF-8 text, so the last name cannot go through a strict UTF-8
// conversion and come out the same.
INSTANTIATE_TEST_SUITE_P(Cases, DirectoryNameTest,
                         ::testing::Values(DirectoryNameCase{"Polish", "Łódź"},
                                           DirectoryNameCase{"Greek", "Αρχείο"},
                                           DirectoryNameCase{"Japanese", "日本語"},
                                           DirectoryNameCase{"Emoji", "Ablage 📁"},
                                           DirectoryNameCase{"NotUtf8", "Ablage \xFF\xFE"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(OpenTest, NotFoundNamesThePathLookedFor) {
  dbf_test::TempDir dir;
  OpenTable table(dir.Path() + "\\vellamor");
  EXPECT_EQ(AE_FILE_NOT_FOUND, table.code());
  EXPECT_EQ(
      "7041 Fehler 7041: Die Tabellendatei " + dir.File("vellamor.dbf") + " wurde nicht gefunden",
      LastErrorText());
}

TEST(OpenTest, AFileWithoutRightsIsRefusedSaying) {
  dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", OneRecord());
  // Root may open anything, so the system's refusal is injected.
  ASSERT_ACE(AceTestingFailAfter(ACE_TESTING_OPEN, 0, EACCES));
  OpenTable table(path);
  // One fault fired, so the refusal checked below comes from the injected EACCES, whose number is
  // the 13 in the message, and not from the real file.
  EXPECT_EQ(1u, AceTestingFaultsFired(ACE_TESTING_OPEN));
  AceTestingClearFaults();
  EXPECT_EQ(AE_CANNOT_OPEN, table.code());
  EXPECT_EQ("7008 Fehler 7008: Keine Lese- und Schreibrechte für die Tabellendatei " + path +
                ": Keine Berechtigung (errno 13)",
            LastErrorText());
}

#ifndef _WIN32  // Linux's rights of another user (nobody); Windows has its own rights model
TEST(OpenTest, RightsAreCheckedForTheUserThatOpens) {
  const std::string base = dbf_test::TempBaseOtherUserReaches();
  if (base.empty()) GTEST_SKIP() << "no temporary folder that user nobody can enter";
  dbf_test::TempDir dir(base);
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", OneRecord());
  // Readable, not writable, for the helper (which runs as nobody when we are root).
  ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
  // Read for all, write for none; the folder's 0755 lets another user reach the file, so the
  // missing write right is what stands in the way.
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  const std::string before = dbf_test::ReadFileBytes(path);
  // With ADS_CHECKRIGHTS the answer is 7008, the code for missing rights in the test above. With
  // ADS_IGNORERIGHTS it starts with 0 and ends with an error code, and the file's bytes must be
  // the same after both runs.
  EXPECT_EQ("7008 7008", RunHelper({"open-as-user", path, std::to_string(ADS_CHECKRIGHTS)}));
  EXPECT_EQ("0 5044", RunHelper({"open-as-user", path, std::to_string(ADS_IGNORERIGHTS)}));
  EXPECT_EQ(before, dbf_test::ReadFileBytes(path));
}
#endif

TEST(OpenTest, ReadOnlyOpenRefusesWrites) {
  dbf_test::TempDir dir;
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", OneRecord());
  OpenTable table(path, ADS_READONLY);
  ASSERT_ACE(table.code());
  EXPECT_EQ("x         ", table.Field(1));
  // Reading works, but lock, append and write are refused one by one. The write comes after the
  // lock was refused, and AE_READ_ONLY is still the code expected.
  EXPECT_EQ(AE_READ_ONLY, AdsLockRecord(table.handle(), 1));
  EXPECT_EQ(AE_READ_ONLY, AdsAppendRecord(table.handle()));
  EXPECT_EQ(AE_READ_ONLY, AdsWriteRecord(table.handle()));
}

}  // namespace
