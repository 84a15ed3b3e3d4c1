// fuzz_open_index.cpp - libFuzzer target: the input becomes an NTX index on UPPER(DATEI) beside
// a fixed table of 60 records. An input whose first byte is even is a list of patches (two bytes
// of offset, one of value) to a sound index that the engine built once, so that the fuzzer
// reaches the tree and its checks; an odd first byte makes the rest the whole file. The index is
// opened, checked, five records written as a run writes them (the engine keeps their keys) and
// written back, and rebuilt.
//
// Besides the sanitizers' findings, the target stops on a broken promise of ace.h:
//  - an index that is not kept is never written;
//  - an index kept through the run passes the engine's own check afterwards, and so does every
//    index the rebuild kept.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ace.h"
#include "fuzz_table_file.h"
#include "memory_file_system.h"
#include "ntx_format.h"

namespace {

constexpr char kDirectory[] = "/fuzzntx";
constexpr unsigned kRecords = 60;
constexpr unsigned kWidth = 20;
constexpr unsigned kRecordLength = 1 + kWidth;

std::string IndexPath() { return std::string(kDirectory) + "/datei.ntx"; }

// DATEI C(20), paths from three neighbourhoods. No umlauts: the order of a new index's keys
// cannot be told, and the engine builds such an index only from keys both orders place alike.
std::string TableBytes() {
  std::string bytes(32 + 32 + 1, '\0');
  bytes[0] = 0x03;
  bytes[4] = static_cast<char>(kRecords);
  bytes[8] = 65;
  bytes[10] = static_cast<char>(kRecordLength);
  bytes.replace(32, 5, "DATEI");
  bytes[32 + 11] = 'C';
  bytes[32 + 16] = static_cast<char>(kWidth);
  bytes[64] = 0x0D;
  static const char* const kFolders[] = {"C:\\Buero\\", "C:\\Aerzte\\", "c:\\akten\\"};
  for (unsigned n = 1; n <= kRecords; ++n) {
    std::string record = " " + std::string(kFolders[n % 3]) + std::to_string(n * 7919 % 1000);
    record.resize(kRecordLength, ' ');
    bytes += record;
  }
  bytes += '\x1A';
  return bytes;
}

// A header for UPPER(DATEI) and an empty root: what the rebuild starts from.
std::string EmptyIndex() {
  ace::ntx::Header header;
  header.root = ace::ntx::kPageSize;
  header.keySize = kWidth;
  header.itemSize = kWidth + 8;
  header.maxItems = ace::ntx::MaxItemsFor(kWidth);
  header.halfItems = header.maxItems / 2;
  header.keyExpression = "UPPER(DATEI)";
  std::string bytes(std::size_t{2} * ace::ntx::kPageSize, '\0');
  ace::ntx::EncodeHeader(header, reinterpret_cast<std::uint8_t*>(bytes.data()));
  ace::ntx::Page root;
  root.Clear(header.maxItems, header.itemSize);
  bytes.replace(ace::ntx::kPageSize, ace::ntx::kPageSize,
                reinterpret_cast<const char*>(root.Bytes()), ace::ntx::kPageSize);
  return bytes;
}

struct Opened {
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  ADSHANDLE indexes = 0;
  Opened() {
    if (AdsConnect(kDirectory, &connection) != AE_SUCCESS ||
        AdsOpenTable(connection, (std::string(kDirectory) + "/vellamor").c_str(), ADS_OEM,
                     ADS_CHECKRIGHTS, 0, &table) != AE_SUCCESS) {
      Broken("the fixed table opens");
    }
    if (AdsOpenIndexesBeside(table, &indexes) != AE_SUCCESS) Broken("the indexes open");
  }
  ~Opened() { AdsDisconnect(connection); }
  UNSIGNED16 State() const {
    UNSIGNED16 state = 0;
    UNSIGNED16 collation = 0;
    char reason[1000];
    UNSIGNED16 length = sizeof reason;
    UNSIGNED32 count = 0;
    if (AdsGetIndexCount(indexes, &count) != AE_SUCCESS || count != 1) {
      return ADS_INDEX_NOT_KEPT;  // not even listed: its signature is no NTX one
    }
    if (AdsGetIndexState(indexes, 1, &state, &collation, reason, &length) != AE_SUCCESS) {
      Broken("the state of an index is known");
    }
    return state;
  }
};

struct Setup {
  Setup() {
    ace::FuzzFileSystem().AddDirectory(kDirectory);
    ace::FuzzFileSystem().Put(std::string(kDirectory) + "/vellamor.dbf", TableBytes());
    ace::FuzzFileSystem().Put(IndexPath(), EmptyIndex());
    Opened opened;
    if (AdsRebuildIndexes(opened.indexes) != AE_SUCCESS) Broken("the sound index builds");
    AdsCloseIndexes(opened.indexes);
    opened.indexes = 0;
    sound = ace::FuzzFileSystem().Contents(IndexPath());
  }
  std::string sound;
};

// What a run does to records 1 to 5, and an undo after it: each written under its lock, its
// keys kept by the engine, the table's records the same at the end.
void Run(const Opened& opened) {
  std::vector<std::vector<UNSIGNED8>> before;
  std::vector<std::vector<UNSIGNED8>> after;
  for (UNSIGNED32 recno = 1; recno <= 5; ++recno) {
    std::vector<UNSIGNED8> record(kRecordLength);
    UNSIGNED32 length = kRecordLength;
    if (AdsGotoRecord(opened.table, recno) != AE_SUCCESS ||
        AdsGetRecord(opened.table, record.data(), &length) != AE_SUCCESS) {
      Broken("the fixed table reads");
    }
    before.push_back(record);
    record[1] = 'D';
    record[4] = 'x';
    after.push_back(record);
    AdsCheckNewIndexKeys(opened.indexes, recno, before.back().data(), record.data(), kRecordLength);
  }
  const auto write = [&](const std::vector<std::vector<UNSIGNED8>>& records) {
    AdsBeginIndexBatch(opened.indexes);
    for (UNSIGNED32 recno = 1; recno <= 5; ++recno) {
      if (AdsGotoRecord(opened.table, recno) != AE_SUCCESS ||
          AdsLockRecord(opened.table, recno) != AE_SUCCESS) {
        Broken("the fixed table locks");
      }
      AdsSetField(opened.table, 1, records[recno - 1].data() + 1, kWidth);
      AdsWriteRecord(opened.table);
      AdsUnlockRecord(opened.table, recno);
    }
    AdsFlushIndexes(opened.indexes);
  };
  write(after);
  write(before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Setup setup;
  std::string index;
  if (size > 0 && (data[0] & 1) != 0) {
    index.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  } else {
    index = setup.sound;
    for (std::size_t i = 1; i + 3 <= size; i += 3) {
      const std::size_t at = (data[i] | (data[i + 1] << 8)) % index.size();
      index[at] = static_cast<char>(data[i + 2]);
    }
  }
  ace::FuzzFileSystem().Put(IndexPath(), index);
  {
    Opened opened;
    AdsCheckIndexes(opened.indexes);
    const bool kept = opened.State() == ADS_INDEX_KEPT;
    Run(opened);
    if (!kept && ace::FuzzFileSystem().Contents(IndexPath()) != index) {
      Broken("an index that is not kept is never written");
    }
    const bool keptThrough = kept && opened.State() == ADS_INDEX_KEPT;
    AdsCloseIndexes(opened.indexes);
    opened.indexes = 0;
    if (keptThrough) {
      Opened again;
      if (AdsCheckIndexes(again.indexes) != AE_SUCCESS || again.State() != ADS_INDEX_KEPT) {
        Broken("an index kept through a run passes the check after it");
      }
    }
  }
  Opened rebuilt;
  if (AdsRebuildIndexes(rebuilt.indexes) == AE_SUCCESS && rebuilt.State() == ADS_INDEX_KEPT) {
    if (AdsCheckIndexes(rebuilt.indexes) != AE_SUCCESS || rebuilt.State() != ADS_INDEX_KEPT) {
      Broken("a rebuilt index passes the check");
    }
  }
  return 0;
}
