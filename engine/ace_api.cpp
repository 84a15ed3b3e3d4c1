// The C boundary: handles, argument checks, and the turn of error values into the thread's last
// error text (UTF-8). Paths pass unchanged in both directions (ace.h). Nothing throws past this
// file.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ace.h"
#include "connection.h"
#include "ntx_index_set.h"
#include "table.h"

namespace {

using ace::Error;
using ace::MakeError;
using ace::Status;
using ace::Table;

// Kept per thread, so AdsGetLastError has to be asked on the thread whose call failed. Only Fail
// writes it: a call that succeeds leaves code and text of the previous failure standing, so the
// return value, not this, tells whether the latest call worked.
struct LastError {
  UNSIGNED32 code = AE_SUCCESS;
  std::string text;  // UTF-8
};
thread_local LastError lastError;

// One mutex guards all three maps and the handle counter. The entries refer to each other by
// handle, not by pointer, so they have to change together under one lock: a table listed in a
// connection is also in tables, and an entry in indexSets names a table that is still in tables.
struct Registry {
  std::mutex mutex;
  // One counter serves connections, tables and index sets alike. If the first connection gets
  // 0x1000, a table opened next gets 0x1001, so a handle passed to the wrong kind of call misses
  // in that map and is reported as invalid. Closing does not step the counter back.
  ADSHANDLE next = 0x1000;
  struct Connection {
    std::string directory;          // absolute, as CheckConnectPath found it
    std::vector<ADSHANDLE> tables;  // open through it
  };
  std::unordered_map<ADSHANDLE, Connection> connections;
  // The table is shared so that a thread still inside a call on it keeps it alive after the entry
  // is erased. The connection handle leads back to the list the table has to be removed from on
  // closing.
  struct OpenTable {
    std::shared_ptr<Table> table;
    ADSHANDLE connection;
  };
  std::unordered_map<ADSHANDLE, OpenTable> tables;
  // Shared for the same reason as a table: WithIndexes copies the pointer and works on the set
  // after releasing the mutex. The table handle is what TakeIndexSetsOf matches on.
  struct OpenIndexes {
    std::shared_ptr<ace::ntx::IndexSet> set;
    ADSHANDLE table;
  };
  std::unordered_map<ADSHANDLE, OpenIndexes> indexSets;

  // Takes the index sets of a table out (called with the mutex held), for closing.
  std::vector<std::shared_ptr<ace::ntx::IndexSet>> TakeIndexSetsOf(ADSHANDLE table) {
    // The sets are handed to the caller instead of being closed here, so that closing them can
    // happen after the mutex is released.
    std::vector<std::shared_ptr<ace::ntx::IndexSet>> taken;
    for (auto it = indexSets.begin(); it != indexSets.end();) {
      if (it->second.table == table) {
        taken.push_back(std::move(it->second.set));
        // erase returns the next valid iterator, so the loop advances either here or in the else
        // branch; advancing in both places would skip an entry.
        it = indexSets.erase(it);
      } else {
        ++it;
      }
    }
    return taken;
  }
};

// Built on first use; C++ makes the initialisation of a local static safe when several threads
// arrive at once.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The failures' side of the calls, kept out of line: the per-record path inlines only the test
// for success.
[[gnu::cold, gnu::noinline]] UNSIGNED32 Fail(const Status& status) {
  lastError.code = status.code();
  lastError.text = ace::Render(status.error());
  return status.code();
}

// Success returns without touching lastError, which spares the per-record path a thread-local
// write and a string assignment.
inline UNSIGNED32 Finish(const Status& status) { return status.ok() ? AE_SUCCESS : Fail(status); }

// Inlined into each entry point, whose own instance it is anyway: a call and its closure less on
// every call of the per-record path.
template <typename Body>
[[gnu::always_inline]] inline UNSIGNED32 Guarded(Body&& body) noexcept {
  // The function is noexcept, so an exception leaving it would end the process. Both handlers turn
  // what was thrown into a Status and send it through Finish, so the caller gets AE_INTERNAL_ERROR
  // and a matching text just as for an ordinary failure.
  try {
    return Finish(body());
  } catch (const std::bad_alloc&) {
    return Finish(MakeError(AE_INTERNAL_ERROR, "Zu wenig Arbeitsspeicher"));
  } catch (...) {
    return Finish(MakeError(AE_INTERNAL_ERROR, "Interner Fehler der Tabellen-Engine"));
  }
}

// Building the message allocates, so it sits apart from the null test in NeedPointer, which runs
// on nearly every call and normally passes.
[[gnu::cold, gnu::noinline]] Status NullArgument(const char* argument) {
  return MakeError(AE_INVALID_ARGUMENT, ace::Format("Das Argument %s ist NULL", argument));
}

inline Status NeedPointer(const void* pointer, const char* argument) {
  return pointer != nullptr ? Status::Ok() : NullArgument(argument);
}

// With argument "charType", value 7 and the list given in AdsOpenTable, the text becomes "Das
// Argument charType hat den Wert 7; erlaubt: 1 (ANSI), 2 (OEM)". The allowed text is copied into
// the message, so it may be a temporary of the caller.
Error BadValue(const char* argument, unsigned value, const char* allowed) {
  return MakeError(AE_INVALID_ARGUMENT, ace::Format("Das Argument %s hat den Wert ", argument) +
                                            std::to_string(value) + "; erlaubt: " + allowed);
}

// The parameter what is the German noun phrase that opens the sentence, including its article. An
// unknown handle and one already closed give the same message, because the registry keeps no trace
// of closed handles.
Error InvalidHandle(ADSHANDLE handle, const char* what) {
  return MakeError(AE_INVALID_HANDLE, ace::Format("%s ", what) + std::to_string(handle) +
                                          " ist ungültig oder schon geschlossen");
}

// Every call on a table looks its handle up; the last lookup of each thread is kept until any
// table is closed (which bumps the generation), so the per-record path takes no mutex.
std::atomic<std::uint64_t> tablesGeneration{0};

// An entry counts only while its generation equals tablesGeneration. The pointer owns nothing;
// lastLookupOwner holds the matching reference, so the two are always set together.
struct CachedLookup {
  ADSHANDLE handle = 0;
  std::uint64_t generation = 0;
  Table* table = nullptr;
};
// Initial-exec: the library is linked, not loaded later, so the variable sits in the static TLS
// block and each call reaches it without a lookup through the dynamic linker. Trivially
// destructible, so that reaching it needs no guard of its own either.
thread_local CachedLookup lastLookup __attribute__((tls_model("initial-exec")));
// Keeps the table of the last lookup alive while this thread may still be inside a call on it,
// should another thread close it meanwhile; touched only when the lookup misses.
thread_local std::shared_ptr<Table> lastLookupOwner;

// The slow path of FindTable. An unknown handle returns before the cache is touched, so the
// previous entry and its owner stay as they were.
[[gnu::noinline]] Status FindTableInRegistry(ADSHANDLE handle, Table** table) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  const auto found = r.tables.find(handle);
  if (found == r.tables.end()) return InvalidHandle(handle, "Das Tabellen-Handle");
  // This drops the thread's reference to the table of its previous lookup. A table closed
  // elsewhere can therefore stay in memory until this thread looks up another one or ends; its
  // Close has been called by then or will be, independently of the destructor.
  lastLookupOwner = found->second.table;
  // Relaxed is enough here: ForgetTable runs with this same mutex held, so the generation cannot
  // change between finding the table and storing the entry.
  lastLookup =
      CachedLookup{handle, tablesGeneration.load(std::memory_order_relaxed), lastLookupOwner.get()};
  *table = lastLookup.table;
  return Status::Ok();
}

