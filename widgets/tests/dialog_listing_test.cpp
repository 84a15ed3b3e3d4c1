// The file-system side of the directory dialog: chains, listings, entering, drives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dialog_test_printers.h"
#include "exceptions.h"
#include "select_directory_dialog_listing.h"

namespace {

// Tests the file-system functions beneath the directory dialog without opening a window. The
// suites for DirectoryChain, DrivesAmong and DriveOf pass in plain strings, so their results do
// not depend on the machine's own mounts; the Windows-side test of Drives asks the system instead.
// ReadDirectoryContents and EnterDirectory run against real entries in a temporary directory that
// the DirectoryContentsTest fixture creates for each test. The chain and drive-holder tables exist
// in a Windows and a non-Windows form. Each row's name becomes part of its test's name.
struct ChainCase {
  const char* name;
  const char* directory;
  // Expected result, outermost first, with both the root and the directory itself in it.
  QStringList chain;
};

class DirectoryChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DirectoryChainTest, RunsFromTheRootDownToTheDirectory) {
  EXPECT_EQ(DirectoryChain(GetParam().directory), GetParam().chain);
}

#ifdef _WIN32
// From the drive or the share down, as Windows users know the tree.
INSTANTIATE_TEST_SUITE_P(
    Paths, DirectoryChainTest,
    ::testing::Values(ChainCase{"DriveRoot", "C:/", {"C:/"}},
                      ChainCase{"OneLevel", "C:/Daten", {"C:/", "C:/Daten"}},
                      ChainCase{"ThreeLevelsWithUmlauts",
                                "D:/Daten/Größe/Ärger Łódź",
                                {"D:/", "D:/Daten", "D:/Daten/Größe", "D:/Daten/Größe/Ärger Łódź"}},
                      ChainCase{"Share",
                                "//server/freigabe/daten",
                                {"//server/freigabe", "//server/freigabe/daten"}}),
    [](const auto& info) { return std::string(info.param.name); });
