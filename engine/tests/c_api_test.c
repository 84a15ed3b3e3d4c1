/*
 * c_api_test.c - the C API used from plain C, as any C program would: it includes ace.h alone,
 * writes a small Clipper table and an index header itself, opens the table by its name within
 * the connection (from another current directory) and by its whole path, edits, appends and
 * reads it back through the engine, record by record and as a block, asks for its file and
 * indexes, and opens the indexes for keeping.
 * Exit code 0 when every check holds; each failed check is printed with the engine's text.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ace.h"

/* A fresh directory for the table, and the system's separator, in which the engine names it. */
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#define SEPARATOR "\\"
#define DIRECTORY_PATTERN "C:\\users\\Public\\ace_c_test_XXXXXX"
static char* MakeDirectory(char* pattern) {
  return _mktemp(pattern) != NULL && _mkdir(pattern) == 0 ? pattern : NULL;
}
#define unlink _unlink
#define rmdir _rmdir
#define chdir _chdir
#else
#include <unistd.h>
#define SEPARATOR "/"
#define DIRECTORY_PATTERN "/tmp/ace_c_test_XXXXXX"
#define MakeDirectory mkdtemp
#endif

static int failures = 0;

/* Records a failed check and goes on, so one run reports more than the first failure. The text is
   fetched at once, before a later call can replace it, and is emptied first in case
   AdsGetLastError leaves it unfilled. */
static void Check(int ok, const char* what) {
  if (ok) return;
  UNSIGNED32 code = 0;
  char text[600];
  UNSIGNED16 length = sizeof text;
  text[0] = '\0';
  AdsGetLastError(&code, text, &length);
  fprintf(stderr, "FAILED: %s (last error %u: %s)\n", what, (unsigned)code, text);
  ++failures;
}

/* One field DATEI C(12), two records, as Clipper writes it. */
static int WriteTable(const char* path) {
  /* Version byte, the date 2024-01-31 with the year counted from 1900, then little-endian numbers:
     2 records, a header of 32 + 32 + 1 = 65 bytes and records of 1 + 12 = 13. The bytes not listed
     are zero. */
  unsigned char header[32 + 32 + 1] = {0x03, 124, 1, 31, 2, 0, 0, 0, 65, 0, 13, 0};
  memcpy(header + 32, "DATEI", 5);
  /* Within the 32-byte field descriptor, byte 11 is the type and byte 16 the width. */
  header[32 + 11] = 'C';
  header[32 + 16] = 12;
  header[64] = 0x0D;
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  fwrite(header, 1, sizeof header, file);
  /* The blank before each path is the flag of a live record. Both paths are exactly 12 characters,
     so no padding is needed, and fputs adds no terminator. */
  fputs(" C:\\ALT\\A.PDF C:\\ALT\\B.PDF", file);
  fputc(0x1A, file);
  /* Buffered bytes may reach the file only now, so the result of closing decides. */
  return fclose(file) == 0;
}

/* A Clipper index header: the signature 6, 0 and the key expression at byte 22. */
static int WriteIndexHeader(const char* path, const char* key) {
  unsigned char header[1024] = {6, 0};
  /* The zeros behind the key end it, so the key must stay shorter than 1024 - 22 = 1002 bytes. */
  memcpy(header + 22, key, strlen(key));
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  fwrite(header, 1, sizeof header, file);
  return fclose(file) == 0;
}

