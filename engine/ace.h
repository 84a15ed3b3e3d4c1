/*
 * ace.h - the C API of the table engine libace32.
 *
 * Conventions of every call:
 *  - Every call returns 0 (AE_SUCCESS) on success, else an error code; AdsGetLastError then gives
 *    the code and a German text ("Fehler 7041: ...") that names the file and the cause.
 *    Nothing throws across this API, whatever the input.
 *  - Handles are opaque; 0 is never a valid handle. A connection handle owns nothing; a table
 *    handle owns its open file until AdsCloseTable. Closing a connection closes its tables.
 *  - Paths are UTF-8, as the system spells them, whatever characters they hold (Łódź, Αρχείο,
 *    日本語): the connect and table paths given, the table's file name and the index files' names
 *    given back. The engine hands their bytes to the file system unchanged (a name that is not
 *    well-formed UTF-8 passes byte for byte); a system whose names are UTF-16 gets them
 *    converted in the engine's file system alone (engine/file_system.h).
 *  - Error texts are UTF-8, and a path in them is given whole, as the system spells it.
 *  - Field names and field contents are passed in the ANSI code page (Windows 1252). A table of
 *    character type ADS_OEM stores its character fields in OEM code page 850; the engine
 *    converts each field when it is read or written.
 *  - Field numbers count from 1 in header order; record numbers count from 1 in file order.
 *  - A (text, length) pair: on input *length is the room of the buffer in bytes, on output the
 *    bytes used. Names and error texts are NUL-terminated when room allows; field contents are not.
 *  - Record locks are those of Clipper-compatible programs (see engine/README.md for the table).
 */
#ifndef VELLAMOR_ENGINE_ACE_H
#define VELLAMOR_ENGINE_ACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(ACE_BUILDING_ENGINE)
/* The DLL exports what is marked so, nothing else. */
#define ACE_API __declspec(dllexport)
#elif defined(_WIN32)
#define ACE_API
#elif defined(__GNUC__)
#define ACE_API __attribute__((visibility("default")))
#else
#define ACE_API
#endif

typedef uint8_t UNSIGNED8;
typedef uint16_t UNSIGNED16;
typedef uint32_t UNSIGNED32;
typedef int32_t SIGNED32;
typedef uintptr_t ADSHANDLE; /* opaque; 0 is never a valid handle */

/* Values of the arguments. */
#define ADS_ANSI 1         /* AdsOpenTable charType: character fields stored in ANSI 1252 */
#define ADS_OEM 2          /* charType: character fields stored in OEM 850 */
#define ADS_CHECKRIGHTS 1  /* rightsCheck: refuse a file the user may not read and write */
#define ADS_IGNORERIGHTS 2 /* rightsCheck: open such a file read-only */
#define ADS_EXCLUSIVE 0x1u /* AdsOpenTable options: open exclusively */
#define ADS_READONLY 0x2u  /* AdsOpenTable options: open for reading only */

/* Error codes. */
#define AE_SUCCESS 0
#define AE_INTERNAL_ERROR 5000         /* out of memory, or a state the engine cannot handle */
#define AE_INVALID_ARGUMENT 5004       /* a NULL pointer, a bad value of an argument */
#define AE_BUFFER_TOO_SMALL 5005       /* *length is too small; it then holds the room needed */
#define AE_INVALID_HANDLE 5018         /* not a handle of this engine, or already closed */
#define AE_INVALID_PATH 5020           /* the connect path names no directory */
#define AE_DICTIONARY_UNSUPPORTED 5021 /* a data dictionary (.ADD) path */
#define AE_INVALID_FIELD 5024          /* no field of that number */
#define AE_INVALID_RECORD 5026         /* no record of that number */
#define AE_VALUE_TOO_LONG 5030         /* more bytes than the field's width */
#define AE_LOCK_FAILED 5035            /* the lock is held by another program or handle */
#define AE_NOT_LOCKED 5036             /* unlock of a lock not held; an index change unlocked */
#define AE_FIELD_NOT_WRITABLE 5040     /* a field of a type the engine shows but does not write */
#define AE_READ_ONLY 5044              /* a write through a handle opened read-only */
#define AE_WRITE_WITHOUT_LOCK 5062     /* a record write without the record's lock */
#define AE_NO_CURRENT_RECORD 5068      /* at end of table, or no record */
#define AE_UNREPRESENTABLE 5072        /* a character the table's code page cannot hold */
#define AE_TABLE_CHANGED 5080          /* the file shrank, was replaced or deleted while open */
#define AE_INDEX_NOT_KEPT 5090         /* an index no longer fits its table, or cannot be kept */
#define AE_IO_ERROR 6101               /* the system refused a read, write or flush */
#define AE_DISK_FULL 6102              /* no room left on the device */
#define AE_CANNOT_OPEN 7008            /* no rights, open exclusively elsewhere, no valid table */
#define AE_FILE_NOT_FOUND 7041         /* no table file of that name */