// The hit path costs one atomic load and two comparisons. A close of any table, even an unrelated
// one, changes the generation, so each thread's next lookup goes through the registry once and
// then hits again.
inline Status FindTable(ADSHANDLE handle, Table** table) {
  const std::uint64_t generation = tablesGeneration.load(std::memory_order_acquire);
  // The test for 0 matters on a fresh thread: its cache holds handle 0 and generation 0, which
  // would match a passed handle of 0 before any table was closed and hand out a null table.
  if (handle != 0 && lastLookup.handle == handle && lastLookup.generation == generation) {
    *table = lastLookup.table;
    return Status::Ok();
  }
  return FindTableInRegistry(handle, table);
}

// Called with the registry's mutex held, after the table left the registry.
void ForgetTable() { tablesGeneration.fetch_add(1, std::memory_order_acq_rel); }

// The shared frame of the table calls: look up the handle, run the body on the table, turn its
// Status into a return code. The handle is checked before the body's own arguments, so a bad
// handle is reported ahead of a null pointer. The registry mutex is not held while the body runs.
template <typename Body>
[[gnu::always_inline]] inline UNSIGNED32 WithTable(ADSHANDLE handle, Body&& body) noexcept {
  return Guarded([&]() -> Status {
    Table* table = nullptr;
    ACE_RETURN_IF_ERROR(FindTable(handle, &table));
    return body(*table);
  });
}

