/*
 * Decodes a DBF header from raw bytes into a TableLayout and refuses whatever contradicts itself
 * or the file's size. CheckFixedHeader judges the first 32 bytes, and ParseHeader runs it again
 * before walking the field descriptors up to the terminator. The field widths are then reconciled
 * with the record length, which also settles how character widths are read, and offsets are
 * assigned last. Each refusal goes through NotATable, so it carries AE_CANNOT_OPEN and the check
 * that failed.
 */
#include "dbf_header.h"

#include <algorithm>
#include <cstdio>

#include "text_encoding.h"

namespace ace {
namespace {

constexpr std::size_t kDescriptorSize = 32;
constexpr std::uint32_t kVisualFoxProBacklink = 263;

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is made unsigned before its shift, because a value of 0x80 or more moved up by 24
  // bits does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsVisualFoxPro(std::uint8_t version) { return version >= 0x30 && version <= 0x32; }

bool IsAcceptedVersion(std::uint8_t version) {
  switch (version) {
    case 0x03:  // dBase III / Clipper
    case 0x83:  // dBase III / Clipper with DBT memo
    case 0x07:  // dBase III with the ANSI flag of some writers
    case 0x87:
    case 0x8B:  // dBase IV with memo
    case 0xF5:  // FoxPro 2 with memo
    case 0x30:  // Visual FoxPro
    case 0x31:
    case 0x32:
      return true;
    default:
      return false;
  }
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string Num(std::uint64_t value) { return std::to_string(value); }

// Messages are UTF-8; the header check does not ask for the code page, so a name's bytes are
// shown as ANSI characters (field names are ASCII in the tables of Clipper programs).
std::string NameInMessage(const FieldInfo& field) { return FileTextToUtf8(field.name, false); }

}  // namespace

Error NotATable(const std::string& path, const std::string& check) {
  return MakeError(AE_CANNOT_OPEN, Format("Die Datei %s ist keine gültige Tabelle: ", path) + check,
                   path);
}

bool FieldInfo::IsWritable() const {
  switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M':
      return true;
    default:
      return false;
  }
}

std::uint32_t TableLayout::CappedRecordCount(std::uint32_t headerCount,
                                             std::uint64_t fileSize) const {
  // Guards the unsigned subtraction below, which would wrap to a huge count for a file shorter
  // than its header. The division relies on a record length above 0, which CheckFixedHeader
  // ensures. With header 97, record length 50 and file size 260, 163 / 50 gives 3 whole records,
  // so a header count of 5 becomes 3.
  if (fileSize <= headerLength) return 0;
  const std::uint64_t whole = (fileSize - headerLength) / recordLength;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(headerCount, whole));
}

std::uint32_t HeaderLengthOf(const std::uint8_t* fixedHeader) { return Le16(fixedHeader + 8); }
std::uint32_t HeaderRecordCountOf(const std::uint8_t* fixedHeader) {
  return Le32(fixedHeader + kRecordCountOffset);
}
std::uint32_t RecordLengthOf(const std::uint8_t* fixedHeader) { return Le16(fixedHeader + 10); }

Status CheckFixedHeader(const std::string& path, const std::uint8_t* fixedHeader,
                        std::uint64_t fileSize) {
  const std::uint8_t version = fixedHeader[0];
  if (!IsAcceptedVersion(version)) {
    return NotATable(path, "unbekannte Versionskennung " + Hex(version) +
                               " (erwartet wird eine dBase-III-, Clipper- oder FoxPro-Tabelle)");
  }
  const std::uint32_t headerLength = HeaderLengthOf(fixedHeader);
  // The least possible header is the 32 fixed bytes plus the terminator, 33 in all.
  if (headerLength < kFixedHeaderSize + 1) {
    return NotATable(path, "Kopflänge " + Num(headerLength) + " ist zu klein");
  }
  if (headerLength > fileSize) {
    return NotATable(path, "Kopflänge " + Num(headerLength) + " ist größer als die Datei (" +
                               Num(fileSize) + " Bytes)");
  }
  if (RecordLengthOf(fixedHeader) == 0) return NotATable(path, "Satzlänge 0");
  return Status::Ok();
}

