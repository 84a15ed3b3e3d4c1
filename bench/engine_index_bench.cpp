// engine_index_bench - what keeping an NTX index costs in the engine, through the C API.
//
// A table of 1,000,000 records (default; the first argument changes it) with a C(120) field
// `datei`, every second path under "C:\Daten\", and an index on UPPER(DATEI) beside it, built by
// AdsRebuildIndexes. Timed, each the best of three:
//   check:   AdsCheckIndexes (the index read whole, every record's key compared). Target: 0.5 s
//            at 1,000,000 records.
//   replace: the half of the records whose path moves from "C:\Daten\" to "D:\Akten\"
//            written as the run writes them (lock, set the field, write, unlock), the engine
//            replacing each one's key, in a batch of the index (AdsBeginIndexBatch), then
//            AdsFlushIndexes; and back again, so that every pass changes the same keys.
// Also the rebuild's time and the process's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

constexpr unsigned kWidth = 120;
constexpr unsigned kRecordLength = 1 + kWidth;

void Die(const char* what) {
  UNSIGNED32 code = 0;
  char text[600] = {};
  UNSIGNED16 length = sizeof text;
  AdsGetLastError(&code, text, &length);
  std::fprintf(stderr, "%s failed: %u %s\n", what, code, text);
  std::exit(1);
}

void Must(UNSIGNED32 rc, const char* what) {
  if (rc != AE_SUCCESS) Die(what);
}

std::string MakeTable(const dbf_test::TempDir& dir, unsigned records) {
  std::string path = dir.File("vellamor.dbf");
  // The paths in an order other than the records', so that neighbouring keys lie far apart.
  dbf_test::WriteLargeDbf(
      path, {{"DATEI", 'C', kWidth}}, records, [](std::uint32_t n, std::string* record) {
        char text[kWidth + 1];
        const unsigned scrambled = (n * 2654435761u) % 10000000u;
        const int length = std::snprintf(
            text, sizeof text, n % 2 ? "C:\\Daten\\Akte %07u.pdf" : "C:\\Archiv\\Brief %07u.pdf",
            scrambled);
        record->replace(1, static_cast<std::size_t>(length), text);
      });
  return path;
}

double Seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned records =
      argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1000000u;
  dbf_test::TempDir dir;
  std::printf("making a table of %u records with a C(%u) field datei in %s ...\n", records, kWidth,
              dir.Path().c_str());
  const std::string table = MakeTable(dir, records);
  dbf_test::WriteFileBytes(dir.File("datei.ntx"), dbf_test::EmptyNtx("UPPER(DATEI)", kWidth));

  ADSHANDLE connection = 0;
  ADSHANDLE handle = 0;
  ADSHANDLE indexes = 0;
  Must(AdsConnect(dir.Path().c_str(), &connection), "connect");
  Must(AdsOpenTable(connection, table.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &handle), "open");
  Must(AdsOpenIndexesBeside(handle, &indexes), "open the indexes");
  const double rebuild = Seconds([&] { Must(AdsRebuildIndexes(indexes), "rebuild"); });
  std::printf("rebuild of %u keys: %.3f s\n", records, rebuild);

  double check = 1e9;
  for (int pass = 0; pass < 3; ++pass) {
    check = std::min(check, Seconds([&] { Must(AdsCheckIndexes(indexes), "check"); }));
  }
  UNSIGNED16 state = 0;
  UNSIGNED16 collation = 0;
  char reason[600];
  UNSIGNED16 reasonLength = sizeof reason;
  Must(AdsGetIndexState(indexes, 1, &state, &collation, reason, &reasonLength), "state");
  if (state != ADS_INDEX_KEPT) {
    std::fprintf(stderr, "index not kept: %s\n", reason);
    return 1;
  }
  std::printf("check of %u records: %.3f s (target 0.5 s at 1,000,000)\n", records, check);

  // The paths of the half that moves, before and after, as the apply pass has them.
  std::vector<UNSIGNED8> all(std::size_t{records} * kRecordLength);
  UNSIGNED32 length = static_cast<UNSIGNED32>(all.size());
  Must(AdsGetRecords(handle, 1, records, all.data(), &length), "read the records");
  std::vector<UNSIGNED32> moving;
  for (unsigned n = 1; n <= records; n += 2) moving.push_back(n);
  std::vector<UNSIGNED8> moved = all;
  for (UNSIGNED32 n : moving)
    std::memcpy(&moved[std::size_t{n - 1} * kRecordLength + 1], "D:\\Akten", 8);
  auto replaceAll = [&](const std::vector<UNSIGNED8>& to) {
    Must(AdsBeginIndexBatch(indexes), "begin the batch");
    for (UNSIGNED32 n : moving) {
      const std::size_t at = std::size_t{n - 1} * kRecordLength;
      Must(AdsGotoRecord(handle, n), "go to");
      Must(AdsLockRecord(handle, n), "lock");
      Must(AdsSetField(handle, 1, &to[at + 1], kWidth), "set");
      Must(AdsWriteRecord(handle), "write");
      Must(AdsUnlockRecord(handle, n), "unlock");
    }
    Must(AdsFlushIndexes(indexes), "flush");
  };
  double replace = 1e9;
  for (int pass = 0; pass < 3; ++pass) {
    replace = std::min(replace, Seconds([&] { replaceAll(moved); }));
    replaceAll(all);
  }
  std::printf(
      "write %zu records and their keys in an index of %u records: %.3f s (%.2f us a key)\n",
      moving.size(), records, replace, replace * 1e6 / moving.size());
  Must(AdsCheckIndexes(indexes), "check after");
  reasonLength = sizeof reason;
  Must(AdsGetIndexState(indexes, 1, &state, &collation, reason, &reasonLength), "state after");
  if (state != ADS_INDEX_KEPT) {
    std::fprintf(stderr, "index not kept after the passes: %s\n", reason);
    return 1;
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
  Must(AdsCloseIndexes(indexes), "close the indexes");
  Must(AdsDisconnect(connection), "disconnect");
  return 0;
}