// Copies text NUL-terminated; AE_BUFFER_TOO_SMALL with the room needed in *length.
Status CopyName(const std::string& text, char* out, UNSIGNED16* length) {
  // Both pointers are tested before *length is read below.
  ACE_RETURN_IF_ERROR(NeedPointer(out, "name"));
  ACE_RETURN_IF_ERROR(NeedPointer(length, "length"));
  // On entry *length is the buffer size including the NUL, on success it is the text length
  // without it. For "KUNDE" a size of 5 fails and comes back as 6; a size of 6 succeeds and comes
  // back as 5. A caller reusing the buffer has to set the size again before each call.
  if (*length < text.size() + 1) {
    *length = static_cast<UNSIGNED16>(text.size() + 1);
    return MakeError(AE_BUFFER_TOO_SMALL, "Der Puffer für den Namen ist zu klein");
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  *length = static_cast<UNSIGNED16>(text.size());
  return Status::Ok();
}

// The needed size is stored before the error is returned, so a caller can ask with length 0,
// allocate and call again.
[[gnu::cold, gnu::noinline]] Status TooSmall(UNSIGNED32* length, UNSIGNED32 needed) {
  *length = needed;
  return MakeError(AE_BUFFER_TOO_SMALL,
                   "Der Puffer ist kleiner als " + std::to_string(needed) + " Bytes");
}

// Leaves *length alone when there is room. The pointer must already have passed NeedPointer, as it
// is read here without a test.
inline Status NeedRoom(UNSIGNED32* length, UNSIGNED32 needed) {
  return *length >= needed ? Status::Ok() : TooSmall(length, needed);
}

Status CloseTableEntry(const Registry::OpenTable& entry) { return entry.table->Close(); }

// Closes index sets taken out of the registry; the first failure.
Status CloseIndexSets(std::vector<std::shared_ptr<ace::ntx::IndexSet>>& sets) {
  // A default Status counts as ok until a failure replaces it. The loop goes on after a failure so
  // that the remaining sets are closed too.
  Status first;
  for (auto& set : sets) {
    Status closed = set->Close();
    if (first.ok() && !closed.ok()) first = std::move(closed);
  }
  return first;
}

// The counterpart of WithTable for index sets, without a per-thread cache: each call takes the
// mutex for the lookup.
template <typename Body>
UNSIGNED32 WithIndexes(ADSHANDLE handle, Body&& body) noexcept {
  return Guarded([&]() -> Status {
    std::shared_ptr<ace::ntx::IndexSet> set;
    {
      Registry& r = TheRegistry();
      std::lock_guard<std::mutex> guard(r.mutex);
      const auto found = r.indexSets.find(handle);
      if (found == r.indexSets.end()) return InvalidHandle(handle, "Das Index-Handle");
      // The copied reference keeps the set alive through the body even if AdsCloseIndexes or
      // AdsCloseTable takes it out of the registry meanwhile. The inner scope ends here so that
      // the body, which may read and write files, does not block calls on other handles.
      set = found->second.set;
    }
    return body(*set);
  });
}

// One index of a set by its number from 1.
Status IndexAt(const ace::ntx::IndexSet& set, UNSIGNED32 index, const ace::ntx::Index** found) {
  // Callers count from 1, the set from 0. With 3 indexes, 1 to 3 pass and become positions 0 to 2;
  // 0 has to be refused first, because 0 - 1 would wrap round to a huge unsigned position.
  if (index == 0 || index > set.Count()) {
    return MakeError(AE_INVALID_ARGUMENT, "Es gibt keinen Index Nummer " + std::to_string(index) +
                                              " (es sind " + std::to_string(set.Count()) + ")");
  }
  *found = &set.At(index - 1);
  return Status::Ok();
}

// A record passed to the index calls: there, and of the table's record length.
Status CheckRecord(const ace::ntx::IndexSet& set, const UNSIGNED8* record, UNSIGNED32 length,
                   const char* argument) {
  ACE_RETURN_IF_ERROR(NeedPointer(record, argument));
  // The length has to match exactly, not merely suffice: the index calls receive a bare record
  // pointer afterwards and no length with it.
  const UNSIGNED32 expected = set.TableOf().Layout().recordLength;
  if (length != expected) {
    return BadValue("length", length, ("die Satzlänge " + std::to_string(expected)).c_str());
  }
  return Status::Ok();
}

// An ADS_COLLATION_* value checked by the caller as the engine's order, none for UNKNOWN.
std::optional<ace::ntx::Collation> OrderOf(UNSIGNED16 collation) {
  // Any other value also ends as no order, without an error, which is why callers have to check
  // the range first.
  if (collation == ADS_COLLATION_BYTES) return ace::ntx::Collation::kBytes;
  if (collation == ADS_COLLATION_GERMAN) return ace::ntx::Collation::kGerman;
  return std::nullopt;
}

// One property of one field into *out.
template <typename Out, typename Get>
UNSIGNED32 FieldProperty(ADSHANDLE table, UNSIGNED16 field, Out* out, const char* argument,
                         Get get) noexcept {
  return WithTable(table, [&](Table& t) -> Status {
    // Tested before the field is looked up, so a null out pointer is reported even when the field
    // number is wrong as well. If either check fails, *out stays unwritten.
    ACE_RETURN_IF_ERROR(NeedPointer(out, argument));
    const ace::FieldInfo* info = nullptr;
    ACE_RETURN_IF_ERROR(t.Field(field, &info));
    *out = get(*info);
    return Status::Ok();
  });
}

}  // namespace

extern "C" {

UNSIGNED32 AdsConnect(const char* path, ADSHANDLE* connection) {
  return Guarded([&]() -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(path, "path"));
    ACE_RETURN_IF_ERROR(NeedPointer(connection, "connection"));
    std::string directory;
    // The path is checked before the mutex is taken, so a slow file system does not hold up other
    // threads' calls.
    ACE_RETURN_IF_ERROR(ace::CheckConnectPath(ace::EngineFileSystem(), path, &directory));
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    const ADSHANDLE handle = r.next++;
    // Indexing creates the entry with an empty table list; AdsOpenTable adds to that list later.
    r.connections[handle].directory = std::move(directory);
    *connection = handle;
    return Status::Ok();
  });
}

