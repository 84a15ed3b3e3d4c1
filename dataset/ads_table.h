// ads_table.h - TAdsTable: one DBF table opened through a TAdsConnection, with the data set's
// state machine, its current record, its fields and the events its data sources receive.
//
// States: dsInactive (closed) -> Open -> dsBrowse; dsBrowse -> Edit -> dsEdit; dsBrowse ->
// Insert/Append -> dsInsert; dsEdit/dsInsert -> Post or Cancel -> dsBrowse; any -> Close ->
// dsInactive. Moving (First, Last, Next, Prior, MoveBy, SetRecNo), Insert and Refresh first
// leave edit or insert mode as CheckBrowseMode does: the data sources are told deUpdateRecord
// (a control's pending text reaches its field), then a modified record is posted, an unmodified
// one cancelled. Close drops a pending edit or insert unwritten. Without an index the records
// come in file order, so a record's number is its row.
//
// The end-of-table flag Eof() is set while the table is closed, when the open table has no
// record, after Next from the last record (which stays current), after Last and StandAtEnd. It is
// cleared when a record becomes current any other way: a step that reaches a record, First, the
// opening of a table that has records, Post, Refresh.
//
// Cost of a step: Next, Prior and MoveBy read nothing; the record they reach is read when its
// bytes are first asked for (a field, DisplayTextAt, IsDeleted), and Edit reads it under its lock
// anyway; a record that cannot be read raises there. The jumps (First, Last, SetRecNo) read the
// record they reach at once. A move takes the record count fresh only when it would go past the
// count last taken: records of a shared DBF are only ever appended, so a number below it stays
// valid.
//
// Errors raised by table operations are EDatabaseError (EAdsDatabaseError for engine failures)
// whose message is "<Name>: <the error's own text>".
#ifndef VELLAMOR_DATASET_ADS_TABLE_H
#define VELLAMOR_DATASET_ADS_TABLE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads_indexes.h"
#include "data_source.h"
#include "exceptions.h"
#include "field.h"

class TAdsConnection;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TAdsCharType { ANSI, OEM };

struct TAdsTableOptions {
  // The code page of the character fields in the file: OEM 850 or ANSI 1252 (ADS_OEM, ADS_ANSI).
  TAdsCharType AdsCharType = TAdsCharType::ANSI;
  // True: a file the user may not read and write is refused; false: it opens read-only
  // (ADS_CHECKRIGHTS, ADS_IGNORERIGHTS).
  bool AdsRightsCheck = true;
};

class TAdsTable {
 public:
  explicit TAdsTable(std::string name);  // the component's name, in front of its errors
  ~TAdsTable();                          // closes; detaches its data sources
  TAdsTable(const TAdsTable&) = delete;
  TAdsTable& operator=(const TAdsTable&) = delete;

  const std::string& Name() const { return name_; }

  // Settings; they take effect at the next Open. The table is a DBF of the NTX kind, read in
  // file order without an index, and locked as Clipper-compatible programs lock it, record by
  // record while it is edited: the engine knows no other kind, index use or locking.
  TAdsConnection* AdsConnection = nullptr;
  std::string TableName;  // the table's name within the connection's directory (AdsOpenTable)
  TAdsTableOptions AdsTableOptions;
  bool Exclusive = false;
  bool ReadOnly = false;

  bool Active() const { return state_ != TDataSetState::dsInactive; }
  // Nothing when open. Opens the table through the connection (which must be connected),
  // creates the fields from the header and makes the first record current. Any failure closes
  // the table again and raises. Exclusive and ReadOnly (of the table or the connection) become
  // the engine's ADS_EXCLUSIVE and ADS_READONLY.
  void Open();
  void Close();  // nothing when closed; drops a pending edit or insert

  TDataSetState State() const { return state_; }
  bool Eof() const { return eof_; }
  // True while a field was set in the pending edit or insert.
  bool Modified() const { return modified_; }
  // The FieldNos of the fields set in the pending edit or insert, in header order.
  std::vector<int> ChangedFieldNos() const;
  // dsEdit or dsInsert: a record is pending.
  bool Editing() const {
    return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
  }

  void First();
  void Last();
  // As Last, but reading nothing, neither the record nor the count: the last record of the count
  // last taken becomes current, read when asked for. A run stopped by a failing disk stands at
  // the end this way, so that a further click walks nothing twice.
  void StandAtEnd();
  void Next();
  void Prior();
  int MoveBy(int distance);  // the distance actually moved

  // The current record's number: from 1; in insert mode the row at which the grid shows the new
  // record (one past the records of the file); 0 when closed or empty.
  std::uint32_t RecNo() const { return recNo_; }
  // Makes record recno current (1 .. RecordCount(), else an error naming both); neither end
  // reached.
  void SetRecNo(std::uint32_t recno);
  // The records of the file, taken fresh from the engine; 0 when closed.
  std::uint32_t RecordCount() const;

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Field(int index) const;  // from 0, header order
  // Case-insensitive. FieldByName raises "Das Feld '<name>' wurde nicht gefunden" for a field
  // the table lacks; FindField returns null.
  TField* FieldByName(std::string_view name) const;
  TField* FindField(std::string_view name) const;

