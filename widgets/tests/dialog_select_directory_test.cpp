// TJvSelectDirectory and its classic dialog, driven with QTest input from inside the modal loop.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <optional>

#include "application.h"
#include "dbf_test_support.h"
#include "dialog_driver.h"
#include "dialog_test_printers.h"
#include "exceptions.h"
#include "jv_select_directory.h"
#include "select_directory_dialog.h"

namespace {

// Case tables print as their names in test listings and failures.
template <class Case>
requires requires(const Case& c) { std::string(c.name); }
// Runs TJvSelectDirectory from Execute to its result, with a script working the real widgets while
// the modal loop runs. The scripts move about, type names and answer message boxes; afterwards the
// tests look at Execute's return value or exception, at Directory(), and at what exists on disk.
// The process's current directory is shared state: the dialog starts from it and moves it, so the
// fixture sets it before each test and restores it later. An answer to a message box has to be
// arranged before the click that opens the box, and each script has to leave the dialog closed.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const QString kQuestion =
    "Das angegebene Verzeichnis ist nicht vorhanden. Soll es erstellt werden?";

// Every case starts in a fresh temporary directory made the current one, and puts the process's
// current directory back afterwards, since the dialog moves it on purpose. A case that acts as
// the other user (UnprivilegedScope) has its directory where that user can reach it.
class SelectDirectoryTest : public ::testing::Test {
 protected:
  // SetUp asks this before it picks a base folder; fixtures whose tests drop root's rights
  // override it.
  virtual bool ActsAsTheOtherUser() const { return false; }

