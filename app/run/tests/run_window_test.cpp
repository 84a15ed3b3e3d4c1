// The rewrite run through the real window: "Prüfung" and "Starten" clicked, texts typed and the
// grid used with QTest, the boxes answered; the independent reader checks the file after each case.
// Its parts: the window and the user's steps (RunWindow); one click of "Starten" after the user
// prepared the window, as a table of cases; a path stored NUL-terminated; a stop and the click
// that resumes; what the window shows around the run; the indexes beside the table (the grid's
// saves keep them, and the run and the save ask before they would leave one behind).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ace_testing.h"
#include "ads_table.h"
#include "adv_glow_button.h"
#include "application.h"
#include "data_source.h"
#include "db_grid.h"
#include "db_grid_model.h"
#include "edit.h"
#include "field.h"
#include "modal_answerer.h"
#include "run_fixture.h"
#include "window_parts.h"

namespace {

using testing::Eq;
using testing::StartsWith;
using Boxes = std::vector<testing::Matcher<std::string>>;

// The "fertig" box of a run that visited `visited` records and changed `changed` of them.
testing::Matcher<std::string> Finished(std::uint32_t changed, std::uint32_t visited) {
  const std::string count = "fertig\n\n" + std::to_string(changed) + " von " +
                            std::to_string(visited) +
                            (visited == 1 ? " Datensatz" : " Datensätzen") + " geändert.\n";
  if (changed == 0) return Eq(count + "Keine Änderung, kein Protokoll.");
  return StartsWith(count + "Protokoll: ");
}

// The "fertig" box of a click while the table stands behind its last record.
testing::Matcher<std::string> FinishedBehindTheLast() {
  return StartsWith(
      "fertig\n\nKein Datensatz geändert: der aktuelle Datensatz steht schon hinter dem "
      "letzten.");
}

// Notes whether the busy cursor is shown whenever the table tells its controls of a change
// during a run.
class BusyCursorWatch : public TDataLink {
 public:
  explicit BusyCursorWatch(TDataSource& source) : source_(source) { source_.AddLink(this); }
  ~BusyCursorWatch() override { source_.RemoveLink(this); }
  void DataEvent(TDataEvent /*event*/, const TField* /*field*/) override {
    ++seen;
    const QCursor* cursor = QGuiApplication::overrideCursor();
    busyEachTime = busyEachTime && cursor != nullptr && cursor->shape() == Qt::WaitCursor;
  }
  int seen = 0;
  bool busyEachTime = true;

 private:
  TDataSource& source_;
};

const std::vector<std::string> kSevenPaths = {R"(C:\Daten\1)", R"(C:\Daten\2)", R"(C:\Daten\3)",
                                              R"(C:\Daten\4)", R"(C:\Daten\5)", R"(C:\Daten\6)",
                                              R"(C:\Daten\7)"};

std::vector<std::optional<std::string>> Rewritten(std::uint32_t from, std::uint32_t to) {
  std::vector<std::optional<std::string>> paths(to);
  for (std::uint32_t r = from; r <= to; ++r) paths[r - 1] = R"(C:\Daten\Neu\)" + std::to_string(r);
  return paths;
}

std::vector<std::optional<std::string>> WithPath(std::vector<std::optional<std::string>> paths,
                                                 std::uint32_t record, const std::string& path) {
  paths[record - 1] = path;
  return paths;
}

// The main window over a fixture table, shown and active, with the user's steps.
class RunWindow {
 public:
  explicit RunWindow(const std::vector<std::string>& paths, unsigned width = 40)
      : file_(dbf_test::PathTable(paths, width)) {
    form_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form_));
    form_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  ~RunWindow() { AceTestingClearFaults(); }

  const RunTableFile& File() const { return file_; }
  const StateHome& Home() const { return home_; }
  MainWindow& Form() { return form_; }
  TAdsTable& Table() { return ::Table(form_); }