UNSIGNED32 AdsDisconnect(ADSHANDLE connection) {
  return Guarded([&]() -> Status {
    // Everything taken out of the registry is gathered in these two lists and closed after the
    // mutex is released. From then on the handles are invalid for other threads, while the objects
    // live on through the references held here.
    std::vector<Registry::OpenTable> closing;
    std::vector<std::shared_ptr<ace::ntx::IndexSet>> closingIndexes;
    {
      Registry& r = TheRegistry();
      std::lock_guard<std::mutex> guard(r.mutex);
      const auto found = r.connections.find(connection);
      if (found == r.connections.end()) return InvalidHandle(connection, "Das Verbindungs-Handle");
      for (ADSHANDLE t : found->second.tables) {
        for (auto& set : r.TakeIndexSetsOf(t)) closingIndexes.push_back(std::move(set));
        // at() relies on the rule that each handle in a connection's list is in tables. The
        // reference has to be copied before the erase, which would otherwise drop the registry's
        // own.
        closing.push_back(r.tables.at(t));
        r.tables.erase(t);
      }
      r.connections.erase(found);
      // One step of the generation covers all tables removed in this block, since it invalidates
      // every thread's cached lookup at once.
      ForgetTable();
    }
    // Index sets go before their tables because a set works on its table (TableOf). A failure does
    // not stop the rest: everything gets closed, and the first error is the one returned.
    Status first = CloseIndexSets(closingIndexes);
    for (auto& entry : closing) {
      Status closed = CloseTableEntry(entry);
      if (first.ok() && !closed.ok()) first = std::move(closed);
    }
    return first;
  });
}

UNSIGNED32 AdsOpenTable(ADSHANDLE connection, const char* tableName, UNSIGNED16 charType,
                        UNSIGNED16 rightsCheck, UNSIGNED32 options, ADSHANDLE* table) {
  return Guarded([&]() -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(tableName, "tableName"));
    ACE_RETURN_IF_ERROR(NeedPointer(table, "table"));
    if (charType != ADS_ANSI && charType != ADS_OEM) {
      return BadValue("charType", charType, "1 (ANSI), 2 (OEM)");
    }
    if (rightsCheck != ADS_CHECKRIGHTS && rightsCheck != ADS_IGNORERIGHTS) {
      return BadValue("rightsCheck", rightsCheck, "1, 2");
    }
    // Rejects any bit besides the two known ones. Both flags may be given together, as this is a
    // mask test and not a comparison with single values.
    if ((options & ~(ADS_EXCLUSIVE | ADS_READONLY)) != 0) {
      return BadValue("options", options, "0, 1 (exklusiv), 2 (nur lesen)");
    }
    std::string directory;
    {
      Registry& r = TheRegistry();
      std::lock_guard<std::mutex> guard(r.mutex);
      const auto found = r.connections.find(connection);
      if (found == r.connections.end()) return InvalidHandle(connection, "Das Verbindungs-Handle");
      // The directory is copied because the connection may be removed as soon as the mutex is
      // released, and the reference into the map would then dangle.
      directory = found->second.directory;
    }
    ace::OpenOptions open;
    open.oem = charType == ADS_OEM;
    open.exclusive = (options & ADS_EXCLUSIVE) != 0;
    open.readOnly = (options & ADS_READONLY) != 0;
    open.checkRights = rightsCheck == ADS_CHECKRIGHTS;
    std::unique_ptr<Table> opened;
    // Opening touches the file system, so it runs without the mutex.
    ACE_RETURN_IF_ERROR(Table::Open(ace::EngineFileSystem(), ace::TablePathIn(directory, tableName),
                                    open, &opened));
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    // Looked up again, since another thread may have disconnected while the file was being opened.
    // Registering the table then would leave it with no connection to close it. On this return the
    // guard goes first and the opened table after it, because locals are destroyed in reverse
    // order.
    const auto owner = r.connections.find(connection);
    if (owner == r.connections.end()) return InvalidHandle(connection, "Das Verbindungs-Handle");
    const ADSHANDLE handle = r.next++;
    r.tables[handle] = Registry::OpenTable{std::shared_ptr<Table>(std::move(opened)), connection};
    owner->second.tables.push_back(handle);
    *table = handle;
    return Status::Ok();
  });
}

UNSIGNED32 AdsCloseTable(ADSHANDLE table) {
  return Guarded([&]() -> Status {
    Registry::OpenTable entry;
    std::vector<std::shared_ptr<ace::ntx::IndexSet>> indexes;
    {
      Registry& r = TheRegistry();
      std::lock_guard<std::mutex> guard(r.mutex);
      const auto found = r.tables.find(table);
      if (found == r.tables.end()) return InvalidHandle(table, "Das Tabellen-Handle");
      // Copied before the erase, so the table is still there to be closed once the mutex is
      // released.
      entry = found->second;
      indexes = r.TakeIndexSetsOf(table);
      r.tables.erase(found);
      ForgetTable();
      // The connection is sure to exist: AdsDisconnect removes a connection and its tables in one
      // locked step, so a table found above still has its owner. Without taking the handle off
      // this list, a later AdsDisconnect would fail at tables.at().
      auto& owned = r.connections[entry.connection].tables;
      owned.erase(std::remove(owned.begin(), owned.end(), table), owned.end());
    }
    Status indexesClosed = CloseIndexSets(indexes);
    Status closed = CloseTableEntry(entry);
    // Both closes have run by now. If both failed, the index error is returned and the table's is
    // dropped.
    return indexesClosed.ok() ? std::move(closed) : std::move(indexesClosed);
  });
}

