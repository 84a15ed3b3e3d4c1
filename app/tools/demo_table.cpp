/*
 * Builds a dBase III table in memory and writes it out in large blocks. WriteDemoTable sends the
 * header first, then the records in ascending order, and an end mark; the record count must be
 * known at the start because it stands in the header. kFields drives the header's field
 * descriptors and the widths of the path and number columns, so a change there must be matched in
 * kRecordLength and AppendRecord. Texts are kept as UTF-8 and converted to OEM 850 once, on first
 * use.
 */
#include "demo_table.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "ansi_text.h"
#include "file_system.h"
#include "path_names.h"

namespace {

struct FieldSpec {
  const char* name;
  char type;
  std::uint8_t width;
};

constexpr std::array<FieldSpec, 4> kFields{{
    {"DATEI", 'C', 120},
    {"NR", 'N', 8},
    {"DATUM", 'D', 8},
    {"GEPRUEFT", 'L', 1},
}};

// The leading 1 is the deletion flag, the rest are the widths in kFields: 138 bytes. Readers find
// record n by multiplying, so AppendRecord must produce exactly this length.
constexpr std::uint16_t kRecordLength = 1 + 120 + 8 + 8 + 1;
// 32 fixed bytes, 32 for each of the four fields and the closing 0x0D: 161, the offset at which
// the first record starts.
constexpr std::uint16_t kHeaderLength = 32 + 32 * kFields.size() + 1;
constexpr std::uint8_t kLanguageDriverCp850 = 0x02;
constexpr std::uint32_t kRecordsPerChunk = 8192;

const std::vector<std::string> kPaths = {
    R"(C:\Daten\Büro\Rechnung März.pdf)",
    R"(C:\Daten\Büro\Angebot Müller GmbH.docx)",
    R"(C:\Daten\Personal\Überstunden 2023.xlsx)",
    R"(C:\Daten\Kunden\Größenübersicht Süd.pdf)",
    R"(C:\Daten\Lager\Bestandsliste Köln.csv)",
    R"(C:\Daten\Büro\Briefe\Kündigung Mietvertrag.doc)",
    R"(C:\Daten\Fotos\Straßenfest München.jpg)",
    R"(C:\Daten\Steuer\Umsatzsteuer Voranmeldung Dezember.pdf)",
    R"(C:\Daten\Technik\Schaltplan Lüftung Halle 2.dwg)",
    R"(C:\Daten\Verträge\Wartungsvertrag Heizöl Gräf.pdf)",
    R"(C:\Daten\Archiv\Protokoll Gesellschafterversammlung.txt)",
    R"(C:\Daten\Büro\Eingänge\Lieferschein Nr. 4711.pdf)",
};

// `utf8` in OEM 850; throws for a character that 850 lacks.
std::string OemText(const std::string& utf8) {
  std::optional<std::string> bytes = ansi_text::ToOemFileBytes(utf8);
  if (!bytes) throw std::runtime_error("demo table: a character outside OEM 850 in " + utf8);
  return std::move(*bytes);
}

constexpr const char* kNumberedPathPrefix = R"(C:\Daten\Archiv\Belege\Beleg )";
constexpr const char* kNumberedPathSuffix = " geprüft.pdf";

// The OEM bytes of the paths, converted once: a large table is written at disk speed.
struct OemPaths {
  std::vector<std::string> samples;
  std::string numberedPrefix, numberedSuffix;
};

// The static local runs the conversion on the first call only. If OemText throws, it stays
// uninitialised and the next call tries again.
const OemPaths& EncodedPaths() {
  static const OemPaths paths = [] {
    OemPaths encoded;
    for (const std::string& path : kPaths) encoded.samples.push_back(OemText(path));
    encoded.numberedPrefix = OemText(kNumberedPathPrefix);
    encoded.numberedSuffix = OemText(kNumberedPathSuffix);
    return encoded;
  }();
  return paths;
}

// Appends record `recno` to `out`.
void AppendRecord(std::string& out, std::uint32_t recno) {
  // `recno` counts from 1; 0 would index before the first sample. With 12 samples, record 12 is
  // the last of them and record 13 the first numbered path.
  const OemPaths& paths = EncodedPaths();
  const std::size_t start = out.size();
  out.push_back(' ');  // not deleted
  if (recno <= paths.samples.size()) {
    out += paths.samples[recno - 1];
  } else {
    out += paths.numberedPrefix;
    out += std::to_string(recno);
    out += paths.numberedSuffix;
  }
  // Pads the path with blanks to 120 bytes after the flag, and would cut a longer one. Counting
  // bytes works because the text is already OEM 850, where "ü" takes one byte, not two as in
  // UTF-8.
  out.resize(start + 1 + kFields[0].width, ' ');
  const int month = 1 + static_cast<int>(recno % 12);
  // Staying within 1 to 28 keeps the date valid in every month. Record 13 gets month 2 and day 14,
  // and since 13 % 3 is 1, its line ends in "1320240214T".
  const int day = 1 + static_cast<int>(recno % 28);
  char rest[32];
  std::snprintf(rest, sizeof rest, "%*u2024%02d%02d%c", kFields[1].width,
                static_cast<unsigned>(recno), month, day, recno % 3 == 0 ? 'F' : 'T');
  out += rest;
}

// Low byte first, as the dBase header wants it whatever the machine's own order: 161 becomes A1
// 00.
void PutU16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& out, std::uint32_t value) {
  // The cast keeps the lowest eight bits of each shift, so 150000 (0x249F0) becomes F0 49 02 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

std::string Header(std::uint32_t records) {
  std::string header;
  header.push_back(0x03);  // dBase III, no memo file
  header.push_back(124);   // last update 2024-03-15
  header.push_back(3);
  header.push_back(15);
  PutU32(header, records);
  PutU16(header, kHeaderLength);
  PutU16(header, kRecordLength);
  // Twelve bytes are written so far; 17 zeros put the language driver at offset 29, and two more
  // fill the 32-byte block.
  header.append(17, '\0');
  header.push_back(static_cast<char>(kLanguageDriverCp850));
  header.append(2, '\0');
  for (const FieldSpec& field : kFields) {
    std::string name(field.name);
    // The name slot is 11 bytes, filled with zeros. With type, width, decimals and the gaps each
    // descriptor comes to 32 bytes, as kHeaderLength assumes.
    name.resize(11, '\0');
    header += name;
    header.push_back(field.type);
    header.append(4, '\0');
    header.push_back(static_cast<char>(field.width));
    header.push_back(0);  // decimals
    header.append(14, '\0');
  }
  header.push_back(0x0D);
  return header;
}

}  // namespace

