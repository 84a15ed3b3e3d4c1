// dbf_header.h - the layout of a DBF data file, taken from its header only after every check
// passed (see README.md, "File format"). A file that fails a check is refused, never written.
#ifndef VELLAMOR_ENGINE_DBF_HEADER_H
#define VELLAMOR_ENGINE_DBF_HEADER_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine_error.h"

namespace ace {

struct FieldInfo {
  std::string name;  // the header's bytes up to the first NUL
  char type = 'C';   // the DBF type letter
  std::uint32_t width = 0;
  std::uint16_t decimals = 0;
  std::uint32_t offset = 0;  // first byte within the record (byte 0 is the deletion flag)

  bool IsCharacter() const { return type == 'C'; }
  // Types whose bytes the engine writes; others are shown as raw bytes only.
  bool IsWritable() const;
};

struct TableLayout {
  std::uint8_t version = 0;
  std::uint32_t headerLength = 0;
  std::uint32_t recordLength = 0;
  std::vector<FieldInfo> fields;

  std::uint64_t RecordOffset(std::uint32_t recno) const {
    return headerLength + static_cast<std::uint64_t>(recno - 1) * recordLength;
  }
  // The header's count, capped at the whole records a file of fileSize bytes holds.
  std::uint32_t CappedRecordCount(std::uint32_t headerCount, std::uint64_t fileSize) const;
};

// Header bytes the engine reads first: version, date, count, header and record length.
constexpr std::size_t kFixedHeaderSize = 32;
constexpr std::uint64_t kRecordCountOffset = 4;
constexpr std::uint64_t kUpdateDateOffset = 1;
constexpr std::uint8_t kHeaderTerminator = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;

std::uint32_t HeaderLengthOf(const std::uint8_t* fixedHeader);
std::uint32_t HeaderRecordCountOf(const std::uint8_t* fixedHeader);
std::uint32_t RecordLengthOf(const std::uint8_t* fixedHeader);

// Checks the whole header (header.size() == its declared length) against itself and against the
// file's size. A failed check gives AE_CANNOT_OPEN for the file path, naming the check.
Status ParseHeader(const std::string& path, const std::vector<std::uint8_t>& header,
                   std::uint64_t fileSize, TableLayout* layout);

// The refusal of a file that fails a check: AE_CANNOT_OPEN, "... keine gültige Tabelle: <check>".
Error NotATable(const std::string& path, const std::string& check);

// The check of the first 32 bytes alone, so that the rest is read only from a plausible header.
Status CheckFixedHeader(const std::string& path, const std::uint8_t* fixedHeader,
                        std::uint64_t fileSize);

}  // namespace ace

#endif