Status ParseHeader(const std::string& path, const std::vector<std::uint8_t>& header,
                   std::uint64_t fileSize, TableLayout* layout) {
  // Reads the fixed fields straight from the buffer, so the caller must pass at least 32 bytes.
  ACE_RETURN_IF_ERROR(CheckFixedHeader(path, header.data(), fileSize));
  // Filled apart from *layout, which is assigned only after the last check, so a refused file
  // leaves the caller's layout untouched.
  TableLayout result;
  result.version = header[0];
  result.headerLength = HeaderLengthOf(header.data());
  result.recordLength = RecordLengthOf(header.data());

  std::size_t at = kFixedHeaderSize;
  while (true) {
    if (at >= header.size()) {
      return NotATable(path,
                       "die Felddefinitionen enden nicht mit dem Abschlusszeichen 0x0D "
                       "innerhalb der Kopflänge " +
                           Num(result.headerLength));
    }
    if (header[at] == kHeaderTerminator) break;
    // Fewer than 32 bytes remain, too few for a descriptor, so this byte could only have been the
    // terminator. The test also keeps the reads through d inside the buffer.
    if (at + kDescriptorSize > header.size()) {
      return NotATable(path, "an Stelle " + Num(at) + " steht " + Hex(header[at]) +
                                 " statt des Abschlusszeichens 0x0D der Felddefinitionen");
    }
    const std::uint8_t* d = header.data() + at;
    FieldInfo field;
    // The name takes at most 11 bytes and need not end in NUL: without one, find returns d + 11
    // and all of them are kept.
    const auto nameEnd = std::find(d, d + 11, 0);
    field.name.assign(d, nameEnd);
    field.type = static_cast<char>(d[11]);
    field.width = d[16];
    field.decimals = d[17];
    const std::string which = "Feld " + Num(result.fields.size() + 1);
    if (field.name.empty()) return NotATable(path, which + " hat keinen Namen");
    if (d[11] < 0x21 || d[11] > 0x7E) {
      return NotATable(
          path, which + " (" + NameInMessage(field) + ") hat den ungültigen Typ " + Hex(d[11]));
    }
    result.fields.push_back(field);
    at += kDescriptorSize;
  }

  // Counts the bytes up to and including the terminator, plus 263 more for Visual FoxPro. Two
  // fields need 32 + 64 + 1 = 97 bytes, or 360 in a Visual FoxPro table. A longer header is
  // accepted.
  const std::uint32_t needed = static_cast<std::uint32_t>(at) + 1 +
                               (IsVisualFoxPro(result.version) ? kVisualFoxProBacklink : 0);
  if (result.headerLength < needed) {
    return NotATable(path, "Kopflänge " + Num(result.headerLength) + " ist kleiner als die " +
                               Num(needed) + " Bytes, die die Felddefinitionen belegen");
  }

  // Clipper stores the high byte of a character field's width in its decimals byte; other
  // writers put real decimals there. Only the record length tells which reading is meant.
  std::uint64_t plain = 1;
  std::uint64_t clipper = 1;
  // Both sums start at 1 for the deletion flag. One character field with width byte 44 and
  // decimals byte 1 gives plain 45 and clipper 1 + 44 + 256 = 301, so a record length of 301
  // selects the Clipper reading.
  for (const FieldInfo& f : result.fields) {
    plain += f.width;
    clipper += f.IsCharacter() ? f.width + f.decimals * 256u : f.width;
  }
  // The plain reading wins when both sums fit, as they do when no character field has a decimals
  // byte above 0.
  const bool clipperReading = plain != result.recordLength && clipper == result.recordLength;
  if (!clipperReading && plain != result.recordLength) {
    return NotATable(path, "Satzlänge " + Num(result.recordLength) +
                               " passt nicht zur Summe der Feldbreiten (" + Num(plain) + ")");
  }
  std::uint32_t offset = 1;
  for (FieldInfo& f : result.fields) {
    if (clipperReading && f.IsCharacter()) {
      f.width += f.decimals * 256u;
      f.decimals = 0;
    }
    // Checked only after the high byte is added, since a Clipper field 256 wide has a width byte
    // of 0.
    if (f.width == 0) return NotATable(path, "das Feld " + NameInMessage(f) + " hat die Breite 0");
    // Fields lie back to back after the flag: widths 10 and 8 give offsets 1 and 11.
    f.offset = offset;
    offset += f.width;
  }
  *layout = std::move(result);
  return Status::Ok();
}

}  // namespace ace