/* A connection to tables of the local file system (there is no server and no login): path must
 * name an existing directory ("\" or "/" between names, a final separator or none). The
 * connection keeps that directory, made absolute now: its tables are found there, whatever the
 * current directory is later. Disconnecting closes the tables opened through the connection. */
ACE_API UNSIGNED32 AdsConnect(const char *path, ADSHANDLE *connection);
ACE_API UNSIGNED32 AdsDisconnect(ADSHANDLE connection);

/* Opens a DBF table of the NTX kind, under the locks of Clipper-compatible programs (the only
 * kind and the only locks there are). tableName: the table's name within the connection's
 * directory ("vellamor" or "vellamor.dbf"); ".dbf" is added when the name has no extension, and a
 * name that differs only in letter case is found. A path-like name is taken as a path: a relative
 * one ("archiv\alt", "../daten/vellamor") within the connection's directory, an absolute one
 * ("C:\Daten\vellamor", "/daten/vellamor") as it stands, wherever it lies, the table still
 * closed with the connection. charType ADS_ANSI or ADS_OEM, rightsCheck ADS_CHECKRIGHTS or
 * ADS_IGNORERIGHTS, options 0 or ADS_EXCLUSIVE and ADS_READONLY or-ed. Nothing is written. */
ACE_API UNSIGNED32 AdsOpenTable(ADSHANDLE connection, const char *tableName, UNSIGNED16 charType,
                                UNSIGNED16 rightsCheck, UNSIGNED32 options, ADSHANDLE *table);
ACE_API UNSIGNED32 AdsCloseTable(ADSHANDLE table);

/* The code and text (UTF-8) of the last failure of the calling thread; *length in = room, out =
 * used. A text cut to the room ends before a character, never inside one. */
ACE_API UNSIGNED32 AdsGetLastError(UNSIGNED32 *code, char *text, UNSIGNED16 *length);

/* Structure. */
ACE_API UNSIGNED32 AdsGetNumFields(ADSHANDLE table, UNSIGNED16 *count);
ACE_API UNSIGNED32 AdsGetFieldName(ADSHANDLE table, UNSIGNED16 field, char *name,
                                   UNSIGNED16 *length);
ACE_API UNSIGNED32 AdsGetFieldType(ADSHANDLE table, UNSIGNED16 field,
                                   UNSIGNED16 *type); /* the DBF type letter, e.g. 'C' */
ACE_API UNSIGNED32 AdsGetFieldLength(ADSHANDLE table, UNSIGNED16 field, UNSIGNED32 *width);
ACE_API UNSIGNED32 AdsGetFieldDecimals(ADSHANDLE table, UNSIGNED16 field, UNSIGNED16 *decimals);
/* The field's first byte within the record buffer of AdsGetRecord (byte 0 is the deletion flag). */
ACE_API UNSIGNED32 AdsGetFieldOffset(ADSHANDLE table, UNSIGNED16 field, UNSIGNED32 *offset);
ACE_API UNSIGNED32 AdsGetRecordLength(ADSHANDLE table, UNSIGNED32 *length);
/* Records in the file, taken fresh from the header and capped at the whole records it holds. */
ACE_API UNSIGNED32 AdsGetRecordCount(ADSHANDLE table, UNSIGNED32 *count);