  void Check() {
    QTest::keyClicks(TableDirectoryEdit(form_), QString::fromStdString(file_.Directory()));
    QTest::mouseClick(CheckButton(form_), Qt::LeftButton);
  }
  void TypePaths(const QString& oldText, const QString& newText) {
    OldPathEdit(form_)->clear();
    QTest::keyClicks(OldPathEdit(form_), oldText);
    NewPathEdit(form_)->clear();
    QTest::keyClicks(NewPathEdit(form_), newText);
  }
  // Puts `text` into the box as the user pastes it: through the clipboard with Ctrl+V.
  static void PasteInto(TEdit* box, const QString& text) {
    box->clear();
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(box, QKeySequence::Paste);
  }
  // Clicks "Starten" and returns the texts of the boxes it brought up, each answered with OK.
  std::vector<std::string> Start() { return TextsOf(StartAnswering({"OK"})); }
  // The same, the boxes answered in turn with the buttons `answers` (the last for those after
  // it); the boxes as seen.
  std::vector<SeenModal> StartAnswering(const QStringList& answers) {
    ModalAnswerer answerer(answers);
    QTest::mouseClick(StartButton(form_), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "busy cursor left on";
    for (const SeenModal& box : answerer.Seen()) EXPECT_EQ(box.caption, TApplication::Title());
    return answerer.Seen();
  }
  static std::vector<std::string> TextsOf(const std::vector<SeenModal>& boxes) {
    std::vector<std::string> texts;
    for (const SeenModal& box : boxes) texts.push_back(box.text.toStdString());
    return texts;
  }

  // Types into the grid's current cell (the first key opens its editor) and leaves the editor
  // open: the text is not in the field yet.
  void TypeIntoOpenCell(const QString& text) {
    for (const QChar ch : text) QTest::keyClick(form_.focusWidget(), ch.toLatin1());
  }
  // Types into the grid's current cell, then leaves the cell with Tab, which hands the text to
  // the field.
  void TypeIntoGrid(const QString& text) {
    TypeIntoOpenCell(text);
    QTest::keyClick(form_.focusWidget(), Qt::Key_Tab);
  }
  // Clicks the cell, opens its editor with F2 and pastes `text` over what it shows, through the
  // clipboard; returns the editor, left open (null when none opened).
  QLineEdit* PasteIntoCell(std::uint32_t record, const char* fieldName, const QString& text) {
    ClickCell(record, fieldName);
    QTest::keyClick(form_.focusWidget(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(form_.focusWidget());
    if (editor == nullptr) return nullptr;
    editor->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(editor, QKeySequence::Paste);
    return editor;
  }
  // Clicks the grid's cell of `record` in the column of `fieldName`.
  void ClickCell(std::uint32_t record, const char* fieldName) {
    const QRect cell = RecordGrid(form_)->visualRect(Cell(record, fieldName));
    QTest::mouseClick(RecordGrid(form_)->viewport(), Qt::LeftButton, {}, cell.center());
  }
  std::string CellText(std::uint32_t record, const char* fieldName) {
    return Cell(record, fieldName).data().toString().toStdString();
  }

 private:
  QModelIndex Cell(std::uint32_t record, const char* fieldName) {
    DbGridModel* model = RecordGrid(form_)->GridModel();
    int column = 0;
    while (model->FieldOfColumn(column)->FieldName() != fieldName) ++column;
    return model->index(model->RowOfRecord(record), column);
  }

  StateHome home_;
  RunTableFile file_;
  MainWindow form_;
};

// --- One click of "Starten" after the user prepared the window ------------------------------

struct WindowCase {
  const char* name;
  bool check;  // "Prüfung" clicked first
  QString newText;
  std::function<void(RunWindow&)> prepare;
  Boxes boxes;
  std::vector<std::optional<std::string>> paths;
  std::vector<FieldChange> otherChanges = {};
  std::vector<AppendedRecord> appended = {};
};

class RunWindowTest : public testing::TestWithParam<WindowCase> {};

// Guards R7 and R8 (app/run/README.md).
TEST_P(RunWindowTest, ChangesOnlyWhatItShould) {
  const WindowCase& c = GetParam();
  RunWindow window(kSevenPaths);
  if (c.check) window.Check();
  window.TypePaths(R"(C:\Daten)", c.newText);
  c.prepare(window);
  EXPECT_THAT(window.Start(), testing::ElementsAreArray(c.boxes));
  ExpectOnlyPathsChanged(window.File(), c.paths, c.otherChanges, c.appended);
  // The grid shows what the file now holds.
  for (std::uint32_t record = 1; record <= kSevenPaths.size() && c.check; ++record) {
    const std::string& path = record <= c.paths.size() && c.paths[record - 1]
                                  ? *c.paths[record - 1]
                                  : kSevenPaths[record - 1];
    EXPECT_EQ(window.CellText(record, "datei"), path) << "record " << record;
  }
}

const QString kNew = R"(C:\Daten\Neu)";

const WindowCase kWindowCases[] = {
    {"AllRecordsRightAfterTheCheck",
     true,
     kNew,
     [](RunWindow&) {},
     {Finished(7, 7)},
     Rewritten(1, 7)},
    {"FromTheRecordClickedInTheGrid",
     true,
     kNew,
     [](RunWindow& w) {
       w.ClickCell(5, "NAME");
       ASSERT_EQ(w.Table().RecNo(), 5u);
     },
     {Finished(3, 3)},
     Rewritten(5, 7)},
    {"SecondClickAfterACompletedRun",
     true,
     kNew,
     [](RunWindow& w) { EXPECT_THAT(w.Start(), testing::ElementsAre(Finished(7, 7))); },
     {FinishedBehindTheLast()},
     Rewritten(1, 7)},
    {"ReloadShowsWhatAnotherProgramStored",
     true,
     kNew,
     [](RunWindow& w) {
       w.ClickCell(5, "NAME");
       WritePathAsAnotherProgram(w.File(), 2, R"(C:\Anders\2)");
     },
     {Finished(3, 3)},
     WithPath(Rewritten(5, 7), 2, R"(C:\Anders\2)")},
    {"NothingAfterCtrlEnd",
     true,
     kNew,
     [](RunWindow& w) { QTest::keyClick(RecordGrid(w.Form()), Qt::Key_End, Qt::ControlModifier); },
     {FinishedBehindTheLast()},
     {}},
    {"PendingGridEditSavedWithThePath",
     true,
     kNew,
     [](RunWindow& w) {
       w.ClickCell(6, "NAME");
       w.TypeIntoGrid("neu");
       ASSERT_EQ(w.Table().State(), TDataSetState::dsEdit);
     },
     {Finished(2, 2)},
     Rewritten(6, 7),
     {{6, "NAME", "neu"}}},
    // "Starten" takes no focus, so the editor is still open when the run saves the record.
    {"TextInAnOpenGridCellSavedWithThePath",
     true,
     kNew,
     [](RunWindow& w) {
       w.ClickCell(6, "NAME");
       w.TypeIntoOpenCell("neu");
       ASSERT_EQ(w.Table().State(), TDataSetState::dsEdit);
       ASSERT_FALSE(w.Table().Modified());
     },
     {Finished(2, 2)},
     Rewritten(6, 7),
     {{6, "NAME", "neu"}}},
    // The path typed into the open cell is the one the run replaces in, not the one stored.
    {"PathInAnOpenGridCellIsTheOneReplacedIn",
     true,
     kNew,
     [](RunWindow& w) {
       w.ClickCell(6, "datei");
       w.TypeIntoOpenCell(R"(C:\Daten\getippt)");
       ASSERT_EQ(w.Table().State(), TDataSetState::dsEdit);
     },
     {Finished(2, 2)},
     WithPath(Rewritten(6, 7), 6, R"(C:\Daten\Neu\getippt)")},
    // A text in the open cell that the field refuses stops the run before anything is written.
    {"RefusedTextInAnOpenGridCellWritesNothing",
     true,
     kNew,
     [](RunWindow& w) { ASSERT_NE(w.PasteIntoCell(6, "datei", "C:\\Daten\\X\t"), nullptr); },
     {Eq("vellamor: Das Steuerzeichen U+0009 wird nicht in das Feld 'datei' geschrieben.")},
     {}},
    {"PendingNewRowAppendedLast",
     true,
     kNew,
     [](RunWindow& w) {
       w.ClickCell(7, "NAME");
       QTest::keyClick(RecordGrid(w.Form()), Qt::Key_Down);
       ASSERT_EQ(w.Table().State(), TDataSetState::dsInsert);
     },
     {Finished(0, 1)},
     {},
     {},
     {AppendedRecord{{"", "", ""}}}},
    {"ClosedTable",
     false,
     kNew,
     [](RunWindow&) {},
     {Eq("vellamor: Operation bei geschlossener Datenmenge nicht ausführbar.")},
     {}},
    {"PathTooLongForTheField",
     true,
     R"(C:\Daten\Ein\sehr\langer\neuer\Pfad\der)",
     [](RunWindow&) {},
     {Eq(RefusedForAll(
         7, "Der Text für das Feld 'datei' ist 41 Zeichen lang, das Feld fasst 40 Zeichen"))},
     {}},
    {"FlushFails",
     true,
     kNew,
     [](RunWindow&) { AceTestingFailAfter(ACE_TESTING_SYNC, 0, EIO); },
     {StartsWith("vellamor: Fehler 6101: ")},
     Rewritten(1, 7)},
    // Texts copied from a spreadsheet cell or a terminal come with their line ending.
    {"NewPathPastedWithItsLineEnd",
     true,
     kNew,
     [](RunWindow& w) { w.PasteInto(NewPathEdit(w.Form()), "C:\\Daten\\Neu\r\n"); },
     {Finished(7, 7)},
     Rewritten(1, 7)},
    {"OldPathPastedWithItsLineEnd",
     true,
     kNew,
     [](RunWindow& w) { w.PasteInto(OldPathEdit(w.Form()), "C:\\Daten\n"); },
     {Finished(7, 7)},
     Rewritten(1, 7)},
    {"TabInThePastedNewPathRefused",
     true,
     kNew,
     [](RunWindow& w) { w.PasteInto(NewPathEdit(w.Form()), "C:\\Daten\\Neu\t\r\n"); },
     {Eq(RefusedForAll(7, "Das Steuerzeichen U+0009 wird nicht in das Feld 'datei' geschrieben"))},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunWindowTest, testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A path stored NUL-terminated by a program written in C ---------------------------------

// The field holds 30 bytes: too few for the new path with the leftovers behind the NUL, enough
// for the visible path. The grid shows the path up to the NUL; the run rewrites it padded with
// blanks, so the leftovers go.
// Guards R7 (app/run/README.md).
TEST(RunWindowNulTest, RewritesThePathUpToTheNulAndDropsTheLeftovers) {
  RunWindow window({std::string("C:\\Daten\\b.pdf\0old-leftover", 27)}, 30);
  window.Check();
  EXPECT_EQ(window.CellText(1, "datei"), "C:\\Daten\\b.pdf");
  window.TypePaths(R"(C:\Daten)", kNew);
  EXPECT_THAT(window.Start(), testing::ElementsAre(Finished(1, 1)));
  ExpectOnlyPathsChanged(window.File(), {R"(C:\Daten\Neu\b.pdf)"});
  EXPECT_EQ(window.CellText(1, "datei"), R"(C:\Daten\Neu\b.pdf)");
}

// A grid edit goes through the same check as the run's result: a tab pasted into the cell's
// editor is refused with the field and the character named, and the record stays as stored.
// Guards R2 (app/run/README.md).
TEST(RunWindowGridEditTest, PastedTabInACellIsRefusedAndNothingWritten) {
  RunWindow window(kSevenPaths);
  window.Check();
  QLineEdit* editor = window.PasteIntoCell(2, "datei", "C:\\Daten\\X\t");
  ASSERT_NE(editor, nullptr);
  ModalAnswerer answerer;
  QTest::keyClick(editor, Qt::Key_Down);
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].text.toStdString(),
            "vellamor: Das Steuerzeichen U+0009 wird nicht in das Feld 'datei' geschrieben.");
  window.Table().Cancel();
  ExpectOnlyPathsChanged(window.File(), {});
}

// --- A stop and a further click that resumes at the record ----------------------------------

// Guards R12 (app/run/README.md).
TEST(RunWindowResumeTest, RecordLockedByAnotherProgram) {
  RunWindow window(kSevenPaths);
  window.Check();
  window.TypePaths(R"(C:\Daten)", kNew);
  {
    RecordLockHolder other(window.File().Path(), 3);
    EXPECT_THAT(window.Start(), testing::ElementsAre(StartsWith("vellamor: Fehler 5035: ")));
    EXPECT_EQ(window.Table().RecNo(), 3u);
    EXPECT_EQ(window.Table().State(), TDataSetState::dsBrowse);
    ExpectOnlyPathsChanged(window.File(), Rewritten(1, 2));
  }
  EXPECT_THAT(window.Start(), testing::ElementsAre(Finished(5, 5)));
  ExpectOnlyPathsChanged(window.File(), Rewritten(1, 7));
}

// A failed save of an edit the user began in the grid: the edit stays pending with the path as
// it was, and the click after the fault saves both with the path replaced once.
// Guards R8 and R12 (app/run/README.md).
TEST(RunWindowResumeTest, FailedSaveOfAGridEdit) {
  RunWindow window(kSevenPaths);
  window.Check();
  window.TypePaths(R"(C:\Daten)", kNew);
  window.ClickCell(2, "NAME");
  window.TypeIntoGrid("neu");
  AceTestingFailAfter(ACE_TESTING_WRITE, 0, EIO);
  EXPECT_THAT(window.Start(), testing::ElementsAre(StartsWith("vellamor: Fehler 6101: ")));
  EXPECT_EQ(AceTestingFaultsFired(ACE_TESTING_WRITE), 1u);
  EXPECT_EQ(window.Table().State(), TDataSetState::dsEdit);
  EXPECT_EQ(window.Table().FieldByName("datei")->AsString(), R"(C:\Daten\2)");
  EXPECT_EQ(window.Table().FieldByName("NAME")->AsString(), "neu");
  ExpectOnlyPathsChanged(window.File(), {});

  AceTestingClearFaults();
  EXPECT_THAT(window.Start(), testing::ElementsAre(Finished(6, 6)));
  ExpectOnlyPathsChanged(window.File(), Rewritten(2, 7), {{2, "NAME", "neu"}});
}

// --- Undo from the run's box ---------------------------------------------------------------------

const QStringList kOkAndUndo = {"OK", "Rückgängig machen"};

// The box of a run that changed records offers the undo beside OK; a box without a change does
// not.
// Guards U2 (app/run/README.md).
TEST(RunWindowUndoTest, OnlyABoxAfterChangesOffersTheUndo) {
  RunWindow window(kSevenPaths);
  window.Check();
  window.TypePaths(R"(C:\Anders)", kNew);
  {
    ModalAnswerer answerer;
    QTest::mouseClick(StartButton(window.Form()), Qt::LeftButton);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].buttons, QStringList{"OK"});
  }
  window.Table().First();
  window.TypePaths(R"(C:\Daten)", kNew);
  ModalAnswerer answerer;
  QTest::mouseClick(StartButton(window.Form()), Qt::LeftButton);
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].buttons, kOkAndUndo);
  EXPECT_EQ(answerer.Seen()[0].defaultButton, "OK");
  ExpectOnlyPathsChanged(window.File(), Rewritten(1, 7));
}

