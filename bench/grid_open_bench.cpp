// grid_open_bench - how long a bound TDBGrid takes to open a table and show it, and how much
// memory it needs, for a small and a very large table.
//
// Usage: grid_open_bench [directory]   (default: $TMPDIR or /tmp, then grid_open_bench/)
//
// For each size it writes a DBF table (a C(120) `datei`, an N(10) `nr` and a D `datum`) straight
// to disk, unless a file of that size is already there, then runs one child process per size
// (so that each peak memory figure is its own): connect, open the table with a TDBGrid bound and
// shown on the offscreen platform, paint the first page; then Last() and paint the last page;
// then 100 PageDown steps from the top. Target: open + first page under 100 ms and a peak
// resident size under 80 MB, for both sizes alike.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads_connection.h"
#include "ads_table.h"
#include "application.h"
#include "data_source.h"
#include "db_grid.h"
#include "exceptions.h"

namespace {

struct BenchField {
  const char* name;
  char type;
  std::uint8_t width;
};
constexpr BenchField kFields[] = {{"DATEI", 'C', 120}, {"NR", 'N', 10}, {"DATUM", 'D', 8}};
constexpr std::uint32_t kRecordLength = 1 + 120 + 10 + 8;
constexpr std::uint32_t kHeaderLength = 32 + 32 * std::size(kFields) + 1;

void PutLittleEndian(char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uintmax_t FileSizeFor(std::uint32_t records) {
  return kHeaderLength + std::uintmax_t{records} * kRecordLength + 1;
}

// A dBase III table without memo, records in blocks, the record number in `datei` and `nr`.
void WriteTable(const std::filesystem::path& path, std::uint32_t records) {
  std::string header(kHeaderLength, '\0');
  header[0] = 0x03;
  header[1] = 126;  // 2026-12-18
  header[2] = 12;
  header[3] = 18;
  PutLittleEndian(&header[4], records, 4);
  PutLittleEndian(&header[8], kHeaderLength, 2);
  PutLittleEndian(&header[10], kRecordLength, 2);
  std::uint32_t offset = 1;
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    char* descriptor = &header[32 + 32 * i];
    std::memcpy(descriptor, kFields[i].name, std::strlen(kFields[i].name));
    descriptor[11] = kFields[i].type;
    PutLittleEndian(descriptor + 12, offset, 4);
    descriptor[16] = static_cast<char>(kFields[i].width);
    offset += kFields[i].width;
  }
  header[kHeaderLength - 1] = 0x0d;

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  constexpr std::uint32_t kBlock = 8192;
  std::vector<char> block(std::size_t{kBlock} * kRecordLength, ' ');
  for (std::uint32_t first = 1; first <= records; first += kBlock) {
    const std::uint32_t count = std::min(kBlock, records - first + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
      char* record = &block[std::size_t{i} * kRecordLength];
      char text[128];
      const int length = std::snprintf(text, sizeof text, "C:\\Daten\\Akten\\%010u.pdf", first + i);
      std::memset(record, ' ', kRecordLength);
      std::memcpy(record + 1, text, static_cast<std::size_t>(length));
      std::snprintf(text, sizeof text, "%10u", first + i);
      std::memcpy(record + 121, text, 10);
      std::memcpy(record + 131, "20261218", 8);
    }
    out.write(block.data(), static_cast<std::streamsize>(std::size_t{count} * kRecordLength));
  }
  out.put(0x1a);
  if (!out.flush()) throw std::runtime_error("cannot write " + path.native());
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// The child's work: one table, timed.
int MeasureTable(int& argc, char** argv, const std::string& directory, const std::string& name) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  app.Initialize();  // the program's fonts
  QWidget window;
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  window.setFont(font);
  window.resize(625, 427);
  auto* grid = new TDBGrid(&window);
  grid->setGeometry(58, 192, 559, 153);
  window.show();
  QApplication::processEvents();
  const long baseKb = PeakKilobytes();

  TAdsConnection connection;
  TAdsTable table("vellamor");
  table.AdsConnection = &connection;
  table.TableName = name;
  table.AdsTableOptions.AdsCharType = TAdsCharType::OEM;
  TDataSource source;
  source.SetDataSet(&table);
  grid->SetDataSource(&source);

  QElapsedTimer timer;
  timer.start();
  connection.SetConnectPath(directory);
  connection.Connect();
  table.Open();
  grid->grab();
  const double openMs = Milliseconds(timer);

  timer.restart();
  table.Last();
  grid->grab();
  const double lastMs = Milliseconds(timer);

  table.First();
  timer.restart();
  for (int page = 0; page < 100; ++page) {
    QTest::keyClick(grid, Qt::Key_PageDown);
    grid->grab();
  }
  const double pageMs = Milliseconds(timer) / 100;

  std::printf(
      "%10u records: open + first page %7.1f ms, Last + last page %6.1f ms, "
      "PageDown + paint %5.2f ms, peak %6.1f MB (%.1f MB before the open)\n",
      table.RecordCount(), openMs, lastMs, pageMs, PeakKilobytes() / 1024.0, baseKb / 1024.0);
  grid->SetDataSource(nullptr);
  table.Close();
  connection.Disconnect();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--measure") {
      int qtArgc = 1;
      return MeasureTable(qtArgc, argv, argv[2], argv[3]);
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path directory =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "grid_open_bench";
    std::filesystem::create_directories(directory);
    for (const std::uint32_t records : {10'000u, 10'000'000u}) {
      const std::string name = "grid" + std::to_string(records);
      const std::filesystem::path file = directory / (name + ".dbf");
      if (!std::filesystem::exists(file) ||
          std::filesystem::file_size(file) != FileSizeFor(records)) {
        QElapsedTimer timer;
        timer.start();
        WriteTable(file, records);
        std::printf("wrote %s in %.0f ms\n", file.c_str(), Milliseconds(timer));
      }
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        execl("/proc/self/exe", argv[0], "--measure", directory.c_str(), name.c_str(), nullptr);
        _exit(127);
      }
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "grid_open_bench: the measurement of %s failed\n", file.c_str());
        return 1;
      }
    }
    return 0;
  } catch (const Exception& error) {
    std::fprintf(stderr, "grid_open_bench: %s\n", error.Message().c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "grid_open_bench: %s\n", error.what());
    return 1;
  }
}