/* Moving. Each move reads the record it reaches from the file (when it is first looked at or
 * locked). Moving past the last record sets the end-of-table state (AdsAtEOF); moving before the
 * first sets AdsAtBOF and stays on it. AdsGotoRecord to the current record while this handle holds
 * its lock keeps the engine's copy as it is, fields set in it included. */
ACE_API UNSIGNED32 AdsGotoTop(ADSHANDLE table);
ACE_API UNSIGNED32 AdsGotoBottom(ADSHANDLE table);
ACE_API UNSIGNED32 AdsSkip(ADSHANDLE table, SIGNED32 rows);
ACE_API UNSIGNED32 AdsGotoRecord(ADSHANDLE table, UNSIGNED32 recno);
ACE_API UNSIGNED32 AdsAtEOF(ADSHANDLE table, UNSIGNED16 *atEof);
ACE_API UNSIGNED32 AdsAtBOF(ADSHANDLE table, UNSIGNED16 *atBof);
ACE_API UNSIGNED32 AdsGetRecordNum(ADSHANDLE table, UNSIGNED32 *recno);

/* Reading the current record: the whole record as the file holds it (deletion flag first),
 * character fields converted to ANSI. */
ACE_API UNSIGNED32 AdsGetRecord(ADSHANDLE table, UNSIGNED8 *buffer, UNSIGNED32 *length);
ACE_API UNSIGNED32 AdsGetField(ADSHANDLE table, UNSIGNED16 field, UNSIGNED8 *buffer,
                               UNSIGNED32 *length);
ACE_API UNSIGNED32 AdsIsRecordDeleted(ADSHANDLE table, UNSIGNED16 *deleted);

/* Reading many records at once, for a pass over the table that changes nothing: records
 * firstRecno .. firstRecno + count - 1, as far as the file holds them (the count is taken fresh
 * when the block reaches past the count last seen), with one positioned read, each laid out as
 * AdsGetRecord gives it, one after the other. *length in = room (at least count records), out =
 * the bytes read, a whole number of records; 0 when firstRecno lies past the last record. Takes
 * no lock and leaves the cursor and the current record as they are, so a record that another
 * program writes meanwhile may come half old, half new. */
ACE_API UNSIGNED32 AdsGetRecords(ADSHANDLE table, UNSIGNED32 firstRecno, UNSIGNED32 count,
                                 UNSIGNED8 *buffer, UNSIGNED32 *length);

/* The path of the open table file as the engine opened it (UTF-8; the system's separators: "/"
 * on Linux, "\\" on Windows; the name as found on disk, on Windows as asked, since its file
 * systems match names without regard to case), NUL-terminated; absolute and normalized (the
 * current directory when the table was opened in front of a relative table path; on Windows "."
 * and ".." resolved as the system resolves them). */
ACE_API UNSIGNED32 AdsGetTableFilename(ADSHANDLE table, char *name, UNSIGNED16 *length);

/* Clipper indexes (NTX) beside a table, kept valid while its records change (engine/README.md,
 * "NTX index files"). A set of indexes belongs to the table handle it was opened on, one set a
 * handle: from then on every record that handle writes (AdsWriteRecord) or appends
 * (AdsAppendRecord) has its keys replaced in every kept index, under the index's exclusive lock,
 * taken after the record's lock and before the record goes out (a lock another program keeps
 * past the wait refuses the write, and nothing is written). AdsCloseTable closes the set as
 * AdsCloseIndexes does. Index numbers count from 1 in the order of the file names. Records pass
 * as AdsGetRecord gives them (length = the record length).
 *
 * The order of the calls: AdsOpenIndexesBeside, AdsChooseIndex where the user decided,
 * AdsCheckIndexes (reads table and indexes, takes no record lock) and, in a run's plan,
 * AdsCheckNewIndexKeys for each record to be written; then the writes, in a batch between
 * AdsBeginIndexBatch and AdsEndIndexBatch for many records (AdsWriteIndexes between, where the
 * caller pauses); AdsFlushIndexes at the end. An index that is not kept is never written. */