UNSIGNED32 AdsGetLastError(UNSIGNED32* code, char* text, UNSIGNED16* length) {
  // Its own bad arguments are answered directly and not through Finish, so asking wrongly does not
  // overwrite the error being asked for. A size of 0 is refused because even an empty text needs
  // room for the NUL.
  if (code == nullptr || text == nullptr || length == nullptr || *length == 0) {
    return AE_INVALID_ARGUMENT;
  }
  *code = lastError.code;
  // One byte is kept back for the NUL. Unlike CopyName, a small buffer is no error here: the text
  // is shortened.
  std::size_t used = std::min<std::size_t>(lastError.text.size(), *length - 1u);
  // A text cut short ends before a character rather than inside one (at most 3 bytes back).
  const auto continues = [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
  };
  // For "abcü" (5 bytes, ü being C3 BC) and a size of 5, used starts at 4. Byte 4 is BC, the
  // inside of a character, so used drops to 3; byte 3 is C3, which starts one, and the loop ends
  // with "abc". The first condition skips all this when the whole text fits and also keeps the
  // index in bounds.
  for (int back = 0;
       used < lastError.text.size() && used > 0 && back < 3 && continues(lastError.text[used]);
       ++back) {
    --used;
  }
  std::memcpy(text, lastError.text.data(), used);
  text[used] = '\0';
  *length = static_cast<UNSIGNED16>(used);
  return AE_SUCCESS;
}

UNSIGNED32 AdsGetNumFields(ADSHANDLE table, UNSIGNED16* count) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(count, "count"));
    *count = static_cast<UNSIGNED16>(t.Layout().fields.size());
    return Status::Ok();
  });
}

UNSIGNED32 AdsGetFieldName(ADSHANDLE table, UNSIGNED16 field, char* name, UNSIGNED16* length) {
  return WithTable(table, [&](Table& t) -> Status {
    const ace::FieldInfo* info = nullptr;
    // The field is checked first, so a wrong number is reported rather than a buffer that is too
    // small.
    ACE_RETURN_IF_ERROR(t.Field(field, &info));
    return CopyName(t.FieldName(*info), name, length);
  });
}

UNSIGNED32 AdsGetFieldType(ADSHANDLE table, UNSIGNED16 field, UNSIGNED16* type) {
  return FieldProperty(table, field, type, "type", [](const ace::FieldInfo& f) {
    // Going through unsigned char keeps a type byte above 127 from being sign-extended into a
    // large 16-bit value where char is signed.
    return static_cast<UNSIGNED16>(static_cast<unsigned char>(f.type));
  });
}

UNSIGNED32 AdsGetFieldLength(ADSHANDLE table, UNSIGNED16 field, UNSIGNED32* width) {
  return FieldProperty(table, field, width, "width",
                       [](const ace::FieldInfo& f) { return f.width; });
}

UNSIGNED32 AdsGetFieldDecimals(ADSHANDLE table, UNSIGNED16 field, UNSIGNED16* decimals) {
  return FieldProperty(table, field, decimals, "decimals",
                       [](const ace::FieldInfo& f) { return f.decimals; });
}

UNSIGNED32 AdsGetFieldOffset(ADSHANDLE table, UNSIGNED16 field, UNSIGNED32* offset) {
  return FieldProperty(table, field, offset, "offset",
                       [](const ace::FieldInfo& f) { return f.offset; });
}

UNSIGNED32 AdsGetRecordLength(ADSHANDLE table, UNSIGNED32* length) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(length, "length"));
    *length = t.Layout().recordLength;
    return Status::Ok();
  });
}

UNSIGNED32 AdsGetRecordCount(ADSHANDLE table, UNSIGNED32* count) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(count, "count"));
    // Returned as it is, because counting can fail, unlike the field count, which comes from the
    // layout already in memory.
    return t.RecordCount(count);
  });
}

UNSIGNED32 AdsGotoTop(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.GotoTop(); });
}

UNSIGNED32 AdsGotoBottom(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.GotoBottom(); });
}

UNSIGNED32 AdsSkip(ADSHANDLE table, SIGNED32 rows) {
  return WithTable(table, [&](Table& t) { return t.Skip(rows); });
}

UNSIGNED32 AdsGotoRecord(ADSHANDLE table, UNSIGNED32 recno) {
  return WithTable(table, [&](Table& t) { return t.GotoRecord(recno); });
}

UNSIGNED32 AdsAtEOF(ADSHANDLE table, UNSIGNED16* atEof) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(atEof, "atEof"));
    *atEof = t.AtEof() ? 1 : 0;
    return Status::Ok();
  });
}

UNSIGNED32 AdsAtBOF(ADSHANDLE table, UNSIGNED16* atBof) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(atBof, "atBof"));
    *atBof = t.AtBof() ? 1 : 0;
    return Status::Ok();
  });
}

UNSIGNED32 AdsGetRecordNum(ADSHANDLE table, UNSIGNED32* recno) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(recno, "recno"));
    return t.RecordNumber(recno);
  });
}

