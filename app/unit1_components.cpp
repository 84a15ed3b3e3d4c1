#include "unit1_components.h"

// The window's settings on the old platform that have no knob here, because what they chose is
// the only behaviour this platform has. They are listed in this one place, so that nobody looks
// for them in the layers below:
//   vella.AdsServerTypes = [stADS_LOCAL]    the engine is a library on the local file system:
//   vella.LoginPrompt = False               there is no server, so no login and no network
//   vella.Compression, CommunicationType    traffic to compress or route
//   vellamor.DatabaseName = 'vella'         the table opens through AdsConnection
//   vellamor.TableType = ttAdsNTX           DBF tables of the NTX kind are the only kind
//   vellamor.AdsLockType = Compatible       the locks of Clipper-compatible programs, taken record
//                                           by record while editing, are the only locks
//   vellamor.AdsFreshRecordCount = True     RecordCount always takes the count fresh from the file
//   vellamor.StoreActive = True             no form is stored here; the table opens in code
//   Application.MainFormOnTaskBar = True    (the program file) every top-level window has its
//                                           own taskbar entry on this platform
TForm1Components::TForm1Components()
    : vella(std::make_unique<TAdsConnection>()),
      vellamor(std::make_unique<TAdsTable>("vellamor")),
      dsmor(std::make_unique<TDataSource>()) {
  // vellamor.dbf in the connection's directory, shared, character data in OEM 850; nothing
  // connects or opens before "Prüfung".
  vellamor->AdsConnection = vella.get();
  vellamor->TableName = "vellamor";
  vellamor->AdsTableOptions.AdsCharType = TAdsCharType::OEM;

  // AutoEdit and Enabled keep their defaults: typing in the grid edits the current record.
  dsmor->SetDataSet(vellamor.get());
}

void TForm1Components::OpenTable(const std::string& directory) {
  vella->SetConnectPath(directory);
  vella->Connect();
  try {
    vellamor->Open();
  } catch (...) {
    // Open has closed the table again; releasing the connection lets the user correct Edit1
    // and check again instead of being locked out until the next start.
    vella->Disconnect();
    throw;
  }
}