  void SetUp() override {
    QString base = QDir::tempPath();
    if (ActsAsTheOtherUser()) {
      // A skip here ends SetUp and leaves out the test body, but TearDown still runs, with temp_
      // and root_ unset.
      if (!UnprivilegedScope::Possible()) GTEST_SKIP() << "cannot act as an unprivileged user";
      base = QString::fromStdString(dbf_test::TempBaseOtherUserReaches());
      if (base.isEmpty()) GTEST_SKIP() << "no temporary folder that user nobody can enter";
    }
    // Built here rather than as a plain member because its base folder is known just now. The X's
    // are replaced to make the name unique.
    temp_.emplace(base + "/select_directory_XXXXXX");
    ASSERT_TRUE(temp_->isValid());
    // The system's spelling, as the dialog reports the current directory.
    root_ = QDir(temp_->path()).canonicalPath();
    // mkpath makes "sub" on the way to "sub/deep". ".hidden" is there to be missing from the
    // listing.
    for (const char* name : {"sub/deep", "beta", "Alpha", ".hidden"}) {
      ASSERT_TRUE(QDir(root_).mkpath(name));
    }
    for (const char* name : {"file.txt", "sub/inner.txt"}) {
      QFile file(Path(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir::setCurrent(root_));
  }
  // Runs before the members are destroyed, so the process has left the temporary directory by the
  // time temp_ removes it.
  void TearDown() override { QDir::setCurrent(savedCurrent_); }

  // "." is the temporary directory, "/..." an absolute path, anything else is below the former.
  QString Path(const QString& name) const {
    if (name == ".") return root_;
    return name.startsWith('/') ? name : root_ + '/' + name;
  }

  // Read when the fixture is constructed, which is before SetUp changes the current directory.
  const QString savedCurrent_ = QDir::currentPath();
  std::optional<QTemporaryDir> temp_;
  QString root_;
  TJvSelectDirectory pfad_;
};

TEST_F(SelectDirectoryTest, OpensOnTheCurrentDirectoryWithTheClassicControls) {
  ExecuteWith(pfad_, [this](SelectDirectoryDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Verzeichnis auswählen");
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    // Sorted because the order of the child widgets does not matter here; "&" sorts before "V",
    // which puts "Verzeichnis&name:" last.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"&Dateien: (*.*)",
                                   "&Laufwerke:", "&Verzeichnisse:", "Verzeichnis&name:"}));
    EXPECT_EQ(dialog.focusWidget(), dialog.DirectoryList());
    EXPECT_EQ(dialog.NameEdit()->text(), root_);
    EXPECT_FALSE(dialog.NameEdit()->isReadOnly());

    // The root, the chain down to the open directory, its visible subdirectories in name order.
    QTreeWidgetItem* open = dialog.DirectoryList()->currentItem();
    ASSERT_NE(open, nullptr);
    // The item's user data holds the full path, while its text is the bare name.
    EXPECT_EQ(open->data(0, Qt::UserRole).toString(), root_);
    QStringList chain;
    // Walks from the open directory up to the top item, prepending, so the chain reads from the
    // root down.
    for (QTreeWidgetItem* item = open; item; item = item->parent()) {
      chain.prepend(item->data(0, Qt::UserRole).toString());
    }
    QStringList expectedChain;
    // The comma puts the prepend before the root check, so the root is added too: "/tmp/x" gives
    // "/tmp/x", "/tmp" and "/", and then the loop ends.
    for (QDir up(root_); expectedChain.prepend(up.absolutePath()), !up.isRoot();) up.cdUp();
    EXPECT_EQ(chain, expectedChain);
    QStringList subdirectories;
    for (int i = 0; i < open->childCount(); ++i) subdirectories << open->child(i)->text(0);
    EXPECT_EQ(subdirectories, (QStringList{"Alpha", "beta", "sub"}));

    EXPECT_FALSE(dialog.FileList()->isEnabled());
    ASSERT_EQ(dialog.FileList()->count(), 1);
    EXPECT_EQ(dialog.FileList()->item(0)->text(), "file.txt");
    // Presumes that the temporary folder lies on the root drive.
    EXPECT_EQ(dialog.DriveList()->currentText(), "/");
    EXPECT_EQ(dialog.OkButton()->text(), "OK");
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_EQ(dialog.CancelButton()->text(), "Abbrechen");
    // No help context is set here, hence no button; the test with context 42 covers the other
    // case.
    EXPECT_EQ(dialog.HelpButton(), nullptr);
    EXPECT_TRUE(dialog.isModal());
    const QPoint offCentre =
        dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center();
    // Leaves room for rounding: an offset of (1,1) adds up to 2 and passes, (2,1) does not.
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();

    // The lists follow the newly opened directory.
    ClickInList(dialog, Path("sub"), true);
    // Fetched again, since the earlier item stands for the directory that was open before the
    // double-click.
    open = dialog.DirectoryList()->currentItem();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->data(0, Qt::UserRole).toString(), Path("sub"));
    ASSERT_EQ(open->childCount(), 1);
    EXPECT_EQ(open->child(0)->text(0), "deep");
    ASSERT_EQ(dialog.FileList()->count(), 1);
    EXPECT_EQ(dialog.FileList()->item(0)->text(), "inner.txt");
    dialog.reject();
  });
}

// One way of moving about: "open X" double-clicks X in the directory list, "click X" only
// selects it, "drive X" chooses drive X.
struct MoveCase {
  const char* name;
  // Carried out in order, each as a verb, a blank and a target; an empty list means OK is clicked
  // straight away.
  std::vector<QString> steps;
  const char* result;  // as Path() spells it
};

class MoveTest : public SelectDirectoryTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, ConfirmingReturnsTheOpenDirectoryWhichIsTheCurrentOne) {
  const QString expected = Path(GetParam().result);
  const bool confirmed = ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    for (const QString& step : GetParam().steps) {
      const QString verb = step.section(' ', 0, 0);
      // Takes everything after the first blank, so a target with blanks stays whole. "open
      // sub/deep" becomes the verb "open" and the path of "sub/deep" below root_.
      const QString target = Path(step.section(' ', 1));
      if (verb == "drive") {
        ChooseDrive(dialog, target);
      } else {
        ClickInList(dialog, target, verb == "open");
      }
    }
    // The field follows the open directory, not the selected one: after "click sub" it still shows
    // root_.
    EXPECT_EQ(dialog.NameEdit()->text(), expected);
    // Reached by its mnemonic, the name field holds all of the path selected, ready to overwrite.
    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(dialog.focusWidget(), dialog.NameEdit());
    EXPECT_EQ(dialog.NameEdit()->selectedText(), expected);
    ClickOk(dialog);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(pfad_.Directory(), expected);
  EXPECT_EQ(QDir::currentPath(), expected);
}