UNSIGNED32 AdsGetRecord(ADSHANDLE table, UNSIGNED8* buffer, UNSIGNED32* length) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(buffer, "buffer"));
    ACE_RETURN_IF_ERROR(NeedPointer(length, "length"));
    // Checked before reading, so a small buffer gets the needed size back and no record data is
    // written.
    ACE_RETURN_IF_ERROR(NeedRoom(length, t.Layout().recordLength));
    return t.ReadRecord(buffer, length);
  });
}

UNSIGNED32 AdsGetField(ADSHANDLE table, UNSIGNED16 field, UNSIGNED8* buffer, UNSIGNED32* length) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(buffer, "buffer"));
    ACE_RETURN_IF_ERROR(NeedPointer(length, "length"));
    const ace::FieldInfo* info = nullptr;
    ACE_RETURN_IF_ERROR(t.Field(field, &info));
    // The room needed is the field's full width in the record, whatever the length of the content
    // now in it.
    ACE_RETURN_IF_ERROR(NeedRoom(length, info->width));
    return t.ReadField(field, buffer, length);
  });
}

UNSIGNED32 AdsIsRecordDeleted(ADSHANDLE table, UNSIGNED16* deleted) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(deleted, "deleted"));
    // IsDeleted writes a bool while callers get a 16-bit 0 or 1; the local also leaves *deleted
    // untouched when the call fails.
    bool flag = false;
    ACE_RETURN_IF_ERROR(t.IsDeleted(&flag));
    *deleted = flag ? 1 : 0;
    return Status::Ok();
  });
}

UNSIGNED32 AdsGetRecords(ADSHANDLE table, UNSIGNED32 firstRecno, UNSIGNED32 count,
                         UNSIGNED8* buffer, UNSIGNED32* length) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(buffer, "buffer"));
    ACE_RETURN_IF_ERROR(NeedPointer(length, "length"));
    // Multiplied in 64 bits, since 32 bits could wrap and let a small buffer pass. With 70,000,000
    // records of 100 bytes the need is 7,000,000,000, over the limit of 4,294,967,295; in 32 bits
    // it would have shrunk to 2,705,032,704.
    const std::uint64_t needed = std::uint64_t{count} * t.Layout().recordLength;
    if (needed > UINT32_MAX) return BadValue("count", count, "so viele Sätze, wie 4 GiB fassen");
    ACE_RETURN_IF_ERROR(NeedRoom(length, static_cast<UNSIGNED32>(needed)));
    // ReadRecords reports how many records it delivered, and the returned length is worked out
    // from that, not from count. The product cannot overflow as long as no more than count records
    // arrive, since count itself passed the check above.
    UNSIGNED32 records = 0;
    ACE_RETURN_IF_ERROR(t.ReadRecords(firstRecno, count, buffer, &records));
    *length = records * t.Layout().recordLength;
    return Status::Ok();
  });
}

UNSIGNED32 AdsGetTableFilename(ADSHANDLE table, char* name, UNSIGNED16* length) {
  return WithTable(table, [&](Table& t) -> Status { return CopyName(t.FilePath(), name, length); });
}

UNSIGNED32 AdsLockRecord(ADSHANDLE table, UNSIGNED32 recno) {
  return WithTable(table, [&](Table& t) { return t.LockRecord(recno); });
}

UNSIGNED32 AdsUnlockRecord(ADSHANDLE table, UNSIGNED32 recno) {
  return WithTable(table, [&](Table& t) { return t.UnlockRecord(recno); });
}

UNSIGNED32 AdsSetField(ADSHANDLE table, UNSIGNED16 field, const UNSIGNED8* bytes,
                       UNSIGNED32 length) {
  return WithTable(table, [&](Table& t) -> Status {
    // A null pointer is accepted together with length 0, so an empty value needs no dummy buffer.
    if (length > 0) ACE_RETURN_IF_ERROR(NeedPointer(bytes, "bytes"));
    return t.SetField(field, bytes, length);
  });
}

UNSIGNED32 AdsSetEmpty(ADSHANDLE table, UNSIGNED16 field) {
  return WithTable(table, [&](Table& t) { return t.SetEmpty(field); });
}

UNSIGNED32 AdsWriteRecord(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.WriteRecord(); });
}

UNSIGNED32 AdsLockForRewrite(ADSHANDLE table, UNSIGNED32 recno, UNSIGNED8* buffer,
                             UNSIGNED32* length) {
  return WithTable(table, [&](Table& t) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(buffer, "buffer"));
    ACE_RETURN_IF_ERROR(NeedPointer(length, "length"));
    // The room is tested before the lock is requested; a buffer that is too small therefore does
    // not leave a record locked.
    ACE_RETURN_IF_ERROR(NeedRoom(length, t.Layout().recordLength));
    return t.LockForRewrite(recno, buffer, length);
  });
}

UNSIGNED32 AdsRewriteField(ADSHANDLE table, UNSIGNED16 field, const UNSIGNED8* bytes,
                           UNSIGNED32 length) {
  return WithTable(table, [&](Table& t) -> Status {
    if (length > 0) ACE_RETURN_IF_ERROR(NeedPointer(bytes, "bytes"));
    return t.RewriteField(field, bytes, length);
  });
}

UNSIGNED32 AdsRefreshRecord(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.RefreshRecord(); });
}

UNSIGNED32 AdsAppendRecord(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.AppendRecord(); });
}