#define ADS_INDEX_NOT_KEPT 0  /* AdsGetIndexState: not kept; the reason says why */
#define ADS_INDEX_KEPT 1      /* checked against the table (or rebuilt), and kept */
#define ADS_INDEX_UNCHECKED 2 /* keepable, AdsCheckIndexes not called yet */
/* Not kept: of a kind the engine keeps, but it no longer fits its table (a check failed, a key was
 * missing, a write of it failed); AdsRebuildIndexes builds it anew when it is the table's (one it
 * could not build is ADS_INDEX_NOT_KEPT). */
#define ADS_INDEX_BEHIND 3
/* Another name of the file of an index listed before it: one index (AdsGetIndexOwner tells
 * which). */
#define ADS_INDEX_SAME_FILE 4
/* Not kept: it fits the table, but its keys fit both orders and a new key needs one; kept once an
 * order is chosen for it. */
#define ADS_INDEX_ORDER_WANTED 5
#define ADS_COLLATION_UNKNOWN 0 /* its keys fit both orders, or it is not checked */
#define ADS_COLLATION_BYTES 1   /* plain byte order */
#define ADS_COLLATION_GERMAN 2  /* the German order (umlauts after their letters) */
/* Whose an index is, as far as AdsCheckIndexes can tell (nothing in an .ntx names its table). */
#define ADS_INDEX_OF_TABLE 0 /* it fits this table and no other of the folder */
/* It fits another table of the folder and not this one, or its key names a field this table
 * lacks. */
#define ADS_INDEX_OF_OTHER_TABLE 1
/* It may be this table's: it fits none, this one and another, or it could not be checked. */
#define ADS_INDEX_OWNER_UNKNOWN 2
/* What the caller decided for an index (AdsChooseIndex). */
#define ADS_INDEX_JUDGE 0   /* kept when the check finds it this table's (the default) */
#define ADS_INDEX_OF_THIS 1 /* named this table's: kept when it fits, whatever else it fits */
#define ADS_INDEX_LEAVE 2   /* left as it is: never written, made stale by writes */

/* Opens every .ntx file beside the table, whatever it holds, and attaches the set to the table
 * handle (AE_INVALID_ARGUMENT when it has one); each is unchecked, one file's further names are
 * ADS_INDEX_SAME_FILE, and the others not kept with their reason (not writable, a damaged
 * header or another signature, a key expression the engine does not evaluate, a unique or
 * descending index, a FOR condition). Nothing is written. */
ACE_API UNSIGNED32 AdsOpenIndexesBeside(ADSHANDLE table, ADSHANDLE *indexes);
/* Writes what the writes changed (as AdsFlushIndexes), releases the locks, detaches, closes. */
ACE_API UNSIGNED32 AdsCloseIndexes(ADSHANDLE indexes);
ACE_API UNSIGNED32 AdsGetIndexCount(ADSHANDLE indexes, UNSIGNED32 *count);
/* The file name, NUL-terminated. */
ACE_API UNSIGNED32 AdsGetIndexName(ADSHANDLE indexes, UNSIGNED32 index, char *name,
                                   UNSIGNED16 *length);
/* The key expression as the file's header holds it (bytes 22 on, up to the NUL; "" for a file
 * too short), whatever the file is, NUL-terminated. */
ACE_API UNSIGNED32 AdsGetIndexKey(ADSHANDLE indexes, UNSIGNED32 index, char *key,
                                  UNSIGNED16 *length);
/* *state (ADS_INDEX_*), *collation (ADS_COLLATION_*: the order a kept index is kept in, where
 * its keys show it or it was chosen), and for an index not kept the reason, a German sentence
 * naming the file ("" otherwise), NUL-terminated. */
ACE_API UNSIGNED32 AdsGetIndexState(ADSHANDLE indexes, UNSIGNED32 index, UNSIGNED16 *state,
                                    UNSIGNED16 *collation, char *reason, UNSIGNED16 *length);
/* *owner (ADS_INDEX_OF_TABLE, _OF_OTHER_TABLE, _OWNER_UNKNOWN); for ADS_INDEX_SAME_FILE, *sameAs
 * the number of the index under the file's first name (0 otherwise). */
ACE_API UNSIGNED32 AdsGetIndexOwner(ADSHANDLE indexes, UNSIGNED32 index, UNSIGNED16 *owner,
                                    UNSIGNED32 *sameAs);