// Later steps rely on earlier ones: "sub/deep" is opened after "sub" has been, and "open ." then
// goes back to an ancestor in the chain. "drive /" leads to the root itself, even from within
// "sub".
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(MoveCase{"AtOnce", {}, "."},
                      MoveCase{"SingleClickOnlySelects", {"click sub"}, "."},
                      MoveCase{"IntoASubdirectory", {"open sub"}, "sub"},
                      MoveCase{"TwoLevelsDown", {"open sub", "open sub/deep"}, "sub/deep"},
                      MoveCase{"BackUpTheChain", {"open sub", "open sub/deep", "open ."}, "."},
                      MoveCase{"ToTheRoot", {"open /"}, "/"},
                      MoveCase{"ToTheRootDrive", {"open sub", "drive /"}, "/"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
  const char* name;
  void (*cancel)(SelectDirectoryDialog&);
};

class CancelTest : public SelectDirectoryTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, ReturnsNothingButTheNextOpeningStartsWhereThisOneWas) {
  const bool confirmed = ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    ClickInList(dialog, Path("sub"), true);
    ClickInList(dialog, Path("sub/deep"), true);
    GetParam().cancel(dialog);
  });
  EXPECT_FALSE(confirmed);
  // Cancelling yields no result, although two directories were opened on the way.
  EXPECT_EQ(pfad_.Directory(), "");
  EXPECT_EQ(QDir::currentPath(), Path("sub/deep"));

  // The same object without an initial directory, so this opening starts from the current
  // directory that the cancelled one left behind.
  ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    EXPECT_EQ(dialog.NameEdit()->text(), Path("sub/deep"));
    dialog.reject();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelTest,
    ::testing::Values(CancelCase{"Abbrechen",
                                 [](SelectDirectoryDialog& d) {
                                   QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
                                 }},
                      CancelCase{"EscapeKey",
                                 [](SelectDirectoryDialog& d) {
                                   // Sent to the directory list, which has the focus on opening,
                                   // so the list must let Escape through to the dialog.
                                   QTest::keyClick(d.DirectoryList(), Qt::Key_Escape);
                                 }},
                      CancelCase{"CloseBox", [](SelectDirectoryDialog& d) { d.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectDirectoryTest, StartsInTheInitialDirectoryWhenOneIsSet) {
  pfad_.SetInitialDir(Path("sub"));
  EXPECT_FALSE(ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    EXPECT_EQ(dialog.NameEdit()->text(), Path("sub"));
    dialog.reject();
  }));
  // With an initial directory set, cancelling leaves that directory as the result, unlike the
  // empty one in CancelTest. The process has moved there as well.
  EXPECT_EQ(pfad_.Directory(), Path("sub"));
  EXPECT_EQ(QDir::currentPath(), Path("sub"));
}

// A typed name, confirmed with OK; `answer` answers the creation question if one comes.
struct TypedCase {
  const char* name;
  const char* openFirst;  // double-clicked before typing, or null
  const char* typed;      // "<tmp>" stands for the temporary directory
  bool asks;
  const char* created;  // as Path() spells it, or null when nothing is created
};

