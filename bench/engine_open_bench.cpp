// engine_open_bench - what the grid relies on: opening a 10,000,000-record table reads no
// records (target: well under 100 ms), and reading any record by number is one positioned read.
//
// The table is a sparse file (header, then 10,000,000 C(120) records of NUL bytes), so making
// it costs no disk. Prints the open time (connect, open, first record) and the mean time of
// 100,000 reads of records chosen at random.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

constexpr unsigned kRecords = 10'000'000;
constexpr unsigned kRecordLength = 121;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.fields = {{"DATEI", 'C', 120}};
  std::string header = dbf_test::BuildDbf(def);
  header.pop_back();
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((kRecords >> (8 * i)) & 0xFF);
  const std::string path = dir.File("vellamor.dbf");
  dbf_test::WriteFileBytes(path, header);
  if (truncate(path.c_str(), static_cast<off_t>(header.size()) +
                                 static_cast<off_t>(kRecords) * kRecordLength) != 0) {
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  UNSIGNED8 record[kRecordLength];
  UNSIGNED32 length = sizeof record;
  if (AdsConnect(dir.Path().c_str(), &connection) ||
      AdsOpenTable(connection, (dir.Path() + "\\vellamor").c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0,
                   &table) ||
      AdsGotoTop(table) || AdsGetRecord(table, record, &length)) {
    std::fprintf(stderr, "opening the table failed\n");
    return 1;
  }
  const double open = Since(start);

  std::mt19937 random(42);
  std::uniform_int_distribution<UNSIGNED32> anyRecord(1, kRecords);
  constexpr int kReads = 100'000;
  const auto readStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kReads; ++i) {
    length = sizeof record;
    if (AdsGotoRecord(table, anyRecord(random)) || AdsGetRecord(table, record, &length)) return 1;
  }
  const double reads = Since(readStart);
  AdsCloseTable(table);
  AdsDisconnect(connection);

  std::printf("open of a %u-record table (connect, open, first record): %.3f ms (target < 100)\n",
              kRecords, open * 1e3);
  std::printf("random record reads by number: %.3f us each (%d reads)\n", reads * 1e6 / kReads,
              kReads);
  return 0;
}
