// fuzz_open_table.cpp - libFuzzer target: the input is the whole table file. It is opened as the
// program opens its table (shared, compatible locking), read through the C API (its structure
// whole, its records as record_sample.h samples them, so that a header claiming many records
// costs no more than a small table), and its first record is rewritten as a run would.
//
// Besides the sanitizers' findings, the target stops on a broken promise of ace.h:
//  - a failed call leaves its own code and a "Fehler <code>: ..." text in AdsGetLastError;
//  - the records of an open table lie within the file; a walk meets them in file order, none
//    missing before the count and none after it;
//  - opening, reading and locking never change a byte of the file;
//  - a record write changes bytes of one record only (and the header's date when the table
//    closes); a write that fails changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ace.h"
#include "fuzz_table_file.h"
#include "record_sample.h"

namespace {

// The file and a connection to its directory, made once for the whole fuzzing.
struct Setup {
  Setup() {
    if (AdsConnect(file.Directory().c_str(), &connection) != AE_SUCCESS) {
      Broken("a connection to", file.Directory());
    }
  }
  ~Setup() { AdsDisconnect(connection); }
  FuzzTableFile file;
  ADSHANDLE connection = 0;
};

// Calls that fail must say why; the code and text are checked, then the failure is accepted.
bool Ok(UNSIGNED32 code) {
  if (code == AE_SUCCESS) return true;
  UNSIGNED32 lastCode = 0;
  char text[600];
  UNSIGNED16 length = sizeof text;
  if (AdsGetLastError(&lastCode, text, &length) != AE_SUCCESS) Broken("AdsGetLastError works");
  if (lastCode != code) {
    Broken("AdsGetLastError gives the code of the failure",
           std::to_string(lastCode) + " != " + std::to_string(code));
  }
  const std::string expected = "Fehler " + std::to_string(code) + ": ";
  if (length <= expected.size() || std::strncmp(text, expected.c_str(), expected.size()) != 0) {
    Broken("the text of a failure starts with its number and says more",
           std::string(text, length < sizeof text ? length : sizeof text));
  }
  return false;
}

struct FieldShape {
  UNSIGNED32 width = 0;
};

std::vector<FieldShape> ReadStructure(ADSHANDLE table) {
  std::vector<FieldShape> fields;
  UNSIGNED16 count = 0;
  if (!Ok(AdsGetNumFields(table, &count))) return fields;
  // One past the last field too: it must be refused, not read.
  for (UNSIGNED16 field = 1; field <= count + 1; ++field) {
    char name[256];
    UNSIGNED16 nameLength = sizeof name;
    UNSIGNED16 type = 0;
    UNSIGNED16 decimals = 0;
    UNSIGNED32 width = 0;
    UNSIGNED32 offset = 0;
    const bool known = Ok(AdsGetFieldName(table, field, name, &nameLength)) &&
                       Ok(AdsGetFieldType(table, field, &type)) &&
                       Ok(AdsGetFieldLength(table, field, &width)) &&
                       Ok(AdsGetFieldDecimals(table, field, &decimals)) &&
                       Ok(AdsGetFieldOffset(table, field, &offset));
    if (field > count && known) Broken("a field past the last is refused");
    if (field <= count) fields.push_back({known ? width : 0});
  }
  return fields;
}

// Reads the current record whole and field by field, each into exactly the room it needs.
void ReadCurrent(ADSHANDLE table, UNSIGNED32 recordLength, const std::vector<FieldShape>& fields) {
  std::vector<UNSIGNED8> record(recordLength);
  UNSIGNED32 length = recordLength;
  Ok(AdsGetRecord(table, record.data(), &length));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::vector<UNSIGNED8> value(fields[i].width);
    UNSIGNED32 valueLength = fields[i].width;
    Ok(AdsGetField(table, static_cast<UNSIGNED16>(i + 1), value.data(), &valueLength));
  }
  UNSIGNED16 deleted = 0;
  Ok(AdsIsRecordDeleted(table, &deleted));
}

