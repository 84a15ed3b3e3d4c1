#include "unit1_components.h"

TForm1Components::TForm1Components()
    : vella(std::make_unique<TAdsConnection>()),
      vellamor(std::make_unique<TAdsTable>("vellamor")),
      dsmor(std::make_unique<TDataSource>()) {
  // Local server only, no login; nothing connects before "Prüfung".
  vella->AdsServerTypes = {TAdsServerType::stADS_LOCAL};
  vella->LoginPrompt = false;
  vella->Compression = TAdsCompressionType::ccAdsCompressionNotSet;
  vella->CommunicationType = TAdsCommunicationType::ctAdsDefault;

  // vellamor.dbf in the connection's directory, shared, no index, the locks of the Clipper
  // programs that share the file, character data in OEM 850; closed at start.
  vellamor->AdsConnection = vella.get();
  vellamor->DatabaseName = "vella";
  vellamor->TableName = "vellamor";
  vellamor->TableType = TAdsTableType::ttAdsNTX;
  vellamor->AdsTableOptions.AdsLockType = TAdsLockType::Compatible;
  vellamor->AdsTableOptions.AdsCharType = TAdsCharType::OEM;
  vellamor->AdsTableOptions.AdsFreshRecordCount = true;
  vellamor->StoreActive = true;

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
