#include "main_window.h"

#include <exception>
#include <functional>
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
#include "message_box.h"
#include "path_run.h"
#include "run_messages.h"
#include "ui_main_window.h"
#include "undo.h"
#include "undo_command.h"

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

MainWindow::MainWindow(QWidget* parent) : TForm(parent), directoryDialog_(this) {
  Ui::MainWindow form;
  form.setupUi(this);
  SetBorderStyle(TFormBorderStyle::bsSingle);
  SetPosition(TPosition::poScreenCenter);
  directoryDialog_.setObjectName("pfad");

  tableDirectoryEdit_ = form.Edit1;
  oldPathEdit_ = form.ealterpfad;
  newPathEdit_ = form.eneuerpfad;
  recordGrid_ = form.DBGrid1;

  recordGrid_->SetDataSource(components_.dataSource.get());
  // A save of the grid that would leave an index of the table behind asks first.
  components_.table->OnIndexesNotKept = [this](const std::vector<TIndexInfo>& indexes) {
    return AskAboutIndexes(this, indexes, IndexQuestionKind::kSave);
  };

  const std::pair<TAdvGlowButton*, std::function<void()>> bindings[] = {
      {form.AdvGlowButton1, [this] { BrowseInto(*tableDirectoryEdit_); }},
      {form.AdvGlowButton4, [this] { BrowseInto(*oldPathEdit_); }},
      {form.AdvGlowButton2, [this] { BrowseInto(*newPathEdit_); }},
      {form.AdvGlowButton3, [this] { CheckClick(); }},
      {form.prok, [this] { StartClick(); }},
      // "Beenden": closing the window ends the program.
      {form.AdvGlowButton5, [this] { close(); }},
  };
  for (const auto& [button, handler] : bindings) {
    connect(button, &TAdvGlowButton::clicked, this, [handler = handler] {
      // Caught here rather than in the application's event guard, so that the failure does not
      // unwind through Qt's signal and mouse-event code on its way.
      std::exception_ptr failure;
      try {
        handler();
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure != nullptr) TApplication::HandleException(failure);
    });
  }
}

// The grid holds a link in the data source: it must let go before the components die, and the
// widgets (children of the window) die only after this class's members.
MainWindow::~MainWindow() { recordGrid_->SetDataSource(nullptr); }

void MainWindow::BrowseInto(TEdit& edit) {
  if (directoryDialog_.Execute()) edit.setText(directoryDialog_.Directory());
}

void MainWindow::CheckClick() {
  const QString directory = tableDirectoryEdit_->text();
  if (directory.isEmpty()) return;
  components_.OpenTable(directory.toStdString());
}

void MainWindow::StartClick() {
  // The window does not react while the run works, so the texts are the same for every record.
  const RunTexts texts{oldPathEdit_->text().toStdString(), newPathEdit_->text().toStdString()};
  RunOptions options;
  std::optional<RunSummary> summary;
  std::optional<ERunStopped> stopped;
  while (!summary && !stopped) {
    // The window stays painted during the run and its grid follows it, but takes no input
    // until the run has ended.
    TBusyWindow busy;
    BusyCursor cursor;
    WindowRunListener listener(busy, *components_.table);
    try {
      summary = RunPathRewrite(*components_.table, texts, options, listener);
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
  return MessageDlgChoice(this, TApplication::Title(), QString::fromStdString(text), type,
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
  components_.table->Refresh();
  if (failure != nullptr) std::rethrow_exception(failure);
  MessageDlg(this, TApplication::Title(), QString::fromStdString(DescribeUndoOutcome(*count)),
             TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}