/* choice ADS_INDEX_JUDGE, ADS_INDEX_OF_THIS or ADS_INDEX_LEAVE; collation the order to keep the
 * index in (ADS_COLLATION_BYTES or _GERMAN; its keys must fit it) or ADS_COLLATION_UNKNOWN for
 * the one its keys show. Takes effect at the next AdsCheckIndexes. */
ACE_API UNSIGNED32 AdsChooseIndex(ADSHANDLE indexes, UNSIGNED32 index, UNSIGNED16 choice,
                                  UNSIGNED16 collation);
/* The order to keep (and rebuild) every index in whose keys show none (ADS_COLLATION_BYTES or
 * _GERMAN), or ADS_COLLATION_UNKNOWN for none: such an index then takes only new keys that every
 * order places alike. Takes effect at once. */
ACE_API UNSIGNED32 AdsSetIndexFallbackOrder(ADSHANDLE indexes, UNSIGNED16 collation);
/* Compares every index of a kind the engine keeps with the table, under the index's shared lock
 * (waited for up to about 2 seconds, then AE_LOCK_FAILED): its structure, one key per record,
 * the keys in byte or German order, and every record's key equal to the one its data give. A
 * record whose key disagrees while another program holds its lock is in flight: the check lets
 * go of the index, waits for that lock (some seconds in all) and looks again. Then the same
 * with every other table of the folder whose fields the key names. An index is kept when it
 * fits this table and no other (or was named this table's); the others are not kept, with the
 * reason and their owner. */
ACE_API UNSIGNED32 AdsCheckIndexes(ADSHANDLE indexes);
/* For the plan: a kept index whose order is unknown (its keys fit both) cannot take a new key
 * that orders may place differently (a byte from 0x80 up, in it or in the index's keys) and
 * becomes ADS_INDEX_ORDER_WANTED; one whose new key cannot be built becomes not kept. oldRecord
 * NULL: the record is new. Nothing is written; AdsGetIndexState tells the outcome. */
ACE_API UNSIGNED32 AdsCheckNewIndexKeys(ADSHANDLE indexes, UNSIGNED32 recno,
                                        const UNSIGNED8 *oldRecord, const UNSIGNED8 *newRecord,
                                        UNSIGNED32 length);
/* In a batch, the table's writes hold the indexes' lock from write to write, up to about 20 ms
 * at a time; AdsEndIndexBatch writes the changed pages and releases it, and ends the batch.
 * Outside one, every write releases it at once. */
ACE_API UNSIGNED32 AdsBeginIndexBatch(ADSHANDLE indexes);
ACE_API UNSIGNED32 AdsEndIndexBatch(ADSHANDLE indexes);
/* Writes the changed pages, then each changed index's header with its update counter raised,
 * and releases the locks (a batch goes on). Returns the first failure of a key or an index write
 * since the last call: the index concerned is ADS_INDEX_BEHIND from then on. */
ACE_API UNSIGNED32 AdsWriteIndexes(ADSHANDLE indexes);
/* AdsWriteIndexes, then puts every index written since the last flush on stable storage; ends a
 * batch. */
ACE_API UNSIGNED32 AdsFlushIndexes(ADSHANDLE indexes);
/* Under Clipper's lock of the whole table (waited for about 2 seconds while other programs hold
 * records, then AE_LOCK_FAILED, nothing written): checks the indexes (AdsCheckIndexes), then
 * builds anew every one that is the table's, in place, from the table's records, under its
 * exclusive lock, in the order chosen for it, else the one its keys stood in (an index whose
 * keys show none is built only when every key is ASCII); the counter is raised, and each is
 * checked again. Each rebuilt is kept; one that cannot be is not kept, and the first failure is
 * returned. */
ACE_API UNSIGNED32 AdsRebuildIndexes(ADSHANDLE indexes);

/* Locks. AdsLockRecord locks record recno for this handle (non-blocking: AE_LOCK_FAILED when
 * another program or handle holds it) and, when recno is the current record, reads it again. */
ACE_API UNSIGNED32 AdsLockRecord(ADSHANDLE table, UNSIGNED32 recno);
ACE_API UNSIGNED32 AdsUnlockRecord(ADSHANDLE table, UNSIGNED32 recno);

