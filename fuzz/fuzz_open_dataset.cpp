// fuzz_open_dataset.cpp - libFuzzer target: the input is the whole table file, opened through
// the data-set layer with the program's own components and settings, shown as the grid shows it
// (every field of the sampled records as text, record_sample.h), and its first record rewritten
// as a run would (Edit, the first character field set, Post).
//
// Failures of the data set are exceptions derived from Exception; anything else escaping is a
// finding (libFuzzer stops on it). Besides the sanitizers' findings the target stops when
// opening and showing change a byte of the file, or when the rewrite changes more than one
// record (and the header's date).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ads_table.h"
#include "exceptions.h"
#include "field.h"
#include "fuzz_table_file.h"
#include "record_sample.h"
#include "table_opener.h"

namespace {

// More rows than the data set's window of records holds (512, TAdsTable::Impl in ads_table.cpp).
constexpr std::uint32_t kScrollRows = 600;

// The file and the window's own components (table_opener.cpp), connected to its directory.
struct Setup {
  Setup() {
    components.connection->SetConnectPath(file.Directory());
    components.connection->Connect();
  }
  FuzzTableFile file;
  TableOpener components;
};

// Every field of the sampled records (record_sample.h), as the grid asks for them (by record
// number, the row past the last one too) and as a run reads them (from the first record on by
// steps; the later runs from a jump to their first record; Next from the last record reaches
// the end). With `scroll` the grid also scrolls down from the top, past the rows the data set
// keeps in its window of records, so that rows are dropped from it.
void Show(TAdsTable& table, bool scroll) {
  const std::uint32_t count = table.RecordCount();
  const std::vector<RecordRun> runs = SampledRuns(count);
  const auto showRow = [&table](std::uint32_t recno) {
    for (int i = 0; i < table.FieldCount(); ++i) table.DisplayTextAt(recno, *table.Field(i));
    table.IsDeletedAt(recno);
  };
  for (const RecordRun& run : runs) {
    for (std::uint32_t recno = run.first; recno < run.first + run.length; ++recno) showRow(recno);
  }
  showRow(count + 1);
  for (std::uint32_t recno = 1; scroll && recno <= std::min(count, kScrollRows); ++recno) {
    table.IsDeletedAt(recno);
  }
  table.First();
  for (const RecordRun& run : runs) {
    if (run.first != 1) table.SetRecNo(run.first);
    for (std::uint32_t step = 0; !table.Eof() && step < run.length; ++step) {
      for (int i = 0; i < table.FieldCount(); ++i) {
        table.Field(i)->AsString();
        table.Field(i)->DisplayText();
      }
      table.Next();
    }
  }
}

// Sets `saving` once record 1 is about to be saved.
void RewriteFirstRecord(TAdsTable& table, bool& saving) {
  TField* path = table.FindField("datei");
  for (int i = 0; i < table.FieldCount() && path == nullptr; ++i) {
    if (table.Field(i)->DataType() == TFieldType::ftString) path = table.Field(i);
  }
  if (path == nullptr || table.RecordCount() == 0) return;
  table.First();
  table.Edit();
  path->SetAsString(std::string(R"(D:\Ablage\Buero)").substr(0, path->Size()));
  saving = true;
  table.Post();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  TAdsTable& table = *setup.components.table;
  setup.file.Write(data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  std::uint32_t recordLength = 0;
  bool written = false;  // a save was tried: one record may have changed
  try {
    table.Open();
    // Scrolling past the window costs hundreds of reads, so only every 16th input size does.
    Show(table, size % 16 == 0);
    if (setup.file.Read() != before) Broken("opening and showing leave the file as it was");
    recordLength = static_cast<std::uint32_t>(table.CurrentRecordBytes().size());
    RewriteFirstRecord(table, written);
  } catch (const Exception&) {
    // A refusal with a message: what the program shows in its error box.
  }
  try {
    table.Close();
  } catch (const Exception&) {
    // Closing reports a failed update of the header's date; the date is not checked.
  }
  if (written) {
    CheckOneRecordChanged(before, setup.file.Read(), recordLength);
  } else if (setup.file.Read() != before) {
    Broken("a table that is not written keeps its bytes");
  }
  return 0;
}
