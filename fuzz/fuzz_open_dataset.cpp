// fuzz_open_dataset.cpp - libFuzzer target: the input is the whole table file, opened through
// the data-set layer with the program's own components and settings, shown as the grid shows it
// (every field of every record as text), and its first record rewritten as a run would (Edit, the
// first character field set, Post).
//
// Failures of the data set are exceptions derived from Exception; anything else escaping is a
// finding (libFuzzer stops on it). Besides the sanitizers' findings the target stops when
// opening and showing change a byte of the file, or when the rewrite changes more than one
// record (and the header's date).
#include <cstdint>
#include <string>

#include "ads_table.h"
#include "exceptions.h"
#include "field.h"
#include "fuzz_table_file.h"
#include "unit1_components.h"

namespace {

// The file and the window's own components (unit1_components.cpp), connected to its directory.
struct Setup {
  Setup() {
    components.vella->SetConnectPath(file.Directory());
    components.vella->Connect();
  }
  FuzzTableFile file;
  TForm1Components components;
};

// Every field of every record, as the grid asks for it (by record number) and as a run reads it
// (moving from the first record on).
void Show(TAdsTable& table) {
  const std::uint32_t count = table.RecordCount();
  for (std::uint32_t recno = 1; recno <= count + 1; ++recno) {
    for (int i = 0; i < table.FieldCount(); ++i) table.DisplayTextAt(recno, *table.Field(i));
    table.IsDeletedAt(recno);
  }
  table.First();
  for (std::uint32_t step = 0; !table.Eof() && step <= count; ++step) {
    for (int i = 0; i < table.FieldCount(); ++i) {
      table.Field(i)->AsString();
      table.Field(i)->DisplayText();
    }
    table.Next();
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
  TAdsTable& table = *setup.components.vellamor;
  setup.file.Write(data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  std::uint32_t recordLength = 0;
  bool written = false;  // a save was tried: one record may have changed
  try {
    table.Open();
    Show(table);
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