class TypedTest : public SelectDirectoryTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedTest, ReturnsTheTypedTextUnchangedCreatingAMissingDirectory) {
  const QString typed = QString(GetParam().typed).replace("<tmp>", root_);
  // Declared outside the script so that the record can be examined once Execute has returned.
  std::shared_ptr<const SeenBox> question;
  const bool confirmed = ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    // Must come before the typing, because opening a directory puts its path into the name field.
    if (GetParam().openFirst) ClickInList(dialog, Path(GetParam().openFirst), true);
    TypeName(dialog, typed);
    question = AnswerNextBox(dialog, "Ja");
    ClickOk(dialog);
  });
  EXPECT_TRUE(confirmed);
  // The text comes back as typed, not resolved: ".." stays ".." and a final slash is kept.
  EXPECT_EQ(pfad_.Directory(), typed);
  // Still null if the script never ran, for instance because another window was showing.
  ASSERT_TRUE(question);
  EXPECT_EQ(question->shown, GetParam().asks);
  if (GetParam().asks) {
    EXPECT_EQ(question->text, kQuestion);
  }
  if (GetParam().created) {
    EXPECT_TRUE(QFileInfo(Path(GetParam().created)).isDir());
  }
}

// Relative names count from the directory open in the dialog: with "sub" open, ".." is the
// existing temporary directory and raises no question, while "neu/x" is created as "sub/neu/x".
// For "neu/a/b" the missing parents are made too.
INSTANTIATE_TEST_SUITE_P(
    Names, TypedTest,
    ::testing::Values(
        TypedCase{"ExistingRelative", nullptr, "sub", false, nullptr},
        TypedCase{"ExistingWithFinalSlash", nullptr, "<tmp>/sub/", false, nullptr},
        TypedCase{"ExistingDotDot", "sub", "..", false, nullptr},
        TypedCase{"MissingAbsoluteWithParents", nullptr, "<tmp>/neu/a/b", true, "neu/a/b"},
        TypedCase{"MissingWithFinalSlash", nullptr, "<tmp>/neu/", true, "neu"},
        TypedCase{"MissingRelativeToTheOpenDirectory", "sub", "neu/x", true, "sub/neu/x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectDirectoryTest, NoToTheQuestionKeepsTheDialogOpenAndCreatesNothing) {
  const bool confirmed = ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    TypeName(dialog, "fehlt");
    const auto question = AnswerNextBox(dialog, "Nein");
    ClickOk(dialog);
    EXPECT_TRUE(question->shown);
    EXPECT_TRUE(dialog.isVisible());
    // The rejected name stays in the field, where it can be corrected.
    EXPECT_EQ(dialog.NameEdit()->text(), "fehlt");
    dialog.reject();
  });
  EXPECT_FALSE(confirmed);
  EXPECT_FALSE(QFileInfo::exists(Path("fehlt")));
}

// A name that Ja cannot create: Execute throws, so the caller's edit box keeps its text.
struct UncreatableCase {
  const char* name;
  const char* typed;    // "<tmp>" stands for the temporary directory
  const char* message;  // the whole message, or its start up to the reason in brackets
  bool unprivileged;    // typed by an unprivileged user, for whom "ro" is read-only
};

class UncreatableTest : public SelectDirectoryTest,
                        public ::testing::WithParamInterface<UncreatableCase> {
 protected:
  // Decided row by row, so rows that need no change of user also run where such a change is
  // impossible.
  bool ActsAsTheOtherUser() const override { return GetParam().unprivileged; }
};

TEST_P(UncreatableTest, ThrowsTheCreationFailureInsteadOfReturning) {
  const QString typed = QString(GetParam().typed).replace("<tmp>", root_);
  const std::string expected = QString(GetParam().message).replace("<tmp>", root_).toStdString();
  // Optional so that just the marked rows change user. It lasts until the body ends, spanning
  // Execute, and is gone before TearDown runs.
  std::optional<UnprivilegedScope> unprivileged;
  if (GetParam().unprivileged) {
    // The directory and its rights are set up before the change of user, since the other user gets
    // no right to write in root_.
    ASSERT_TRUE(QDir(root_).mkdir("ro"));
    ASSERT_TRUE(LetOtherUserIn(root_));
    ASSERT_TRUE(RestrictOtherUser(Path("ro"), kLookInside));
    unprivileged.emplace();
  }
  try {
    ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
      TypeName(dialog, typed);
      // The record is dropped: what counts here is the failure that follows, not whether the
      // question came.
      AnswerNextBox(dialog, "Ja");
      ClickOk(dialog);
    });
    FAIL() << "Execute returned for " << typed.toStdString();
  } catch (const Exception& error) {
    // An empty name gives a message without path or reason, so it must match entirely. Otherwise
    // the expected text is followed by the reason in brackets.
    if (typed.isEmpty()) {
      EXPECT_EQ(error.Message(), expected);
    } else {
      EXPECT_EQ(error.Message().rfind(expected + " (", 0), 0u) << error.Message();
    }
  }
  EXPECT_EQ(pfad_.Directory(), "");
}