int main(void) {
  char directory[] = DIRECTORY_PATTERN;
  char path[64];
  char tablePath[64];
  char indexPath[64];
  char name[64];
  UNSIGNED16 nameLength = sizeof name;
  UNSIGNED8 records[3 * 13];
  UNSIGNED32 recordsLength = sizeof records;
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  UNSIGNED8 field[12];
  UNSIGNED32 length = sizeof field;
  UNSIGNED32 count = 0;
  UNSIGNED16 eof = 0;

  if (MakeDirectory(directory) == NULL) return 2;
  snprintf(path, sizeof path, "%s" SEPARATOR "vellamor.dbf", directory);
  snprintf(tablePath, sizeof tablePath, "%s\\vellamor", directory);
  snprintf(indexPath, sizeof indexPath, "%s" SEPARATOR "datei.ntx", directory);
  if (!WriteTable(path) || !WriteIndexHeader(indexPath, "DATEI")) return 2;

  Check(AdsConnect(directory, &connection) == AE_SUCCESS, "connect");
  /* The connection keeps its directory: the name is found there, wherever the process is now. */
  if (chdir(SEPARATOR) != 0) return 2;
  Check(AdsOpenTable(connection, "vellamor", ADS_OEM, ADS_CHECKRIGHTS, 0, &table) == AE_SUCCESS,
        "open by the name within the connection");
  Check(AdsGetRecordCount(table, &count) == AE_SUCCESS && count == 2, "two records");
  Check(AdsGotoRecord(table, 2) == AE_SUCCESS, "go to record 2");
  Check(AdsLockRecord(table, 2) == AE_SUCCESS, "lock record 2");
  Check(AdsSetField(table, 1, (const UNSIGNED8*)"D:\\NEU\\B.PDF", 12) == AE_SUCCESS, "set field");
  Check(AdsWriteRecord(table) == AE_SUCCESS, "write record 2");
  Check(AdsUnlockRecord(table, 2) == AE_SUCCESS, "unlock record 2");
  Check(AdsWriteRecord(table) == AE_WRITE_WITHOUT_LOCK, "a write without the lock is refused");
  Check(AdsAppendRecord(table) == AE_SUCCESS, "append");
  Check(AdsSetField(table, 1, (const UNSIGNED8*)"C:\\X", 4) == AE_SUCCESS, "set appended");
  Check(AdsWriteRecord(table) == AE_SUCCESS, "write appended");
  Check(AdsUnlockRecord(table, 3) == AE_SUCCESS, "unlock appended");
  Check(AdsCloseTable(table) == AE_SUCCESS, "close");

  Check(AdsOpenTable(connection, tablePath, ADS_OEM, ADS_CHECKRIGHTS, 0, &table) == AE_SUCCESS,
        "open again by the whole path");
  Check(AdsGotoRecord(table, 2) == AE_SUCCESS, "go to record 2 again");
  Check(AdsGetField(table, 1, field, &length) == AE_SUCCESS && length == 12 &&
            memcmp(field, "D:\\NEU\\B.PDF", 12) == 0,
        "record 2 holds the new path");
  Check(AdsGotoBottom(table) == AE_SUCCESS && AdsGetField(table, 1, field, &length) == AE_SUCCESS &&
            memcmp(field, "C:\\X        ", 12) == 0,
        "the appended record is padded with blanks");
  Check(AdsSkip(table, 1) == AE_SUCCESS && AdsAtEOF(table, &eof) == AE_SUCCESS && eof == 1,
        "past the last record is the end");
  Check(AdsGotoRecord(table, 4) == AE_INVALID_RECORD, "no fourth record");
  Check(AdsGetRecords(table, 1, 3, records, &recordsLength) == AE_SUCCESS &&
            recordsLength == sizeof records && memcmp(records, " C:\\ALT\\A.PDF", 13) == 0 &&
            memcmp(records + 13, " D:\\NEU\\B.PDF", 13) == 0 &&
            memcmp(records + 26, " C:\\X        ", 13) == 0,
        "the three records read as one block");
  recordsLength = sizeof records;
  Check(AdsGetRecords(table, 4, 1, records, &recordsLength) == AE_SUCCESS && recordsLength == 0,
        "a block past the last record is empty");
  Check(AdsGetTableFilename(table, name, &nameLength) == AE_SUCCESS && strcmp(name, path) == 0,
        "the table's file name");
  {
    /* A header alone is no index the engine keeps: named, with its reason, and never written. */
    ADSHANDLE indexes = 0;
    UNSIGNED32 count = 0;
    UNSIGNED16 state = 9;
    UNSIGNED16 collation = 9;
    char reason[400];
    UNSIGNED16 reasonLength = sizeof reason;
    Check(AdsOpenIndexesBeside(table, &indexes) == AE_SUCCESS, "open the indexes beside");
    Check(AdsGetIndexCount(indexes, &count) == AE_SUCCESS && count == 1, "one index");
    nameLength = sizeof name;
    Check(AdsGetIndexName(indexes, 1, name, &nameLength) == AE_SUCCESS &&
              strcmp(name, "datei.ntx") == 0,
          "its name");
    Check(AdsCheckIndexes(indexes) == AE_SUCCESS, "check the indexes");
    Check(AdsGetIndexState(indexes, 1, &state, &collation, reason, &reasonLength) == AE_SUCCESS &&
              state == ADS_INDEX_NOT_KEPT && collation == ADS_COLLATION_UNKNOWN &&
              strstr(reason, "datei.ntx") != NULL,
          "not kept, with the reason");
    {
      UNSIGNED16 owner = 9;
      UNSIGNED32 sameAs = 9;
      char key[300];
      UNSIGNED16 keyLength = sizeof key;
      Check(AdsGetIndexOwner(indexes, 1, &owner, &sameAs) == AE_SUCCESS &&
                owner == ADS_INDEX_OWNER_UNKNOWN && sameAs == 0,
            "whose it is cannot be told");
      Check(AdsGetIndexKey(indexes, 1, key, &keyLength) == AE_SUCCESS && strcmp(key, "DATEI") == 0,
            "its key, read from a header the engine does not keep");
    }
    Check(AdsChooseIndex(indexes, 1, ADS_INDEX_OF_THIS, ADS_COLLATION_GERMAN) == AE_SUCCESS &&
              AdsSetIndexFallbackOrder(indexes, ADS_COLLATION_BYTES) == AE_SUCCESS &&
              AdsCheckNewIndexKeys(indexes, 1, records, records + 13, 13) == AE_SUCCESS &&
              AdsBeginIndexBatch(indexes) == AE_SUCCESS && AdsWriteIndexes(indexes) == AE_SUCCESS &&
              AdsEndIndexBatch(indexes) == AE_SUCCESS && AdsFlushIndexes(indexes) == AE_SUCCESS &&
              AdsRebuildIndexes(indexes) == AE_SUCCESS,
          "a run over no kept index");
    Check(AdsCloseIndexes(indexes) == AE_SUCCESS, "close the indexes");
  }
  Check(AdsDisconnect(connection) == AE_SUCCESS, "disconnect");

  unlink(indexPath);
  unlink(path);
  rmdir(directory);
  if (failures == 0) printf("c_api_test: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
