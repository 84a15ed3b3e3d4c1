#include "main_window.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "adv_glow_button.h"
#include "application.h"
#include "busy_cursor.h"
#include "busy_window.h"
#include "db_grid.h"
#include "edit.h"
#include "index_questions.h"
#include "jv_select_directory.h"
#include "label.h"
#include "message_box.h"
#include "path_run.h"
#include "run_messages.h"
#include "table_opener.h"
#include "ui_main_window.h"
#include "undo.h"
#include "undo_command.h"

MainWindow* mainWindow = nullptr;

namespace {

// The window's side of a run: between two records, when the windows are due to be painted, the
// table follows to the record the run has reached and the grid catches up (the run spares them
// every other record), and the paints go through.
class WindowRunListener : public RunListener {
 public:
  WindowRunListener(TBusyWindow& busy, TAdsTable& table) : busy_(busy), table_(table) {}
  void BetweenRecords(std::uint32_t recno) override {
    // A record takes a few microseconds and a reading of the clock a tenth of that: the window
    // asks whether a paint is due at every kRecordsPerClockRead-th record only.
    if (++recordsSinceClockRead_ < kRecordsPerClockRead) return;
    recordsSinceClockRead_ = 0;
    if (!busy_.Due()) return;
    // Other programs wait for the indexes' lock: not for a paint.
    table_.Indexes().Write();
    table_.FollowWrites(recno);
    table_.EnableControls();
    busy_.ProcessPendingEvents();
    table_.DisableControls();
  }

 private:
  static constexpr int kRecordsPerClockRead = 16;
  TBusyWindow& busy_;
  TAdsTable& table_;
  int recordsSinceClockRead_ = kRecordsPerClockRead - 1;  // the first record asks
};

// The window's side of an undo: the undo works on tables of its own, so the grid waits for its
// end; the window's paints go through meanwhile.
class WindowUndoListener : public UndoListener {
 public:
  explicit WindowUndoListener(TBusyWindow& busy) : busy_(busy) {}
  // The box at the end counts the lines left out (DescribeUndo).
  void TornLastLine(std::uint64_t /*line*/) override {}
  void Skipped(std::uint64_t /*line*/, const std::string& /*fault*/) override {}
  void PutBack(const LoggedChange& /*change*/) override { busy_.BetweenSteps(); }
  void LeftAlone(const LoggedChange& /*change*/, const std::string& /*currentPath*/,
                 std::uint64_t /*lines*/) override {
    busy_.BetweenSteps();
  }