/* Writing. AdsSetField and AdsSetEmpty change the engine's copy of the current record only;
 * AdsSetField takes at most the field's width in ANSI bytes (AE_VALUE_TOO_LONG otherwise, nothing
 * changed) and pads a shorter value with blanks. AdsWriteRecord needs the current record's lock
 * and writes the whole record with one positioned write. */
ACE_API UNSIGNED32 AdsSetField(ADSHANDLE table, UNSIGNED16 field, const UNSIGNED8 *bytes,
                               UNSIGNED32 length);
ACE_API UNSIGNED32 AdsSetEmpty(ADSHANDLE table, UNSIGNED16 field);
ACE_API UNSIGNED32 AdsWriteRecord(ADSHANDLE table);
/* Rewriting records by number beside the cursor, a record at a time (a run's and an undo's
 * writes, in a batch of the indexes): AdsLockForRewrite locks record recno for this handle
 * (non-blocking: AE_LOCK_FAILED at once when another program or handle holds it, or this handle's
 * own AdsLockRecord) and reads it from the file into buffer, as AdsGetRecord gives a record
 * (*length in = room, at least the record length; out = the record length). AdsRewriteField then
 * sets one field of that record as AdsSetField sets it and writes the record as AdsWriteRecord
 * writes it (one positioned write, none when its bytes are those read; its keys kept in the
 * attached indexes), and unlocks it, whether the write succeeded or not (a refused write leaves
 * the record as stored); AdsUnlockRecord(recno) unlocks it unwritten. Neither moves the cursor;
 * its copy of the current record is read again when that record was rewritten. A second
 * AdsLockForRewrite before the first record is done is AE_INVALID_ARGUMENT, AdsRewriteField
 * without one AE_NOT_LOCKED, AdsLockRecord of the record being rewritten AE_LOCK_FAILED. */
ACE_API UNSIGNED32 AdsLockForRewrite(ADSHANDLE table, UNSIGNED32 recno, UNSIGNED8 *buffer,
                                     UNSIGNED32 *length);
ACE_API UNSIGNED32 AdsRewriteField(ADSHANDLE table, UNSIGNED16 field, const UNSIGNED8 *bytes,
                                   UNSIGNED32 length);
/* Reads the current record again from the file; AE_NO_CURRENT_RECORD at end of table. */
ACE_API UNSIGNED32 AdsRefreshRecord(ADSHANDLE table);
/* Appends a blank record under the header lock; it becomes current and locked by this handle. */
ACE_API UNSIGNED32 AdsAppendRecord(ADSHANDLE table);
/* Mark and unmark the current record as deleted; both need the record's lock. */
ACE_API UNSIGNED32 AdsDeleteRecord(ADSHANDLE table);
ACE_API UNSIGNED32 AdsRecallRecord(ADSHANDLE table);
/* Puts what this handle wrote on stable storage, then checks that the path still names the open
 * file (AE_TABLE_CHANGED otherwise, see below). */
ACE_API UNSIGNED32 AdsFlushFileBuffers(ADSHANDLE table);

/* The file behind the table's path is compared with the open file before writes (at most every
 * 100 ms), at AdsLockRun, at every flush and record count, and at close after writes. When the path
 * names another file or none (replaced by rename, deleted, a re-pointed symlink), the call fails
 * with AE_TABLE_CHANGED, and from then on every lock for writing and every write through this
 * handle is refused with the same error until it is closed.
 *
 * One run at a time per table: AdsLockRun takes this handle's exclusive run lock (a byte that no
 * Clipper-compatible program locks; engine/README.md), non-blocking: AE_LOCK_FAILED while another
 * handle or program holds it. It does not touch record locks. Nothing more when already held; a
 * read-only handle is refused (AE_READ_ONLY). AdsUnlockRun releases it (nothing when not held);
 * closing the table releases it too. */
ACE_API UNSIGNED32 AdsLockRun(ADSHANDLE table);
ACE_API UNSIGNED32 AdsUnlockRun(ADSHANDLE table);

#ifdef __cplusplus
}
#endif

#endif /* VELLAMOR_ENGINE_ACE_H */