  // Pessimistic: locks the current record (AdsLockRecord) and reads it again (AdsGetRecord).
  // Nothing when already in edit or insert mode. A refused lock raises the engine's text and
  // the table stays browsing. Closed table: "Operation bei geschlossener Datenmenge nicht
  // ausführbar". An empty table has no record to lock: Edit begins an insert instead.
  void Edit();
  // A new blank record, current, shown after the last one; it reaches the file at Post as the
  // new last record (without an index there is nowhere else to put it).
  void Insert();
  void Append();
  // First tells the data sources deUpdateRecord, so that text still in a control's editor
  // reaches its field (a refusal raises from here, nothing written); then writes the changed
  // fields of the pending edit: AdsGotoRecord, AdsSetField for each changed
  // field (AdsSetEmpty when its bytes are all blanks), AdsWriteRecord, AdsUnlockRecord; for an
  // insert AdsAppendRecord instead of AdsGotoRecord. Back to browsing on the same record, Eof
  // cleared. Nothing when browsing. On failure the table stays in edit or insert mode with its
  // lock; an insert whose record was already appended writes that record at the next Post
  // rather than appending another. Before anything is written, the indexes beside the table
  // (Indexes, checked at the first write) are asked whether the write leaves one of the table's
  // behind (TAdsIndexes::NotKeptFor: an index not kept whose key names a field set, or any such
  // index for a new record): then OnIndexesNotKept decides, and without a handler the write
  // raises EIndexesNotKept; nothing is written then, and the edit stays as it is.
  void Post();
  // What the user decides when a write would leave indexes of the table behind: the choices to
  // add to those made so far (an index to leave, an order to keep it in), or nothing, and then
  // the write is aborted silently (EAbort) with the edit as it is. The window asks the user; a
  // run, which decides before its first write, has none while it walks.
  std::function<std::optional<TIndexChoices>(const std::vector<TIndexInfo>&)> OnIndexesNotKept;
  // Tells the data sources deUpdateRecord: text still in a control's editor reaches its field
  // (a refusal raises from here). Post does it first; the table stays in its mode.
  void UpdateRecord();
  // Drops the pending edit (releasing the lock) or insert; back to browsing. Nothing when
  // browsing or closed.
  void Cancel();
  // Posts a pending edit, then marks the current record deleted under its lock; it stays
  // visible and current. In insert mode it cancels the insert. An empty table is an error.
  void Delete();
  bool IsDeleted() const;  // the current record's deletion mark
  // Needs an open table; leaves edit mode like a move; reads the current record again
  // (AdsRefreshRecord, 5068 ignored), drops the window of records, keeps the current record,
  // clears Eof, tells the data sources deDataSetChanged.
  void Refresh();
  // Closed: the closed-table error. Edit or insert mode: deUpdateRecord, then Post when the
  // record is modified (deUpdateRecord is not sent twice), else Cancel.
  void CheckBrowseMode();
  // Puts what was written through this table on stable storage (AdsFlushFileBuffers).
  void FlushFileBuffers();
  // After records were written beside the cursor (BatchWriter): what the table read of any
  // record is dropped, record recno becomes current as after a step (read when asked for; beyond
  // the last record, the last one with the end-of-table flag set), and the data sources are told
  // deDataSetChanged (while the controls are disabled, at the last EnableControls). So a run
  // lets the grid follow it. Needs browse mode.
  void FollowWrites(std::uint32_t recno);

  // One run at a time per table: takes this table's run lock (a byte of the table file that
  // Clipper-compatible programs never lock; see engine/README.md) and checks that the file behind
  // the table's path is still the open one. Raises the engine's error (AE_LOCK_FAILED) naming what
  // holds the lock, another run or another program's lock on the whole table; the replaced-file
  // error when the file was replaced.
  void BeginRun();
  void EndRun();  // releases it; nothing when not held; never raises

  // Random access for data-aware controls, without moving the current record and without reading
  // more than a bounded window of records around those asked for. recno from 1; RecNo() in edit
  // or insert mode gives the pending record. A record that cannot be read (gone, or the file
  // changed under the table) reads as empty and raises nothing: a control reads while it paints;
  // the next operation on the table reports the failure.
  std::string DisplayTextAt(std::uint32_t recno, const TField& field);
  bool IsDeletedAt(std::uint32_t recno);

  // Reading without moving: a pass over the table that changes nothing (the run's forecast).
  // Calls each(recno, raw record bytes as AdsGetRecord gives them) for the records from `first`
  // to the last, or until a call returns false, reading about a megabyte of records at a time
  // without locks (memory stays bounded whatever the table's size); the current record, its
  // buffers and the state stay as they are. The bytes are valid during the call only. Records
  // appended meanwhile are read too.
  void ScanRecords(std::uint32_t first,
                   const std::function<bool(std::uint32_t, std::string_view)>& each) const;
  // The path (UTF-8) of the open table file, as the engine opened it: absolute and normalized
  // when the table was opened, whatever the current directory is now.
  std::string TableFileName() const;
  // The Clipper indexes beside the open table, opened at the first call: from then on every
  // record the table writes or appends has its keys kept in them by the engine. Closed with the
  // table.
  TAdsIndexes& Indexes();