UNSIGNED32 AdsDeleteRecord(ADSHANDLE table) {
  // Deleting and recalling share SetDeleted and differ only in the flag.
  return WithTable(table, [&](Table& t) { return t.SetDeleted(true); });
}

UNSIGNED32 AdsRecallRecord(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.SetDeleted(false); });
}

UNSIGNED32 AdsFlushFileBuffers(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.Flush(); });
}

UNSIGNED32 AdsLockRun(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) { return t.LockRun(); });
}

UNSIGNED32 AdsUnlockRun(ADSHANDLE table) {
  return WithTable(table, [&](Table& t) {
    // UnlockRun has no result to pass on, so the call reports success once the handle was found.
    t.UnlockRun();
    return Status::Ok();
  });
}

UNSIGNED32 AdsOpenIndexesBeside(ADSHANDLE table, ADSHANDLE* indexes) {
  return Guarded([&]() -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(indexes, "indexes"));
    std::shared_ptr<Table> owner;
    {
      Registry& r = TheRegistry();
      std::lock_guard<std::mutex> guard(r.mutex);
      const auto found = r.tables.find(table);
      if (found == r.tables.end()) return InvalidHandle(table, "Das Tabellen-Handle");
      // This reference keeps the table alive while its indexes are opened without the mutex, even
      // if another thread closes the table meanwhile.
      owner = found->second.table;
    }
    std::unique_ptr<ace::ntx::IndexSet> set;
    ACE_RETURN_IF_ERROR(ace::ntx::IndexSet::Open(ace::EngineFileSystem(), owner, &set));
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    // The table may have been closed during the opening. A set registered now would be missed by
    // TakeIndexSetsOf, which has already run for that handle, so it is dropped instead.
    if (r.tables.count(table) == 0) return InvalidHandle(table, "Das Tabellen-Handle");
    const ADSHANDLE handle = r.next++;
    r.indexSets[handle] = Registry::OpenIndexes{std::move(set), table};
    *indexes = handle;
    return Status::Ok();
  });
}

UNSIGNED32 AdsCloseIndexes(ADSHANDLE indexes) {
  return Guarded([&]() -> Status {
    std::vector<std::shared_ptr<ace::ntx::IndexSet>> closing;
    {
      Registry& r = TheRegistry();
      std::lock_guard<std::mutex> guard(r.mutex);
      const auto found = r.indexSets.find(indexes);
      if (found == r.indexSets.end()) return InvalidHandle(indexes, "Das Index-Handle");
      // Moved into a list of one so that closing goes through CloseIndexSets, outside the mutex.
      // The table itself stays open.
      closing.push_back(std::move(found->second.set));
      r.indexSets.erase(found);
    }
    return CloseIndexSets(closing);
  });
}

UNSIGNED32 AdsGetIndexCount(ADSHANDLE indexes, UNSIGNED32* count) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(count, "count"));
    *count = static_cast<UNSIGNED32>(set.Count());
    return Status::Ok();
  });
}

UNSIGNED32 AdsGetIndexName(ADSHANDLE indexes, UNSIGNED32 index, char* name, UNSIGNED16* length) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    const ace::ntx::Index* found = nullptr;
    // The pointer leads into the set, so it is good only inside this body, while WithIndexes holds
    // its reference.
    ACE_RETURN_IF_ERROR(IndexAt(set, index, &found));
    return CopyName(found->name, name, length);
  });
}

UNSIGNED32 AdsGetIndexKey(ADSHANDLE indexes, UNSIGNED32 index, char* key, UNSIGNED16* length) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    const ace::ntx::Index* found = nullptr;
    ACE_RETURN_IF_ERROR(IndexAt(set, index, &found));
    return CopyName(found->keyExpression, key, length);
  });
}

UNSIGNED32 AdsGetIndexState(ADSHANDLE indexes, UNSIGNED32 index, UNSIGNED16* state,
                            UNSIGNED16* collation, char* reason, UNSIGNED16* length) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(state, "state"));
    ACE_RETURN_IF_ERROR(NeedPointer(collation, "collation"));
    const ace::ntx::Index* found = nullptr;
    ACE_RETURN_IF_ERROR(IndexAt(set, index, &found));
    // The text comes first because it is the step that can still fail: when the reason does not
    // fit, state and collation are left unwritten and the caller repeats the call with more room.
    ACE_RETURN_IF_ERROR(CopyName(found->reason, reason, length));
    // kNotKept is split in three for the caller. A wanted order is tested first, so an index that
    // is both orderWanted and rebuildable is reported as ADS_INDEX_ORDER_WANTED, not as
    // ADS_INDEX_BEHIND. The collation below is given only for an index in state kKept whose order
    // is known.
    switch (found->state) {
      case ace::ntx::IndexState::kNotKept:
        *state = found->orderWanted   ? ADS_INDEX_ORDER_WANTED
                 : found->rebuildable ? ADS_INDEX_BEHIND
                                      : ADS_INDEX_NOT_KEPT;
        break;
      case ace::ntx::IndexState::kKept:
        *state = ADS_INDEX_KEPT;
        break;
      case ace::ntx::IndexState::kUnchecked:
        *state = ADS_INDEX_UNCHECKED;
        break;
      case ace::ntx::IndexState::kSameFile:
        *state = ADS_INDEX_SAME_FILE;
        break;
    }
    *collation = found->state != ace::ntx::IndexState::kKept || !found->OrderKnown()
                     ? ADS_COLLATION_UNKNOWN
                 : found->Order() == ace::ntx::Collation::kBytes ? ADS_COLLATION_BYTES
                                                                 : ADS_COLLATION_GERMAN;
    return Status::Ok();
  });
}