const std::vector<std::string>& DemoTablePaths() { return kPaths; }

std::string DemoTablePathOf(std::uint32_t recno) {
  // Must choose between samples and numbered paths just as AppendRecord does, so that callers can
  // compare a stored record with this text. Here 0 is harmless and falls through to the numbered
  // form.
  if (recno >= 1 && recno <= kPaths.size()) return kPaths[recno - 1];
  return kNumberedPathPrefix + std::to_string(recno) + kNumberedPathSuffix;
}

void WriteDemoTable(const std::string& directory, std::uint32_t records) {
  const std::string path = ace::JoinPath(directory, "vellamor.dbf");
  std::unique_ptr<ace::File> file;
  ace::Status written = ace::SystemFileSystem().Create(path, ace::Creation::kReplacing, &file);
  // Keeps the first error: once `written` has failed, from Create or an earlier Append, later
  // calls do nothing, so `file` is not touched when it could not be created.
  const auto append = [&](const std::string& bytes) {
    if (written.ok()) written = file->Append(bytes.data(), bytes.size());
  };
  append(Header(records));
  std::string chunk;
  chunk.reserve(static_cast<std::size_t>(kRecordsPerChunk) * kRecordLength);
  for (std::uint32_t recno = 1; recno <= records && written.ok(); ++recno) {
    AppendRecord(chunk, recno);
    // Records are all 138 bytes, so the chunk reaches this size exactly at 8192 records, within
    // the reserved memory.
    if (chunk.size() >= static_cast<std::size_t>(kRecordsPerChunk) * kRecordLength) {
      append(chunk);
      chunk.clear();
    }
  }
  // The mark travels with the last partial chunk, which may hold nothing else. Three records give
  // 161 + 3 * 138 + 1 = 576 bytes.
  chunk.push_back(0x1A);  // end-of-file mark
  append(chunk);
  if (!written.ok()) {
    throw std::runtime_error("demo table: cannot write vellamor.dbf in " + directory + ": " +
                             ace::Render(written.error()));
  }
}