// Visits the sampled records (record_sample.h): the first run from the top, every other from a
// jump to its first record, each run step by step in file order. The last run ends with the
// last record, so the step after it must reach the end of the table.
void ReadSampledRecords(ADSHANDLE table, UNSIGNED32 count, UNSIGNED32 recordLength,
                        const std::vector<FieldShape>& fields) {
  if (!Ok(AdsGotoTop(table))) return;
  for (const RecordRun& run : SampledRuns(count)) {
    if (run.first != 1 && !Ok(AdsGotoRecord(table, run.first))) return;
    for (UNSIGNED32 expected = run.first; expected < run.first + run.length; ++expected) {
      UNSIGNED16 atEof = 0;
      if (!Ok(AdsAtEOF(table, &atEof)) || atEof) {
        Broken(
            "a walk meets every record up to the count",
            "end of table at record " + std::to_string(expected) + " of " + std::to_string(count));
      }
      UNSIGNED32 recno = 0;
      if (Ok(AdsGetRecordNum(table, &recno)) && recno != expected) {
        Broken("a walk meets the records in file order",
               std::to_string(recno) + " where " + std::to_string(expected) + " belongs");
      }
      ReadCurrent(table, recordLength, fields);
      if (!Ok(AdsSkip(table, 1))) return;
    }
  }
  UNSIGNED16 atEof = 0;
  if (Ok(AdsAtEOF(table, &atEof)) && !atEof) {
    Broken("the end of the table follows its last record", "record " + std::to_string(count));
  }
}

void ReadTable(ADSHANDLE table, std::uint64_t fileSize) {
  const std::vector<FieldShape> fields = ReadStructure(table);
  UNSIGNED32 recordLength = 0;
  UNSIGNED32 count = 0;
  if (!Ok(AdsGetRecordLength(table, &recordLength)) || !Ok(AdsGetRecordCount(table, &count))) {
    return;
  }
  if (static_cast<std::uint64_t>(count) * recordLength > fileSize) {
    Broken("the records lie within the file", std::to_string(count) + " x " +
                                                  std::to_string(recordLength) + " > " +
                                                  std::to_string(fileSize));
  }
  ReadSampledRecords(table, count, recordLength, fields);
  // Moves and locks at the edges of the table.
  Ok(AdsGotoBottom(table));
  Ok(AdsSkip(table, -1));
  Ok(AdsRefreshRecord(table));
  if (Ok(AdsGotoRecord(table, count + 1)) && count + 1 != 0) {
    Broken("a record past the last is refused");
  }
  if (Ok(AdsLockRecord(table, 1))) Ok(AdsUnlockRecord(table, 1));
}

// What a run does to record 1: lock, set the first character field, write, unlock. True when the
// record was written.
bool RewriteFirstRecord(ADSHANDLE table) {
  UNSIGNED16 count = 0;
  UNSIGNED16 textField = 0;
  if (!Ok(AdsGetNumFields(table, &count))) return false;
  for (UNSIGNED16 field = 1; field <= count && textField == 0; ++field) {
    UNSIGNED16 type = 0;
    if (Ok(AdsGetFieldType(table, field, &type)) && type == 'C') textField = field;
  }
  UNSIGNED32 width = 0;
  if (textField == 0 || !Ok(AdsGetFieldLength(table, textField, &width))) return false;
  if (!Ok(AdsGotoTop(table)) || !Ok(AdsLockRecord(table, 1))) return false;
  const std::string path = std::string("D:\\Ablage\\B\xFCro\\").substr(0, width);  // ANSI
  const bool written =
      Ok(AdsSetField(table, textField, reinterpret_cast<const UNSIGNED8*>(path.data()),
                     static_cast<UNSIGNED32>(path.size()))) &&
      Ok(AdsWriteRecord(table));
  Ok(AdsUnlockRecord(table, 1));
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Setup setup;
  const FuzzTableFile& file = setup.file;
  file.Write(data, size);
  // The program opens its table with OEM text; odd sizes take the ANSI conversion instead.
  const UNSIGNED16 charType = size % 2 == 0 ? ADS_OEM : ADS_ANSI;
  ADSHANDLE table = 0;
  const std::string before(reinterpret_cast<const char*>(data), size);
  if (!Ok(AdsOpenTable(setup.connection, file.TablePath().c_str(), charType, ADS_CHECKRIGHTS, 0,
                       &table))) {
    if (file.Read() != before) Broken("a table that does not open is not written");
    return 0;
  }
  ReadTable(table, size);
  if (file.Read() != before) Broken("opening and reading leave the file as it was");
  UNSIGNED32 recordLength = 0;
  const bool written = Ok(AdsGetRecordLength(table, &recordLength)) && RewriteFirstRecord(table);
  if (!Ok(AdsCloseTable(table))) Broken("closing a table succeeds");
  if (written) {
    CheckOneRecordChanged(before, file.Read(), recordLength);
  } else if (file.Read() != before) {
    Broken("a record write that fails changes nothing");
  }
  return 0;
}