UNSIGNED32 AdsGetIndexOwner(ADSHANDLE indexes, UNSIGNED32 index, UNSIGNED16* owner,
                            UNSIGNED32* sameAs) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    ACE_RETURN_IF_ERROR(NeedPointer(owner, "owner"));
    ACE_RETURN_IF_ERROR(NeedPointer(sameAs, "sameAs"));
    const ace::ntx::Index* found = nullptr;
    ACE_RETURN_IF_ERROR(IndexAt(set, index, &found));
    // Translated case by case, so the values in the public header do not depend on how the
    // engine's enum is numbered.
    switch (found->owner) {
      case ace::ntx::IndexOwner::kTable:
        *owner = ADS_INDEX_OF_TABLE;
        break;
      case ace::ntx::IndexOwner::kOtherTable:
        *owner = ADS_INDEX_OF_OTHER_TABLE;
        break;
      case ace::ntx::IndexOwner::kUnknown:
        *owner = ADS_INDEX_OWNER_UNKNOWN;
        break;
    }
    *sameAs = static_cast<UNSIGNED32>(found->sameAs);
    return Status::Ok();
  });
}

UNSIGNED32 AdsChooseIndex(ADSHANDLE indexes, UNSIGNED32 index, UNSIGNED16 choice,
                          UNSIGNED16 collation) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    const ace::ntx::Index* found = nullptr;
    ACE_RETURN_IF_ERROR(IndexAt(set, index, &found));
    // This bound protects the array access below, where choice is used as the position.
    if (choice > ADS_INDEX_LEAVE) {
      return BadValue("choice", choice, "0 (prüfen), 1 (Index dieser Tabelle), 2 (belassen)");
    }
    if (collation > ADS_COLLATION_GERMAN) {
      return BadValue("collation", collation,
                      "0 (wie seine Schlüssel), 1 (Bytefolge), 2 (deutsch)");
    }
    // The order has to follow the numbers in the message above: 0 gives kJudge, 1 kTables, 2
    // kLeave. A new choice needs its place here and a higher limit in the check.
    const ace::ntx::IndexChoice choices[] = {ace::ntx::IndexChoice::kJudge,
                                             ace::ntx::IndexChoice::kTables,
                                             ace::ntx::IndexChoice::kLeave};
    set.Choose(index - 1, choices[choice], OrderOf(collation));
    return Status::Ok();
  });
}

UNSIGNED32 AdsSetIndexFallbackOrder(ADSHANDLE indexes, UNSIGNED16 collation) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    // Needed because OrderOf would silently take an unknown number for no order. 0 is valid and
    // passes an empty value on.
    if (collation > ADS_COLLATION_GERMAN) {
      return BadValue("collation", collation, "0 (keine), 1 (Bytefolge), 2 (deutsch)");
    }
    set.SetFallbackOrder(OrderOf(collation));
    return Status::Ok();
  });
}

UNSIGNED32 AdsCheckIndexes(ADSHANDLE indexes) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) { return set.Check(); });
}

UNSIGNED32 AdsCheckNewIndexKeys(ADSHANDLE indexes, UNSIGNED32 recno, const UNSIGNED8* oldRecord,
                                const UNSIGNED8* newRecord, UNSIGNED32 length) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) -> Status {
    // oldRecord may be null and is then passed on as null; newRecord is required. One length
    // serves both, as each has to be exactly one record long.
    if (oldRecord != nullptr) ACE_RETURN_IF_ERROR(CheckRecord(set, oldRecord, length, "oldRecord"));
    ACE_RETURN_IF_ERROR(CheckRecord(set, newRecord, length, "newRecord"));
    // Each record gets its own buffer, because both converted forms have to exist at the same time
    // for CheckNewKey. They live until the call returns.
    std::vector<std::uint8_t> oldRoom;
    std::vector<std::uint8_t> newRoom;
    set.CheckNewKey(recno, oldRecord != nullptr ? set.InFileForm(oldRecord, oldRoom) : nullptr,
                    set.InFileForm(newRecord, newRoom));
    return Status::Ok();
  });
}

UNSIGNED32 AdsBeginIndexBatch(ADSHANDLE indexes) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) {
    set.BeginBatch();
    return Status::Ok();
  });
}

UNSIGNED32 AdsEndIndexBatch(ADSHANDLE indexes) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) { return set.EndBatch(); });
}

UNSIGNED32 AdsWriteIndexes(ADSHANDLE indexes) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) { return set.Write(false); });
}

UNSIGNED32 AdsFlushIndexes(ADSHANDLE indexes) {
  // Differs from AdsWriteIndexes only in the flag passed to Write.
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) { return set.Write(true); });
}

UNSIGNED32 AdsRebuildIndexes(ADSHANDLE indexes) {
  return WithIndexes(indexes, [&](ace::ntx::IndexSet& set) { return set.Rebuild(); });
}

}  // extern "C"