  // Used by TField and TDataSource.
  std::string_view CurrentRecordBytes() const;  // the edit buffer while editing or inserting
  // In edit mode, the current record as Edit read it under its lock, before any field was set:
  // what the file holds (the old keys of the Clipper indexes, ads_indexes.h). Empty otherwise.
  std::string_view LockedRecordBytes() const;
  void SetFieldBytes(const TField& field, std::string_view ansiBytes);  // edit buffer, marks it
  bool IsOemTable() const { return AdsTableOptions.AdsCharType == TAdsCharType::OEM; }
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  // While controls are disabled (the calls nest), the data sources hear of nothing, not even
  // deUpdateRecord: text a control holds but has not put into its field must be brought in
  // (UpdateRecord) before they are disabled. The last EnableControls tells them deDataSetChanged
  // (deActiveChanged when the table was opened or closed meanwhile), so they show the table as
  // it then stands. A walk over many records spares the controls their work for every
  // record this way.
  void DisableControls() { ++disabledControls_; }
  void EnableControls();
  bool ControlsDisabled() const { return disabledControls_ > 0; }
  [[noreturn]] void RaiseError(const std::string& ownText) const;  // "<Name>: <ownText>"

 private:
  struct Impl;  // the engine's handle and the record buffers; defined in ads_table.cpp

  // The transitions of the state machine, as the table in state_machine_test.cpp lists them;
  // they alone assign state_, eof_ and bof_.
  struct Ends {  // the end-of-table flags a transition leaves
    bool bof = false;
    bool eof = false;
  };
  enum class Reading {  // when the bytes of the record that becomes current are read
    kNow,
    kWhenAsked,  // a step: Edit reads the record under its lock anyway
    kKept,       // they are already in the current-record buffer
  };
  void BrowseAt(std::uint32_t recno, Ends ends, Reading reading);  // 0: the table has no record
  void BeginEdit();                     // dsBrowse -> dsEdit on the current record
  void BeginInsert(std::uint32_t row);  // dsBrowse -> dsInsert, a blank record at `row`
  // dsEdit or dsInsert -> dsBrowse at recno; the edit buffer is dropped, the current-record
  // buffer holds what the caller put there.
  void EndEditing(std::uint32_t recno, Ends ends);
  // Any state -> dsInactive: the engine's handle closed, fields and buffers gone. Returns the
  // close's failure, which Close reports and a failed Open drops for its own.
  std::optional<EAdsDatabaseError> BecomeInactive();

  void CheckActive() const;                    // raises the closed-table error
  void CheckEngine(std::uint32_t code) const;  // raises "<Name>: <engine text>" for a failure
  void OpenThroughEngine();
  void CreateFields();
  std::string GetEngineRecord() const;                // the engine's copy of its current record
  void GetEngineRecord(std::string& into) const;      // the same, into the room `into` has
  std::string ReadRecord(std::uint32_t recno) const;  // moves the engine's cursor, not RecNo()
  void ReadCurrent() const;  // reads the current record unless already read
  // The record count last taken, taken fresh only when `recno` lies beyond it.
  std::uint32_t RecordCountCovering(std::int64_t recno) const;
  std::string_view RecordBytesAt(std::uint32_t recno);  // through the window of records
  void WritePending();                                  // PostEdit or PostInsert
  void PostEdit();
  void PostInsert();
  void WriteChangedFields();  // into the engine's current record, then to the file
  // Before a pending record is written: the indexes it would leave behind, decided or refused.
  void CheckIndexesBeforeWrite(bool inserting);
  // The same for record recno going from `before` (as read under its lock; empty: a new record)
  // to `after` in `fields`; also a BatchWriter's write.
  void CheckIndexesBeforeWrite(std::uint32_t recno, std::string_view before, std::string_view after,
                               const std::vector<int>& fields, bool inserting);
  // Tells the data sources. While the controls are disabled, a walk's steps tell them nothing the
  // last enable does not make up for, so the test that says so is all such a step costs.
  void NotifySources(TDataEvent event, const TField* field = nullptr) {
    const bool caughtUpLater =
        event != TDataEvent::deDataSetChanged && event != TDataEvent::deActiveChanged;
    if (ControlsDisabled() && caughtUpLater) return;
    NotifySourcesNow(event, field);
  }
  void NotifySourcesNow(TDataEvent event, const TField* field);
  std::string name_;
  TDataSetState state_ = TDataSetState::dsInactive;
  bool eof_ = true;
  bool bof_ = true;
  bool modified_ = false;
  std::uint32_t recNo_ = 0;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TDataSource*> sources_;
  int disabledControls_ = 0;
  bool openedOrClosedWhileDisabled_ = false;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<TAdsIndexes> indexes_;  // opened by Indexes()

  // Open the indexes beside the table, and rewrite its records, through its handle.
  friend class TAdsIndexes;
  friend class BatchWriter;
  std::uintptr_t EngineHandle() const;  // 0 while closed
};

#endif
