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
#ifndef VELLAMOR_ACE_H
#define VELLAMOR_ACE_H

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
 * name an existing directory. Tables are opened by their whole path; disconnecting closes those
 * opened through the connection. */
ACE_API UNSIGNED32 AdsConnect(const char *path, ADSHANDLE *connection);
ACE_API UNSIGNED32 AdsDisconnect(ADSHANDLE connection);

/* Opens a DBF table of the NTX kind, under the locks of Clipper-compatible programs (the only
 * kind and the only locks there are). tablePath: directory, a separator ("\" or "/"), the table
 * name; ".dbf" is added when the name has no extension, and a name that differs only in letter
 * case is found. charType ADS_ANSI or ADS_OEM, rightsCheck ADS_CHECKRIGHTS or ADS_IGNORERIGHTS,
 * options 0 or ADS_EXCLUSIVE and ADS_READONLY or-ed. Nothing is written. */
ACE_API UNSIGNED32 AdsOpenTable(ADSHANDLE connection, const char *tablePath, UNSIGNED16 charType,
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

/* Reading the current record: the whole record as stored (deletion flag first), character fields
 * converted to ANSI. */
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

/* The Clipper index files beside the open table (names ending in ".ntx" in any letter case, in
 * the table file's directory), in the order of their names: for each, its file name (UTF-8, as
 * on disk) and then the key expression as its header holds it (the bytes of the NUL-terminated
 * text at byte 22, at most 256), each NUL-terminated, one after the other; *count the files. A
 * file that cannot be read or whose first two bytes are not an NTX signature (6 or 7, then 0) is
 * left out. *length in = room, out = the bytes used. Nothing is written, no index is opened for
 * use. */
ACE_API UNSIGNED32 AdsGetIndexFilesBeside(ADSHANDLE table, char *list, UNSIGNED32 *length,
                                          UNSIGNED32 *count);

/* Clipper indexes (NTX) beside a table, kept valid while its records change (engine/README.md,
 * "NTX index files"). A set of indexes belongs to the table it was opened on: AdsCloseTable
 * closes it as AdsCloseIndexes does. Index numbers count from 1 in the order of the file names.
 * Records pass as AdsGetRecord gives them (length = the record length).
 *
 * The order of the calls: AdsOpenIndexesBeside, AdsCheckIndexes (reads table and indexes, takes
 * no record lock) and, in the plan, AdsCheckNewIndexKeys for each record to be written; then in
 * batches AdsLockIndexes, AdsReplaceIndexKeys for each written record, AdsWriteIndexes (other
 * programs read the index again, and may change it, only after it); AdsFlushIndexes at the end.
 * An index that is not kept is never written. */
#define ADS_INDEX_NOT_KEPT 0  /* AdsGetIndexState: not kept; the reason says why */
#define ADS_INDEX_KEPT 1      /* checked against the table (or rebuilt), and kept */
#define ADS_INDEX_UNCHECKED 2 /* keepable, AdsCheckIndexes not called yet */
/* Not kept: of a kind the engine keeps, but it no longer fits its table (a check failed, or a key
 * was missing); AdsRebuildIndexes builds it anew (one it could not build is ADS_INDEX_NOT_KEPT). */
#define ADS_INDEX_BEHIND 3
#define ADS_COLLATION_UNKNOWN 0 /* its keys fit both orders, or it is not checked */
#define ADS_COLLATION_BYTES 1   /* plain byte order */
#define ADS_COLLATION_GERMAN 2  /* the German order (umlauts after their letters) */

/* Opens every index that AdsGetIndexFilesBeside lists; each is unchecked, or not kept with its
 * reason (not writable, a damaged header, a key expression the engine does not evaluate, a
 * unique or descending index, a FOR condition). Nothing is written. */
ACE_API UNSIGNED32 AdsOpenIndexesBeside(ADSHANDLE table, ADSHANDLE *indexes);
/* Writes what AdsReplaceIndexKeys changed (as AdsFlushIndexes), releases the locks, closes. */
ACE_API UNSIGNED32 AdsCloseIndexes(ADSHANDLE indexes);
ACE_API UNSIGNED32 AdsGetIndexCount(ADSHANDLE indexes, UNSIGNED32 *count);
/* The file name, NUL-terminated. */
ACE_API UNSIGNED32 AdsGetIndexName(ADSHANDLE indexes, UNSIGNED32 index, char *name,
                                   UNSIGNED16 *length);
/* *state (ADS_INDEX_*), *collation (ADS_COLLATION_*), and for an index not kept the reason, a
 * German sentence naming the file ("" otherwise), NUL-terminated. */
ACE_API UNSIGNED32 AdsGetIndexState(ADSHANDLE indexes, UNSIGNED32 index, UNSIGNED16 *state,
                                    UNSIGNED16 *collation, char *reason, UNSIGNED16 *length);
/* Compares every index not refused with the table, under the index's shared lock (waited for up
 * to about 2 seconds, then AE_LOCK_FAILED): its structure, one key per record, the keys in byte
 * or German order, and every record's key equal to the one its data give. One that fails is not
 * kept, the reason naming the check and that its program must rebuild it; the others are kept. */
ACE_API UNSIGNED32 AdsCheckIndexes(ADSHANDLE indexes);
/* For the plan: a kept index whose order is unknown (its keys fit both) cannot take a new key
 * holding a character the orders place differently (an umlaut or ß) and becomes not kept.
 * Nothing is written; AdsGetIndexState tells the outcome. */
ACE_API UNSIGNED32 AdsCheckNewIndexKeys(ADSHANDLE indexes, UNSIGNED32 recno,
                                        const UNSIGNED8 *newRecord, UNSIGNED32 length);
/* Takes the exclusive lock of every kept index (the lock Clipper-compatible programs take to
 * change an index), each waited for up to about 2 seconds; AE_LOCK_FAILED, nothing held and
 * nothing written, when another program keeps one. Then reads each header afresh. */
ACE_API UNSIGNED32 AdsLockIndexes(ADSHANDLE indexes);
/* Takes record recno's old key out of every kept index and puts its new key in (nothing where
 * the key is the same), in memory; needs AdsLockIndexes (AE_NOT_LOCKED otherwise). oldRecord
 * NULL: the record was appended, only its new key goes in. An index that does not hold the old
 * key is behind from then on (ADS_INDEX_BEHIND; its changes so far are written): the call goes
 * on with the others and returns AE_INDEX_NOT_KEPT. */
ACE_API UNSIGNED32 AdsReplaceIndexKeys(ADSHANDLE indexes, UNSIGNED32 recno,
                                       const UNSIGNED8 *oldRecord, const UNSIGNED8 *newRecord,
                                       UNSIGNED32 length);
/* Writes the changed pages, then each changed index's header with its update counter raised,
 * and releases the locks. */
ACE_API UNSIGNED32 AdsWriteIndexes(ADSHANDLE indexes);
/* AdsWriteIndexes, then puts every index written since the last flush on stable storage. */
ACE_API UNSIGNED32 AdsFlushIndexes(ADSHANDLE indexes);
/* Builds every index anew that AdsOpenIndexesBeside did not refuse, in place, from the table's
 * records, under its exclusive lock, in the order its keys stood in (an index whose keys show
 * no order is built only when no key holds an umlaut or ß); the counter is raised. Each index
 * rebuilt is kept; one that cannot be is not kept, and the first failure is returned. */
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

#endif /* VELLAMOR_ACE_H */