// The message repeats the name as typed: "ro/a/b" stays relative, while the other paths are
// absolute because "<tmp>" was replaced in both texts.
INSTANTIATE_TEST_SUITE_P(
    Names, UncreatableTest,
    ::testing::Values(
        UncreatableCase{"EmptiedName", "", "Verzeichnis kann nicht erstellt werden", false},
        UncreatableCase{"ReadOnlyParent", "<tmp>/ro/neu",
                        "Verzeichnis kann nicht erstellt werden: <tmp>/ro/neu", true},
        UncreatableCase{"RelativeBelowReadOnlyParent", "ro/a/b",
                        "Verzeichnis kann nicht erstellt werden: ro/a/b", true},
        // Below a regular file: fails for every user, root included.
        UncreatableCase{"BelowAFile", "<tmp>/file.txt/sub",
                        "Verzeichnis kann nicht erstellt werden: <tmp>/file.txt/sub", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A listed directory that can no longer be opened, spoilt after the dialog listed it.
struct UnopenableCase {
  const char* name;
  // Called from inside the script, when the dialog has already listed the directory and still
  // offers it.
  void (*spoil)(const QString& directory);
};

class UnopenableTest : public SelectDirectoryTest,
                       public ::testing::WithParamInterface<UnopenableCase> {
 protected:
  bool ActsAsTheOtherUser() const override { return true; }
  void TearDown() override {
    // root_ is empty when SetUp skipped the test, and Path("weg") would then be "/weg", outside
    // the temporary directory.
    if (!root_.isEmpty()) {
      // Gives the owner full rights again so that the directory can be removed with temp_. In the
      // "Removed" row there is nothing left to change, and the result is ignored.
      QFile::setPermissions(Path("weg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    SelectDirectoryTest::TearDown();
  }
};

TEST_P(UnopenableTest, IsReportedAndNeitherEnteredNorClosesTheDialog) {
  // Made before Execute so that the dialog lists it on opening.
  ASSERT_TRUE(QDir(root_).mkdir("weg"));
  ASSERT_TRUE(LetOtherUserIn(root_));
  ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    GetParam().spoil(Path("weg"));
    // Starts after the spoiling, which needs rights the other user lacks, and ends with the
    // script.
    const UnprivilegedScope unprivileged;
    const auto error = AnswerNextBox(dialog, "OK");
    ClickInList(dialog, Path("weg"), true);
    EXPECT_TRUE(error->shown);
    EXPECT_EQ(error->caption, TApplication::Title());
    EXPECT_TRUE(error->text.startsWith("Verzeichnis kann nicht geöffnet werden: " + Path("weg")))
        << error->text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // Neither the field nor the process has moved: a failed opening must not leave the two
    // pointing at different directories.
    EXPECT_EQ(dialog.NameEdit()->text(), root_);
    EXPECT_EQ(QDir::currentPath(), root_);
    dialog.reject();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, UnopenableTest,
    ::testing::Values(
        UnopenableCase{"Removed", [](const QString& d) { ASSERT_TRUE(QDir().rmdir(d)); }},
        // Can still be entered but not listed: it must not become the current directory.
        UnopenableCase{
            "ReadRightWithdrawn",
            [](const QString& d) { ASSERT_TRUE(RestrictOtherUser(d, QFile::ExeOther)); }},
        UnopenableCase{"AllRightsWithdrawn",
                       [](const QString& d) { ASSERT_TRUE(RestrictOtherUser(d, {})); }}),
    [](const auto& info) { return std::string(info.param.name); });

// What the options make of a missing typed name ("neu"), always answering Ja when asked.
struct OptionsCase {
  const char* name;
  TSelectDirOpts options;
  bool asks;
  bool created;
};

class OptionsTest : public SelectDirectoryTest,
                    public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(OptionsTest, DecideWhetherAMissingDirectoryIsAskedForAndCreated) {
  // Replaces the default options, under which TypedTest sees a missing directory both asked about
  // and created.
  pfad_.SetOptions(GetParam().options);
  std::shared_ptr<const SeenBox> question;
  EXPECT_TRUE(ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    TypeName(dialog, "neu");
    question = AnswerNextBox(dialog, "Ja");
    ClickOk(dialog);
  }));
  // The name is returned in each row, even where nothing was created; making the directory is then
  // up to the caller.
  EXPECT_EQ(pfad_.Directory(), "neu");
  EXPECT_EQ(question->shown, GetParam().asks);
  EXPECT_EQ(QFileInfo(Path("neu")).isDir(), GetParam().created);
}

// In these rows the question depends on sdPrompt and the creation on sdPerformCreate,
// independently of each other. With sdPrompt alone, Ja accepts the name but no directory appears.
INSTANTIATE_TEST_SUITE_P(
    Sets, OptionsTest,
    ::testing::Values(OptionsCase{"CreateWithoutAsking",
                                  {TSelectDirOpt::sdAllowCreate, TSelectDirOpt::sdPerformCreate},
                                  false,
                                  true},
                      OptionsCase{"AskButLeaveCreatingToTheCaller",
                                  {TSelectDirOpt::sdAllowCreate, TSelectDirOpt::sdPrompt},
                                  true,
                                  false},
                      OptionsCase{
                          "TakeTheNameAsItIs", {TSelectDirOpt::sdAllowCreate}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectDirectoryTest, WithoutAllowCreateTheNameCannotBeTyped) {
  // The other two options stay set, so the locked field can be put down to the missing
  // sdAllowCreate.
  pfad_.SetOptions({TSelectDirOpt::sdPerformCreate, TSelectDirOpt::sdPrompt});
  EXPECT_TRUE(ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    TypeName(dialog, "neu");
    EXPECT_EQ(dialog.NameEdit()->text(), root_);
    ClickOk(dialog);
  }));
  EXPECT_EQ(pfad_.Directory(), root_);
}

TEST_F(SelectDirectoryTest, AHelpContextAddsAHelpButtonThatAsksForIt) {
  pfad_.SetHelpContext(42);
  // Attached before the dialog runs, so that it records the signal sent during the click.
  QSignalSpy requests(&pfad_, &TJvSelectDirectory::HelpRequested);
  ExecuteWith(pfad_, [&](SelectDirectoryDialog& dialog) {
    ASSERT_NE(dialog.HelpButton(), nullptr);
    EXPECT_EQ(dialog.HelpButton()->text(), "&Hilfe");
    QTest::mouseClick(dialog.HelpButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  });
  // Fatal on a mismatch, because the next line reads the first recorded request.
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.at(0).at(0).toInt(), 42);
}

TEST_F(SelectDirectoryTest, WithoutTheClassicDialogQtsBrowserIsShownWithTheTitle) {
  pfad_.SetClassicDialog(false);
  pfad_.SetTitle("Tabelle suchen");
  QString caption;
  EXPECT_TRUE(ExecuteWith<QFileDialog>(pfad_, [&caption](QFileDialog& browser) {
    caption = browser.windowTitle();
    // Accepting through the base class still runs QFileDialog's override, as the function is
    // virtual.
    static_cast<QDialog&>(browser).accept();  // QFileDialog's own is protected
  }));
  EXPECT_EQ(caption, "Tabelle suchen");
  // Accepted without choosing anything, the browser returns the directory it started in.
  EXPECT_EQ(pfad_.Directory(), root_);
}

}  // namespace