 private:
  TBusyWindow& busy_;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : TForm(parent), components_(std::make_unique<TableOpener>()) {
  Ui::MainWindow ui;
  ui.setupUi(this);
  SetBorderStyle(TFormBorderStyle::bsSingle);
  SetPosition(TPosition::poScreenCenter);

  quitButton = ui.AdvGlowButton5;
  connection = components_->connection.get();
  directoryDialog = new TJvSelectDirectory(this);
  directoryDialog->setObjectName("pfad");
  table = components_->table.get();
  dataSource = components_->dataSource.get();
  tableDirectoryLabel = ui.Label1;
  oldPathLabel = ui.Label2;
  checkLabel = ui.Label3;
  logbookLabel = ui.Label4;
  tableDirectoryEdit = ui.Edit1;
  browseTableDirectoryButton = ui.AdvGlowButton1;
  newPathEdit = ui.eneuerpfad;
  browseNewPathButton = ui.AdvGlowButton2;
  checkButton = ui.AdvGlowButton3;
  startButton = ui.prok;
  recordGrid = ui.DBGrid1;
  oldPathEdit = ui.ealterpfad;
  browseOldPathButton = ui.AdvGlowButton4;
  newPathLabel = ui.Label5;

  recordGrid->SetDataSource(dataSource);
  // A save of the grid that would leave an index of the table behind asks first.
  table->OnIndexesNotKept = [this](const std::vector<TIndexInfo>& indexes) {
    return AskAboutIndexes(this, indexes, IndexQuestionKind::kSave);
  };

  using Handler = void (MainWindow::*)(QObject*);
  const std::pair<TAdvGlowButton*, Handler> bindings[] = {
      {browseTableDirectoryButton, &MainWindow::BrowseTableDirectoryClick},
      {quitButton, &MainWindow::QuitClick},
      {checkButton, &MainWindow::CheckClick},
      {browseNewPathButton, &MainWindow::BrowseNewPathClick},
      {startButton, &MainWindow::StartClick},
      {browseOldPathButton, &MainWindow::BrowseOldPathClick},
  };
  for (const auto& [button, handler] : bindings) {
    connect(button, &TAdvGlowButton::clicked, this, [this, button = button, handler = handler] {
      // Caught here rather than in the application's event guard, so that the failure does not
      // unwind through Qt's signal and mouse-event code on its way.
      std::exception_ptr failure;
      try {
        (this->*handler)(button);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure != nullptr) Application->HandleException(failure);
    });
  }
}

// The grid holds a link in dataSource: it must let go before the components die, and the widgets
// (children of the window) die only after this class's members.
MainWindow::~MainWindow() { recordGrid->SetDataSource(nullptr); }

void MainWindow::BrowseTableDirectoryClick(QObject* /*Sender*/) {
  if (directoryDialog->Execute()) tableDirectoryEdit->setText(directoryDialog->Directory());
}

void MainWindow::QuitClick(QObject* /*Sender*/) { Close(); }

void MainWindow::CheckClick(QObject* /*Sender*/) {
  const QString directory = tableDirectoryEdit->text();
  if (directory.isEmpty()) return;
  components_->OpenTable(directory.toStdString());
}

void MainWindow::BrowseNewPathClick(QObject* /*Sender*/) {
  if (directoryDialog->Execute()) newPathEdit->setText(directoryDialog->Directory());
}

void MainWindow::StartClick(QObject* /*Sender*/) {
  // The window does not react while the run works, so the texts are the same for every record.
  const RunTexts texts{oldPathEdit->text().toStdString(), newPathEdit->text().toStdString()};
  RunOptions options;
  std::optional<RunSummary> summary;
  std::optional<ERunStopped> stopped;
  while (!summary && !stopped) {
    // The window stays painted during the run and its grid follows it, but takes no input
    // until the run has ended.
    TBusyWindow busy;
    BusyCursor cursor;
    WindowRunListener listener(busy, *table);
    try {
      summary = RunPathRewrite(*table, texts, options, listener);
    } catch (const EIndexesNotKept& refused) {
      // Refused before anything was written: the user decides, and the run starts anew.
      cursor.Restore();
      busy.End();
      const std::optional<TIndexChoices> decided =
          AskAboutIndexes(this, refused.Indexes(), IndexQuestionKind::kStart);
      if (!decided) return;
      options.indexChoices.Add(*decided);
    } catch (const ERunStopped& failure) {
      // A stop before the first change has nothing to undo: the error box as for any failure.
      if (failure.SoFar().changed == 0) throw;
      stopped = failure;
    }
  }
  const bool undo = summary ? ReportRun("fertig\n\n" + DescribeSummary(*summary),
                                        TMsgDlgType::mtCustom, summary->changed > 0)
                            : ReportRun(ErrorBoxText(*stopped), TMsgDlgType::mtError, true);
  if (undo) UndoRun(summary ? summary->logFile : stopped->SoFar().logFile);
}

bool MainWindow::ReportRun(const std::string& text, TMsgDlgType type, bool undoable) {
  QStringList buttons{QStringLiteral("OK")};
  if (undoable) buttons << QStringLiteral("Rückgängig machen");
  return MessageDlgChoice(this, Application->Title(), QString::fromStdString(text), type,
                          buttons) == 1;
}

void MainWindow::UndoRun(const std::string& logFile) {
  TIndexChoices choices;
  std::optional<UndoCount> count;
  std::exception_ptr failure;
  while (!count && failure == nullptr) {
    TBusyWindow busy;
    BusyCursor cursor;
    WindowUndoListener listener(busy);
    try {
      count = UndoRunLog(logFile, OpenTableFile, listener, choices);
    } catch (const EIndexesNotKept& refused) {
      // Refused before anything was put back: the user decides, and the undo starts anew.
      cursor.Restore();
      busy.End();
      const std::optional<TIndexChoices> decided =
          AskAboutIndexes(this, refused.Indexes(), IndexQuestionKind::kUndo);
      if (!decided) return;
      choices.Add(*decided);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // The grid shows what the file holds now, also after an undo that stopped on the way.
  table->Refresh();
  if (failure != nullptr) std::rethrow_exception(failure);
  MessageDlg(this, Application->Title(), QString::fromStdString(DescribeUndoOutcome(*count)),
             TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

void MainWindow::BrowseOldPathClick(QObject* /*Sender*/) {
  if (directoryDialog->Execute()) oldPathEdit->setText(directoryDialog->Directory());
}
