// engine_rewrite_bench - what one rewrite run costs in the engine, against the system calls it
// cannot avoid.
//
// A table of 1,000,000 records (default; the first argument changes it) with a C(120) field
// `datei` is rewritten twice over the same file:
//   engine: per record AdsLockRecord (which reads the record), AdsGetField, AdsSetField,
//           AdsWriteRecord, AdsUnlockRecord, AdsSkip, through the C API;
//   bare:   per record fcntl lock, pread, the same text change, pwrite, fcntl unlock.
// Each is timed three times, alternating, and the best of each is reported with the ratio.
// Target: the engine within 1.3x of the bare loop.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ace.h"
#include "dbf_test_support.h"

namespace {

constexpr unsigned kWidth = 120;
constexpr unsigned kRecordLength = 1 + kWidth;
constexpr unsigned kHeaderLength = 32 + 32 + 1;

// Swaps the two directory names in place, so every pass changes every record and the file
// alternates between two states of the same length.
void Rewrite(char* field) {
  static const char kFrom[] = "C:\\Daten\\";
  static const char kTo[] = "D:\\Akten\\";
  const bool forward = std::memcmp(field, kFrom, 9) == 0;
  std::memcpy(field, forward ? kTo : kFrom, 9);
}

std::string MakeTable(const dbf_test::TempDir& dir, unsigned records) {
  std::string path = dir.File("vellamor.dbf");
  dbf_test::WriteLargeDbf(
      path, {{"DATEI", 'C', kWidth}}, records, [](std::uint32_t n, std::string* record) {
        char text[kWidth + 1];
        const int length = std::snprintf(text, sizeof text, "C:\\Daten\\Akte%07u.pdf", n);
        record->replace(1, static_cast<std::size_t>(length), text);
      });
  return path;
}

void Die(const char* what) {
  UNSIGNED32 code = 0;
  char text[600] = {};
  UNSIGNED16 length = sizeof text;
  AdsGetLastError(&code, text, &length);
  std::fprintf(stderr, "%s failed: %s\n", what, text);
  std::exit(1);
}

double EnginePass(const std::string& path) {
  ADSHANDLE connection = 0;
  ADSHANDLE table = 0;
  if (AdsConnect("/", &connection)) Die("connect");
  if (AdsOpenTable(connection, path.c_str(), ADS_OEM, ADS_CHECKRIGHTS, 0, &table)) {
    Die("open");
  }
  const auto start = std::chrono::steady_clock::now();
  if (AdsGotoTop(table)) Die("top");
  UNSIGNED16 eof = 0;
  UNSIGNED32 recno = 1;
  for (; AdsAtEOF(table, &eof) == AE_SUCCESS && !eof; ++recno) {
    if (AdsLockRecord(table, recno)) Die("lock");
    UNSIGNED8 field[kWidth];
    UNSIGNED32 length = sizeof field;
    if (AdsGetField(table, 1, field, &length)) Die("read");
    Rewrite(reinterpret_cast<char*>(field));
    if (AdsSetField(table, 1, field, length)) Die("set");
    if (AdsWriteRecord(table)) Die("write");
    if (AdsUnlockRecord(table, recno)) Die("unlock");
    if (AdsSkip(table, 1)) Die("skip");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (AdsCloseTable(table) || AdsDisconnect(connection)) Die("close");
  return seconds;
}

double BarePass(const std::string& path, unsigned records) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  char record[kRecordLength];
  for (unsigned n = 1; n <= records; ++n) {
    const off_t at = kHeaderLength + static_cast<off_t>(n - 1) * kRecordLength;
    if (!dbf_test::SetClipperRecordLock(fd, F_WRLCK, n)) std::exit(1);
    if (pread(fd, record, kRecordLength, at) != kRecordLength) std::exit(1);
    Rewrite(record + 1);
    if (pwrite(fd, record, kRecordLength, at) != kRecordLength) std::exit(1);
    if (!dbf_test::SetClipperRecordLock(fd, F_UNLCK, n)) std::exit(1);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned records =
      argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1'000'000u;
  dbf_test::TempDir dir;
  std::printf("making a table of %u records with a C(%u) field datei in %s ...\n", records, kWidth,
              dir.Path().c_str());
  const std::string path = MakeTable(dir, records);
  double engine = 1e9;
  double bare = 1e9;
  for (int round = 0; round < 3; ++round) {
    bare = std::min(bare, BarePass(path, records));
    engine = std::min(engine, EnginePass(path));
  }
  std::printf("bare loop (lock, pread, pwrite, unlock): %8.3f s  %6.3f us/record\n", bare,
              bare * 1e6 / records);
  std::printf("engine through the C API:                %8.3f s  %6.3f us/record\n", engine,
              engine * 1e6 / records);
  std::printf("ratio engine / bare: %.3f (target <= 1.30)\n", engine / bare);
  return 0;
}