#else
// The root must appear once, not as an empty first step. A blank does not split a name: "/a/b c/d"
// has three levels below the root and so gives four entries. GoogleTest takes just letters, digits
// and underscores in these names, and no name twice within a suite.
INSTANTIATE_TEST_SUITE_P(Paths, DirectoryChainTest,
                         ::testing::Values(ChainCase{"Root", "/", {"/"}},
                                           ChainCase{"OneLevel", "/tmp", {"/", "/tmp"}},
                                           ChainCase{"ThreeLevelsWithABlank",
                                                     "/a/b c/d",
                                                     {"/", "/a", "/a/b c", "/a/b c/d"}}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

struct DriveCase {
  const char* name;
  QStringList mountPoints;
  // Compared as an exact list, so order and repeats count as well as membership.
  QStringList drives;
};

class DrivesAmongTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DrivesAmongTest, KeepsTheRootAndTheVolumesAUserPicks) {
  EXPECT_EQ(DrivesAmong(GetParam().mountPoints), GetParam().drives);
}

// The root comes first even when the input lacks it; the rest is sorted, whatever the input order.
// Matching goes by whole path components: "/mediaplayer" merely begins like "/media" and is
// dropped, as is "/run/mediad". "/media/cd" given twice is kept once.
INSTANTIATE_TEST_SUITE_P(
    Mounts, DrivesAmongTest,
    ::testing::Values(DriveCase{"SystemMountsOnly", {"/", "/proc", "/sys", "/run", "/home"}, {"/"}},
                      DriveCase{"NoMountsAtAll", {}, {"/"}},
                      DriveCase{
                          "VolumeFoldersAndBelow",
                          {"/run/media/anna/STICK", "/mnt", "/media/usb", "/", "/mnt/backup"},
                          {"/", "/media/usb", "/mnt", "/mnt/backup", "/run/media/anna/STICK"}},
                      DriveCase{"LookalikesAndRepeats",
                                {"/mediaplayer", "/mntx", "/run/mediad", "/media/cd", "/media/cd"},
                                {"/", "/media/cd"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HolderCase {
  const char* name;
  const char* directory;
  // An empty text means that no drive in the list holds the directory.
  const char* drive;
};

class DriveOfTest : public ::testing::TestWithParam<HolderCase> {};

#ifdef _WIN32
// The result is spelt as in the drive list, not as in the directory: "z:/tmp" gives "Z:/".
TEST_P(DriveOfTest, IsTheDriveThatHoldsTheDirectory) {
  const QStringList drives{"C:/", "D:/", "Z:/"};
  EXPECT_EQ(DriveOf(GetParam().directory, drives), GetParam().drive);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, DriveOfTest,
    ::testing::Values(HolderCase{"Root", "C:/", "C:/"}, HolderCase{"Below", "D:/Daten/a", "D:/"},
                      HolderCase{"OtherLetterCase", "z:/tmp", "Z:/"},
                      HolderCase{"AShareHasNone", "//server/freigabe/daten", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every drive the system has, by its root, shown with its letter; the current directory's
// drive among them.
TEST(DrivesTest, AreTheSystemsDrivesShownByTheirLetters) {
  const QList<Drive> drives = Drives();
  // Fatal on a mismatch, so the loop below runs over a complete list.
  ASSERT_EQ(drives.size(), QDir::drives().size());
  QStringList paths;
  for (const Drive& drive : drives) {
    EXPECT_TRUE(drive.path.endsWith(":/")) << drive.path.toStdString();
    // For "C:/" the text must start with "C:"; whatever follows the letter is left open.
    EXPECT_TRUE(drive.text.startsWith(drive.path.left(2))) << drive.text.toStdString();
    paths << drive.path;
  }
  // DriveOf returns an empty text when nothing matches, so this shows that the current directory's
  // drive was listed.
  EXPECT_FALSE(DriveOf(QDir::currentPath(), paths).isEmpty());
}
#else
// The three drives are nested, so several can hold one directory: "/media/usb/inner/z" lies below
// all of them, and the longest, "/media/usb/inner", must win.
TEST_P(DriveOfTest, IsTheLongestDriveThatHoldsTheDirectory) {
  const QStringList drives{"/", "/media/usb", "/media/usb/inner"};
  EXPECT_EQ(DriveOf(GetParam().directory, drives), GetParam().drive);
}

// "/media/usbstick" starts with the text "/media/usb", but no slash follows there, so it belongs
// to "/" instead.
INSTANTIATE_TEST_SUITE_P(
    Directories, DriveOfTest,
    ::testing::Values(HolderCase{"Root", "/", "/"}, HolderCase{"OnTheRootDrive", "/home/x", "/"},
                      HolderCase{"TheDriveItself", "/media/usb", "/media/usb"},
                      HolderCase{"BelowTheDrive", "/media/usb/a/b", "/media/usb"},
                      HolderCase{"LookalikeName", "/media/usbstick", "/"},
                      HolderCase{"InnerDrive", "/media/usb/inner/z", "/media/usb/inner"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

class DirectoryContentsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a directory.
  void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
  QString Path(const QString& name) const { return temp_.filePath(name); }
  // Creates an empty file. The assertion leaves just this helper, not the calling test, which goes
  // on after recording the failure.
  void MakeFile(const QString& name) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  }

  QTemporaryDir temp_;
};

#ifndef _WIN32  // symbolic links as Linux makes them (QFile::link makes shortcuts on Windows)
TEST_F(DirectoryContentsTest, ListsVisibleEntriesInNameOrderLinksAsTheirTargets) {
  for (const char* name : {"beta", "Alpha", "alpha", "Gamma", ".hidden"}) {
    ASSERT_TRUE(QDir(temp_.path()).mkdir(name));
  }
  for (const char* name : {"z.txt", "B.DBF", "a.dbf", ".profile"}) MakeFile(name);
  ASSERT_TRUE(QFile::link(Path("beta"), Path("link-to-dir")));
  // "nowhere" is never created, so this link has no target; it is expected among the files below.
  ASSERT_TRUE(QFile::link(Path("nowhere"), Path("dangling")));

  const DirectoryContents contents = ReadDirectoryContents(temp_.path());
  // Letter case is ignored in the order: by character codes "Gamma" would come before "alpha". The
  // link to "beta" counts as a directory, and ".hidden" is left out.
  EXPECT_EQ(contents.subdirectories,
            (QStringList{"Alpha", "alpha", "beta", "Gamma", "link-to-dir"}));
  EXPECT_EQ(contents.files, (QStringList{"a.dbf", "B.DBF", "dangling", "z.txt"}));
}
#endif

struct UnopenableCase {
  const char* name;
  const char* relativePath;
  // A plain function pointer, which both EnterDirectory and a lambda without captures can fill.
  void (*operation)(const QString&);
};

class UnopenableDirectoryTest : public DirectoryContentsTest,
                                public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableDirectoryTest, FailsNamingTheDirectoryAndTheReason) {
  // Two rows need this file: one reads below it as if it were a directory, the other tries to
  // enter it.
  MakeFile("file.txt");
  const QString directory = Path(GetParam().relativePath);
  // The current directory belongs to the whole process, so a failed operation must leave it where
  // it was.
  const QString before = QDir::currentPath();
  try {
    GetParam().operation(directory);
    FAIL() << "no failure for " << directory.toStdString();
  } catch (const Exception& error) {
    const std::string prefix = "Verzeichnis kann nicht geöffnet werden: " +
                               QDir::toNativeSeparators(directory).toStdString();
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // "starts with" test.
    EXPECT_EQ(error.Message().rfind(prefix + " (", 0), 0u) << error.Message();
    // The blank and the two brackets make three characters; anything beyond them is the reason.
    EXPECT_GT(error.Message().size(), prefix.size() + 3) << "no reason given";
  }
  EXPECT_EQ(QDir::currentPath(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, UnopenableDirectoryTest,
    ::testing::Values(UnopenableCase{"ReadMissing", "missing",
                                     [](const QString& d) { ReadDirectoryContents(d); }},
                      UnopenableCase{"ReadBelowAFile", "file.txt/sub",
                                     [](const QString& d) { ReadDirectoryContents(d); }},
                      UnopenableCase{"EnterMissing", "missing", &EnterDirectory},
                      UnopenableCase{"EnterAFile", "file.txt", &EnterDirectory}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