struct UndoCase {
  const char* name;
  // Holds what stops the run, if anything, and lets it go once a box shows.
  std::function<std::function<void()>(RunWindow&)> hold;
  testing::Matcher<std::string> runBox;
  testing::Matcher<std::string> undoBox;
};
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class RunWindowUndoCaseTest : public testing::TestWithParam<UndoCase> {};

// "Rückgängig machen" puts back what the run changed, through the undo of the command line, and
// says so; the grid shows the records as the file holds them again.
// Guards U2 (app/run/README.md).
TEST_P(RunWindowUndoCaseTest, PutsTheRunBackAndTheGridFollows) {
  RunWindow window(kSevenPaths);
  window.Check();
  window.TypePaths(R"(C:\Daten)", kNew);
  const std::function<void()> letGo = GetParam().hold(window);
  ModalAnswerer answerer({"Rückgängig machen", "OK"}, [&letGo](const SeenModal&) { letGo(); });
  QTest::mouseClick(StartButton(window.Form()), Qt::LeftButton);
  ASSERT_EQ(answerer.Seen().size(), 2u);
  EXPECT_THAT(answerer.Seen()[0].text.toStdString(), GetParam().runBox);
  EXPECT_EQ(answerer.Seen()[0].buttons, kOkAndUndo);
  EXPECT_EQ(answerer.Seen()[1].caption, TApplication::Title());
  EXPECT_THAT(answerer.Seen()[1].text.toStdString(), GetParam().undoBox);
  EXPECT_EQ(answerer.Seen()[1].buttons, QStringList{"OK"});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "busy cursor left on";
  ExpectOnlyPathsChanged(window.File(), {});
  for (std::uint32_t record = 1; record <= kSevenPaths.size(); ++record) {
    EXPECT_EQ(window.CellText(record, "datei"), kSevenPaths[record - 1]) << "record " << record;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, RunWindowUndoCaseTest,
    testing::Values(UndoCase{"Fertig", [](RunWindow&) { return std::function<void()>([] {}); },
                             Finished(7, 7), StartsWith("7 von 7 Änderungen zurückgenommen")},
                    // Another program held record 3 until the run's box showed.
                    UndoCase{
                        "StoppedAfterTwoChanges",
                        [](RunWindow& w) {
                          auto other = std::make_shared<RecordLockHolder>(w.File().Path(), 3);
                          return std::function<void()>([other] { other->Release(); });
                        },
                        testing::AllOf(StartsWith("vellamor: Fehler 5035: "),
                                       testing::HasSubstr("nachdem er 2 Datensätze geändert hat")),
                        StartsWith("2 von ")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What the window shows around the run ------------------------------------------------------

// Where the table stands, and the path it shows there, whenever it tells its controls of a
// change.
class StandingWatch : public TDataLink {
 public:
  StandingWatch(TDataSource& source, TAdsTable& table) : source_(source), table_(table) {
    source_.AddLink(this);
  }
  ~StandingWatch() override { source_.RemoveLink(this); }
  void DataEvent(TDataEvent /*event*/, const TField* /*field*/) override {
    seen.emplace_back(table_.RecNo(), table_.FieldByName("DATEI")->AsString());
  }
  std::vector<std::pair<std::uint32_t, std::string>> seen;

 private:
  TDataSource& source_;
  TAdsTable& table_;
};

// The run writes beside the table's cursor; at its first paint the grid stands on the record the
// run reached, showing the path just written, and after "fertig" on the last record.
// Guards R7 and R11 (app/run/README.md).
TEST(RunWindowFollowTest, TheGridFollowsTheRunAndShowsWhatItWrote) {
  RunWindow window({R"(E:\1)", R"(C:\Daten\2)", R"(C:\Daten\3)"});
  window.Check();
  window.TypePaths(R"(C:\Daten)", kNew);
  StandingWatch watch(GridSource(window.Form()), window.Table());
  EXPECT_THAT(window.Start(), testing::ElementsAre(testing::StartsWith("fertig")));
  ASSERT_FALSE(watch.seen.empty());
  EXPECT_EQ(watch.seen.front(), std::make_pair(2u, std::string(R"(C:\Daten\Neu\2)")));
  EXPECT_EQ(watch.seen.back(), std::make_pair(3u, std::string(R"(C:\Daten\Neu\3)")));
  EXPECT_TRUE(window.Table().Eof());
}

// The run works under the busy cursor, the box names the log, and the log holds the lines.
// Guards R11 (app/run/README.md).
TEST(RunWindowReportTest, FinishedBoxNamesTheLogOfTheRun) {
  RunWindow window({R"(C:\Daten\1)", R"(E:\2)", R"(C:\Daten\3)"});
  window.Check();
  window.TypePaths(R"(C:\Daten)", kNew);
  BusyCursorWatch watch(GridSource(window.Form()));
  const std::vector<std::string> boxes = window.Start();
  EXPECT_GT(watch.seen, 0);
  EXPECT_TRUE(watch.busyEachTime);
  ASSERT_EQ(window.Home().Logs().size(), 1u);
  const std::string log = window.Home().Logs()[0];
  EXPECT_THAT(boxes,
              testing::ElementsAre("fertig\n\n2 von 3 Datensätzen geändert.\nProtokoll: " + log));
  const std::string table = window.File().Path();
  EXPECT_EQ(WithRunsNumbered(dbf_test::ReadFileBytes(log)),
            kLogHeader + "L1;geplant;" + table + R"(;1;C:\Daten\1;C:\Daten\Neu\1)" + "\r\n" +
                "L1;geplant;" + table + R"(;3;C:\Daten\3;C:\Daten\Neu\3)" + "\r\n");
  ExpectOnlyPathsChanged(window.File(), {R"(C:\Daten\Neu\1)", std::nullopt, R"(C:\Daten\Neu\3)"});
}

// The refusal box and the "fertig" box report each index beside the table: one that the run
// keeps (sound afterwards by the tests' own checker), and a file the tool does not keep, with
// its reason, which the run leaves as it was.
// Guards R3 (app/run/README.md).
TEST(RunWindowReportTest, BoxesReportEachIndex) {
  RunWindow window(kSevenPaths, 16);
  const std::string dir = window.File().Directory();
  dbf_test::WriteNtxIndependently(dir + "/DATEI.NTX", window.File().Path(), "UPPER(DATEI)",
                                  dbf_test::NtxOrder::kBytes);
  dbf_test::WriteNtxHeader(dir + "/NAME.NTX", "NAME");
  const std::string notKept = "\nDie Datei " + dir + dbf_test::TempDir::kSeparator +
                              "NAME.NTX ist kein gültiger Clipper-Index: sie ist 1024 Bytes groß, "
                              "kleiner als Kopf und eine Seite (2048 Bytes).";
  window.Check();
  window.TypePaths(R"(C:\Daten)", R"(D:\Ablage\Archiv)");
  std::vector<std::string> boxes = window.Start();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_THAT(boxes[0], testing::StartsWith("vellamor: Nichts wurde geändert"));
  EXPECT_THAT(boxes[0], testing::EndsWith("\nDer Index DATEI.NTX würde gepflegt." + notKept));
  window.TypePaths(R"(C:\Daten)", R"(D:\Neu)");
  boxes = window.Start();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_THAT(boxes[0], testing::EndsWith("\nDer Index DATEI.NTX ist gepflegt." + notKept));
  EXPECT_THAT(dbf_test::CheckNtxIndependently(dir + "/DATEI.NTX", window.File().Path(),
                                              dbf_test::NtxOrder::kBytes),
              testing::StartsWith("ok 7 "));
  EXPECT_EQ(dbf_test::ReadFileBytes(dir + "/NAME.NTX").size(), 1024u);
}

// --- The indexes beside the table ------------------------------------------------------------

std::string Verdict(const RunWindow& window, dbf_test::NtxOrder order) {
  return dbf_test::CheckNtxIndependently(window.File().Directory() + "/pfad.ntx",
                                         window.File().Path(), order);
}

// The grid's saves keep the index as the run does: an edited path, a new record, a deletion.
// Guards R3 (app/run/README.md).
TEST(RunWindowIndexTest, TheGridsEditsNewRecordsAndDeletionsKeepTheIndex) {
  RunWindow window(kSevenPaths);
  dbf_test::WriteNtxIndependently(window.File().Directory() + "/pfad.ntx", window.File().Path(),
                                  "UPPER(DATEI)", dbf_test::NtxOrder::kBytes);
  window.Check();
  QLineEdit* editor = window.PasteIntoCell(2, "datei", R"(C:\Daten\2.docx)");
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(window.Table().State(), TDataSetState::dsBrowse);
  window.ClickCell(7, "datei");
  QTest::keyClick(RecordGrid(window.Form()), Qt::Key_Down);
  ASSERT_EQ(window.Table().State(), TDataSetState::dsInsert);
  window.TypeIntoOpenCell(R"(A:\neu)");
  QTest::keyClick(window.Form().focusWidget(), Qt::Key_Up);
  EXPECT_EQ(window.Table().RecordCount(), 8u);
  window.ClickCell(3, "datei");
  {
    ModalAnswerer confirm;
    QTest::keyClick(RecordGrid(window.Form()), Qt::Key_Delete, Qt::ControlModifier);
  }
  EXPECT_TRUE(window.Table().IsDeletedAt(3));
  window.Table().Indexes().Flush();
  EXPECT_THAT(Verdict(window, dbf_test::NtxOrder::kBytes), StartsWith("ok 8 "));
}

// A save of the grid that would leave an index of the table behind asks (default "Nein"); no
// leaves the user's edit in the cell and the file as it was, yes saves and leaves the index.
// Guards R3 (app/run/README.md).
TEST(RunWindowIndexTest, ASaveThatWouldLeaveTheIndexBehindAsksAndNoKeepsTheEdit) {
  RunWindow window(kSevenPaths);
  const std::string index = window.File().Directory() + "/pfad.ntx";
  dbf_test::WriteNtxIndependently(index, window.File().Path(), "UPPER(DATEI)",
                                  dbf_test::NtxOrder::kBytes);
  WritePathAsAnotherProgram(window.File(), 5, R"(C:\Anders\5)");
  const std::string table = dbf_test::ReadFileBytes(window.File().Path());
  const std::string before = dbf_test::ReadFileBytes(index);
  window.Check();
  QLineEdit* editor = window.PasteIntoCell(2, "datei", R"(C:\Daten\2.docx)");
  ASSERT_NE(editor, nullptr);
  {
    ModalAnswerer no(QStringLiteral("Nein"));
    QTest::keyClick(editor, Qt::Key_Down);
    ASSERT_EQ(no.Seen().size(), 1u);
    EXPECT_THAT(no.Seen()[0].text.toStdString(),
                StartsWith("Der Index pfad.ntx kann nicht gepflegt werden: er passt nicht zur "
                           "Tabelle: der Schlüssel von Satz 5"));
    EXPECT_THAT(no.Seen()[0].text.toStdString(),
                testing::EndsWith("\n\nTrotzdem speichern? Er muss danach vom Programm, dem er "
                                  "gehört, neu aufgebaut werden."));
    EXPECT_EQ(no.Seen()[0].defaultButton, QStringLiteral("Nein"));
  }
  EXPECT_EQ(window.Table().State(), TDataSetState::dsEdit);
  EXPECT_EQ(window.Table().FieldByName("datei")->AsString(), R"(C:\Daten\2.docx)");
  EXPECT_EQ(dbf_test::ReadFileBytes(window.File().Path()), table);
  {
    ModalAnswerer yes(QStringLiteral("Ja"));
    window.Table().Post();
    EXPECT_EQ(yes.Seen().size(), 1u);
  }
  EXPECT_EQ(window.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(dbf_test::ReadFileBytes(index), before);
}

// A run that would leave an index of the table behind asks before anything is written; where
// the only obstacle is the index's order, the box offers the two orders.
// Guards R3 (app/run/README.md).
TEST(RunWindowIndexTest, TheRunAsksBeforeItWouldLeaveAnIndexBehind) {
  RunWindow window(kSevenPaths);
  const std::string index = window.File().Directory() + "/pfad.ntx";
  dbf_test::WriteNtxIndependently(index, window.File().Path(), "UPPER(DATEI)",
                                  dbf_test::NtxOrder::kGerman);
  window.Check();
  window.TypePaths(R"(C:\Daten)", "");
  window.PasteInto(NewPathEdit(window.Form()), R"(C:\Büro)");
  const std::vector<SeenModal> refused = window.StartAnswering({"Nein"});
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_THAT(refused[0].text.toStdString(),
              testing::HasSubstr("\n\nIn welcher Sortierfolge stehen seine Schlüssel?"));
  EXPECT_EQ(refused[0].buttons, QStringList({"Deutsche Folge", "Bytefolge", "Nein"}));
  EXPECT_EQ(refused[0].defaultButton, QStringLiteral("Nein"));
  EXPECT_EQ(dbf_test::ReadFileBytes(window.File().Path()), window.File().BytesBefore());
  EXPECT_TRUE(window.Home().Logs().empty());
  const std::vector<SeenModal> german = window.StartAnswering({"Deutsche Folge", "OK"});
  ASSERT_EQ(german.size(), 2u);
  EXPECT_THAT(german[1].text.toStdString(),
              testing::EndsWith("\nDer Index pfad.ntx ist gepflegt (deutsche Sortierfolge)."));
  EXPECT_THAT(Verdict(window, dbf_test::NtxOrder::kGerman), StartsWith("ok 7 "));
}

// "Rückgängig machen" when an index of the table no longer fits it (another program changed a
// record without its key while the run's box showed): the window asks before anything is put
// back, "Nein" the default; "Nein" writes nothing, "Ja" undoes the run and leaves the index.
// Guards U1 (app/run/README.md).
TEST(RunWindowIndexTest, TheUndoAsksBeforeItWouldLeaveAnIndexBehind) {
  for (const char* answer : {"Nein", "Ja"}) {
    SCOPED_TRACE(answer);
    RunWindow window(kSevenPaths);
    const std::string index = window.File().Directory() + "/pfad.ntx";
    dbf_test::WriteNtxIndependently(index, window.File().Path(), "UPPER(DATEI)",
                                    dbf_test::NtxOrder::kGerman);
    window.Check();
    window.TypePaths(R"(C:\Daten)", R"(C:\Daten\Ablage)");
    bool changedElsewhere = false;
    ModalAnswerer answerer({"Rückgängig machen", answer, "OK"}, [&](const SeenModal&) {
      if (changedElsewhere) return;
      changedElsewhere = true;
      WritePathAsAnotherProgram(window.File(), 3, R"(X:\anders)");
    });
    QTest::mouseClick(StartButton(window.Form()), Qt::LeftButton);
    const std::vector<SeenModal>& boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), std::string(answer) == "Ja" ? 3u : 2u);
    EXPECT_THAT(
        boxes[1].text.toStdString(),
        testing::AllOf(StartsWith("Der Index pfad.ntx kann nicht gepflegt werden: er passt "
                                  "nicht zur Tabelle: der Schlüssel von Satz 3"),
                       testing::EndsWith("\n\nTrotzdem zurücknehmen? Er muss danach vom "
                                         "Programm, dem er gehört, neu aufgebaut werden.")));
    EXPECT_EQ(boxes[1].buttons, QStringList({"Ja", "Nein"}));
    EXPECT_EQ(boxes[1].defaultButton, QStringLiteral("Nein"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "busy cursor left on";
    const dbf_test::ReadTable after = dbf_test::ReadWithIndependentReader(window.File().Path());
    if (std::string(answer) == "Nein") {
      EXPECT_EQ(dbf_test::Trimmed(after.records[0].fields[1]), R"(C:\Daten\Ablage\1)");
      continue;
    }
    EXPECT_THAT(boxes[2].text.toStdString(),
                StartsWith("6 von 7 Änderungen zurückgenommen, 1 belassen."));
    EXPECT_THAT(boxes[2].text.toStdString(),
                testing::HasSubstr("\nDer Index pfad.ntx bleibt, wie er ist (so gewählt)"));
    EXPECT_EQ(dbf_test::Trimmed(after.records[0].fields[1]), R"(C:\Daten\1)");
    EXPECT_EQ(dbf_test::Trimmed(after.records[2].fields[1]), R"(X:\anders)");
    EXPECT_EQ(window.CellText(1, "datei"), R"(C:\Daten\1)");
  }
}

// A log that cannot be created: the box says why, nothing is written.
#ifdef _WIN32
const std::string kNotADirectory = "Datei oder Verzeichnis nicht vorhanden (errno 2)";
#else
const std::string kNotADirectory = "Kein Verzeichnis (errno 20)";
#endif

// Guards R14 (app/run/README.md).
TEST(RunWindowReportTest, UnwritableLogPlaceStopsTheRun) {
  RunWindow window(kSevenPaths);
  dbf_test::TempDir state;
  const std::string notADirectory = state.File("kein-verzeichnis");
  std::ofstream(notADirectory) << "x";
  SetLogHome(notADirectory);  // the window's StateHome puts the place back
  window.Check();
  window.TypePaths(R"(C:\Daten)", kNew);
  EXPECT_THAT(window.Start(),
              testing::ElementsAre(Eq("Das Protokoll im Verzeichnis " + notADirectory +
                                      dbf_test::TempDir::kSeparator +
                                      "vellamor kann nicht angelegt werden: " + kNotADirectory)));
  EXPECT_EQ(window.Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(dbf_test::ReadFileBytes(window.File().Path()), window.File().BytesBefore());
}

}  // namespace
