#include "unit1.h"

#include <exception>
#include <utility>

#include "adv_glow_button.h"
#include "application.h"
#include "busy_cursor.h"
#include "busy_window.h"
#include "db_grid.h"
#include "edit.h"
#include "jv_select_directory.h"
#include "label.h"
#include "message_box.h"
#include "path_run.h"
#include "run_messages.h"
#include "ui_unit1.h"
#include "unit1_components.h"

TForm1* Form1 = nullptr;

namespace {

// The window's side of a run: between two records, when the windows are due to be painted, the
// grid catches up with the record the run has reached (the run spares it every other record)
// and the paints go through.
class WindowRunListener : public RunListener {
 public:
  WindowRunListener(TBusyWindow& busy, TAdsTable& table) : busy_(busy), table_(table) {}
  void BetweenRecords() override {
    // A record takes a few microseconds and a reading of the clock a tenth of that: the window
    // asks whether a paint is due at every kRecordsPerClockRead-th record only.
    if (++recordsSinceClockRead_ < kRecordsPerClockRead) return;
    recordsSinceClockRead_ = 0;
    if (!busy_.Due()) return;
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

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent), components_(std::make_unique<TForm1Components>()) {
  Ui::TForm1 ui;
  ui.setupUi(this);
  SetBorderStyle(TFormBorderStyle::bsSingle);
  SetPosition(TPosition::poScreenCenter);

  AdvGlowButton5 = ui.AdvGlowButton5;
  vella = components_->vella.get();
  pfad = new TJvSelectDirectory(this);
  pfad->setObjectName("pfad");
  vellamor = components_->vellamor.get();
  dsmor = components_->dsmor.get();
  Label1 = ui.Label1;
  Label2 = ui.Label2;
  Label3 = ui.Label3;
  Label4 = ui.Label4;
  Edit1 = ui.Edit1;
  AdvGlowButton1 = ui.AdvGlowButton1;
  eneuerpfad = ui.eneuerpfad;
  AdvGlowButton2 = ui.AdvGlowButton2;
  AdvGlowButton3 = ui.AdvGlowButton3;
  prok = ui.prok;
  DBGrid1 = ui.DBGrid1;
  ealterpfad = ui.ealterpfad;
  AdvGlowButton4 = ui.AdvGlowButton4;
  Label5 = ui.Label5;

  DBGrid1->SetDataSource(dsmor);

  using Handler = void (TForm1::*)(QObject*);
  const std::pair<TAdvGlowButton*, Handler> bindings[] = {
      {AdvGlowButton1, &TForm1::AdvGlowButton1Click},
      {AdvGlowButton5, &TForm1::AdvGlowButton5Click},
      {AdvGlowButton3, &TForm1::AdvGlowButton3Click},
      {AdvGlowButton2, &TForm1::AdvGlowButton2Click},
      {prok, &TForm1::prokClick},
      {AdvGlowButton4, &TForm1::AdvGlowButton4Click},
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

// The grid holds a link in dsmor: it must let go before the components die, and the widgets
// (children of the window) die only after this class's members.
TForm1::~TForm1() { DBGrid1->SetDataSource(nullptr); }

void TForm1::AdvGlowButton1Click(QObject* /*Sender*/) {
  if (pfad->Execute()) Edit1->setText(pfad->Directory());
}

void TForm1::AdvGlowButton5Click(QObject* /*Sender*/) { Close(); }

void TForm1::AdvGlowButton3Click(QObject* /*Sender*/) {
  const QString directory = Edit1->text();
  if (directory.isEmpty()) return;
  components_->OpenTable(directory.toStdString());
}

void TForm1::AdvGlowButton2Click(QObject* /*Sender*/) {
  if (pfad->Execute()) eneuerpfad->setText(pfad->Directory());
}

void TForm1::prokClick(QObject* /*Sender*/) {
  // The window does not react while the run works, so the texts are the same for every record.
  const RunTexts texts{ealterpfad->text().toStdString(), eneuerpfad->text().toStdString()};
  // The window stays painted during the run and its grid follows it, but takes no input until
  // the run has ended.
  TBusyWindow busy;
  BusyCursor cursor;
  WindowRunListener listener(busy, *vellamor);
  const RunSummary summary = RunPathRewrite(*vellamor, texts, RunOptions{}, listener);
  cursor.Restore();
  busy.End();
  MessageDlg(this, Application->Title(),
             QString::fromStdString("fertig\n\n" + DescribeSummary(summary)), TMsgDlgType::mtCustom,
             {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

void TForm1::AdvGlowButton4Click(QObject* /*Sender*/) {
  if (pfad->Execute()) ealterpfad->setText(pfad->Directory());
}
