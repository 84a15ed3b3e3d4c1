// ads_table_open.cpp - TAdsTable: the table path, the settings handed to the engine, opening and
// closing, and the fields made from the header.
#include <cstring>
#include <optional>

#include "ads_connection.h"
#include "ads_table.h"
#include "ads_table_impl.h"
#include "ansi_text.h"
#include "engine_failure.h"

namespace {

// The name buffer in CreateFields is one byte longer than this and zeroed, so a name that fills
// all the room still ends in a zero byte.
constexpr UNSIGNED16 kFieldNameRoom = 256;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// One trailing separator of either kind is dropped before the backslash is added: "D:\data/" with
// TableName "KUNDEN.DBF" gives "D:\data\KUNDEN.DBF".
std::string TAdsTable::TablePath() const {
  std::string directory = AdsConnection == nullptr ? std::string() : AdsConnection->ConnectPath();
  if (directory.size() > 1 && IsSeparator(directory.back())) directory.pop_back();
  return directory + "\\" + TableName;
}

void TAdsTable::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close();
  }
}

// The order matters: the engine's handle comes first, CreateFields then sets the record length
// that reading a record needs, and BrowseAt comes last because it sets the browse state. A failure
// at any step closes a handle already stored, drops the fields made so far and reaches the caller.
void TAdsTable::Open() {
  if (Active()) return;
  try {
    OpenThroughEngine();
    CreateFields();
    const std::uint32_t count = RecordCount();
    // With three records this stands on record 1 with only bof set; an empty table gets record
    // number 0 and both flags.
    BrowseAt(count > 0 ? 1 : 0, {.bof = true, .eof = count == 0}, Reading::kNow);
  } catch (...) {
    BecomeInactive();  // the failure that stopped the open is the one to report
    throw;
  }
  // Outside the try block, so an exception from a notified source does not close the table again.
  NotifySources(TDataEvent::deActiveChanged);
}

// Only what the engine implements is accepted; anything else is refused before the file is
// touched, rather than opened with settings other than those asked for.
void TAdsTable::OpenThroughEngine() {
  if (AdsConnection == nullptr) RaiseError("Keine Verbindung (AdsConnection) zugeordnet");
  if (!AdsConnection->IsConnected()) {
    RaiseError("Die Verbindung ist nicht hergestellt; die Tabelle kann nicht geöffnet werden");
  }
  if (TableType != TAdsTableType::ttAdsNTX) {
    RaiseError("Tabellentyp nicht unterstützt: nur ttAdsNTX (DBF-Tabellen zu NTX-Indizes)");
  }
  if (AdsTableOptions.AdsLockType != TAdsLockType::Compatible) {
    RaiseError(
        "Sperrverfahren nicht unterstützt: nur Compatible (die Sperren Clipper-kompatibler "
        "Programme)");
  }
  if (AdsTableOptions.AdsRecordLockingMode != TAdsRecordLockingMode::lmPessimistic) {
    RaiseError("Sperrmodus nicht unterstützt: nur lmPessimistic (Sperre beim Bearbeiten)");
  }
  if (!IndexFiles.empty() || !IndexName.empty()) {
    RaiseError("Indizes werden nicht unterstützt: IndexFiles und IndexName müssen leer sein");
  }
  const std::string path = TablePath();
  // The path is encoded as ANSI even for an OEM table; the character setting below concerns the
  // table's data.
  const ansi_text::Encoded ansiPath = ansi_text::FromUtf8(path, false);
  if (ansiPath.unstorable) {
    RaiseError("Der Tabellenpfad enthält das Zeichen " +
               ansi_text::DescribeCharacter(*ansiPath.unstorable) +
               ", das im ANSI-Zeichensatz nicht darstellbar ist: " + path);
  }
  const UNSIGNED16 charType = IsOemTable() ? ADS_OEM : ADS_ANSI;
  const UNSIGNED16 rights = AdsTableOptions.AdsRightsCheck ? ADS_CHECKRIGHTS : ADS_IGNORERIGHTS;
  UNSIGNED32 options = 0;
  if (Exclusive) options |= ADS_EXCLUSIVE;
  // Either switch is enough: a read-only connection makes each of its tables read-only.
  if (ReadOnly || AdsConnection->ReadOnly) options |= ADS_READONLY;
  ADSHANDLE handle = 0;
  // The handle goes into a local first, so a failed open leaves impl_->handle at 0 and
  // BecomeInactive has nothing to close.
  CheckEngine(AdsOpenTable(AdsConnection->Handle(), ansiPath.bytes.c_str(), nullptr, ADS_NTX,
                           charType, ADS_COMPATIBLE_LOCKING, rights, options, &handle));
  impl_->handle = handle;
}

// Appends to fields_, which must be empty on entry; BecomeInactive clears it at each close. The
// engine counts fields from 1 and fields_ from 0, so Field(0) has fieldNo 1.
void TAdsTable::CreateFields() {
  UNSIGNED16 count = 0;
  CheckEngine(AdsGetNumFields(impl_->handle, &count));
  CheckEngine(AdsGetRecordLength(impl_->handle, &impl_->recordLength));
  for (UNSIGNED16 fieldNo = 1; fieldNo <= count; ++fieldNo) {
    char name[kFieldNameRoom + 1] = {};
    // Room on the way in, the name's length on the way out, hence set anew for each field.
    UNSIGNED16 nameLength = kFieldNameRoom;
    UNSIGNED16 type = 0;
    TFieldDef def;
    def.fieldNo = fieldNo;
    CheckEngine(AdsGetFieldName(impl_->handle, fieldNo, name, &nameLength));
    CheckEngine(AdsGetFieldType(impl_->handle, fieldNo, &type));
    CheckEngine(AdsGetFieldLength(impl_->handle, fieldNo, &def.width));
    CheckEngine(AdsGetFieldDecimals(impl_->handle, fieldNo, &def.decimals));
    CheckEngine(AdsGetFieldOffset(impl_->handle, fieldNo, &def.offset));
    def.name = ansi_text::ToUtf8(std::string_view(name, strnlen(name, nameLength)), IsOemTable());
    def.typeLetter = static_cast<char>(type);
    fields_.push_back(std::make_unique<TField>(*this, std::move(def)));
  }
}

void TAdsTable::Close() {
  if (!Active()) return;
  // A failed close is held back until the sources have been told, since the table is inactive by
  // then either way.
  const std::optional<EAdsDatabaseError> failure = BecomeInactive();
  NotifySources(TDataEvent::deActiveChanged);
  if (failure) throw *failure;
}
