#include "table_opener.h"

#include "path_names.h"

// The window's settings on the old platform that have no knob here, because what they chose is
// the only behaviour this platform has. They are listed in this one place, so that nobody looks
// for them in the layers below:
//   connection.AdsServerTypes = [stADS_LOCAL]    the engine is a library on the local file system:
//   connection.LoginPrompt = False               there is no server, so no login and no network
//   connection.Compression, CommunicationType    traffic to compress or route
//   vellamor.DatabaseName = 'connection'         the table opens through AdsConnection
//   vellamor.TableType = ttAdsNTX           DBF tables of the NTX kind are the only kind
//   vellamor.AdsLockType = Compatible       the locks of Clipper-compatible programs, taken record
//                                           by record while editing, are the only locks
//   vellamor.AdsFreshRecordCount = True     RecordCount always takes the count fresh from the file
//   vellamor.StoreActive = True             no form is stored here; the table opens in code
//   Application.MainFormOnTaskBar = True    (the program file) every top-level window has its
//                                           own taskbar entry on this platform
TableOpener::TableOpener()
    : connection(std::make_unique<TAdsConnection>()),
      table(std::make_unique<TAdsTable>("vellamor")),
      dataSource(std::make_unique<TDataSource>()) {
  // vellamor.dbf in the connection's directory, shared, character data in OEM 850; nothing
  // connects or opens before "Prüfung".
  table->AdsConnection = connection.get();
  table->TableName = "vellamor";
  table->AdsTableOptions.AdsCharType = TAdsCharType::OEM;

  // AutoEdit and Enabled keep their defaults: typing in the grid edits the current record.
  dataSource->SetDataSet(table.get());
}

void TableOpener::OpenTable(const std::string& directory) {
  connection->SetConnectPath(directory);
  connection->Connect();
  try {
    table->Open();
  } catch (...) {
    // Open has closed the table again; releasing the connection lets the user correct
    // tableDirectoryEdit and check again instead of being locked out until the next start.
    connection->Disconnect();
    throw;
  }
}

std::shared_ptr<TAdsTable> OpenTableFile(const std::string& tableFile) {
  // A log written by hand may separate with "/" on Windows too.
  const std::string file = ace::NormalizeSeparators(tableFile);
  auto components = std::make_shared<TableOpener>();
  components->table->TableName = ace::FileNameOf(file);
  components->OpenTable(ace::DirectoryOf(file));
  return std::shared_ptr<TAdsTable>(components, components->table.get());
}
