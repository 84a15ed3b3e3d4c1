// field.cpp - TField: reading and writing one field of the current record.
#include "field.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ads_table.h"
#include "ansi_text.h"
#include "exceptions.h"

namespace {

constexpr int kDateDisplayLength = 10;  // TT.MM.JJJJ

// Blanks and NULs at the end, eight bytes at a time: a run trims the padding of a wide path
// field twice for every record. A blank (0x20) and a NUL are the two bytes that clearing bit 5
// turns into zero, so the bytes to drop of a word are its trailing bytes that are zero after that
// mask: its high-order bytes on a little-endian machine.
std::string_view TrimEnd(std::string_view bytes) {
  std::size_t end = bytes.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kAllButBit5 = 0xDFDFDFDFDFDFDFDFULL;
    while (end >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + end - 8, sizeof word);
      const std::uint64_t kept = word & kAllButBit5;
      if (kept != 0) {
        return bytes.substr(0, end - static_cast<std::size_t>(std::countl_zero(kept)) / 8);
      }
      end -= 8;
    }
  }
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
  return bytes.substr(0, end);
}

// Blanks alone at the end, eight at a time: the run keeps the bytes of every path it changes.
std::string_view TrimBlanks(std::string_view bytes) {
  constexpr std::string_view kEightBlanks = "        ";
  std::size_t end = bytes.size();
  while (end >= 8 && bytes.substr(end - 8, 8) == kEightBlanks) end -= 8;
  while (end > 0 && bytes[end - 1] == ' ') --end;
  return bytes.substr(0, end);
}

std::string_view UpToNul(std::string_view bytes) {
  return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

std::string_view TrimStart(std::string_view bytes) {
  const auto first = bytes.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : bytes.substr(first);
}

std::size_t CodePointCount(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

TField::TField(TAdsTable& table, TFieldDef def) : table_(table), def_(std::move(def)) {}

TFieldType TField::DataType() const {
  switch (def_.typeLetter) {
    case 'C':
      return TFieldType::ftString;
    case 'N':
    case 'F':
      return TFieldType::ftFloat;
    case 'D':
      return TFieldType::ftDate;
    case 'L':
      return TFieldType::ftBoolean;
    case 'M':
      return TFieldType::ftMemo;
    default:
      return TFieldType::ftBytes;
  }
}

int TField::DisplayLength() const {
  return DataType() == TFieldType::ftDate ? kDateDisplayLength : static_cast<int>(def_.width);
}

int TField::DisplayWidth() const {
  return std::max(DisplayLength(), static_cast<int>(CodePointCount(def_.name)));
}

bool TField::CanModify() const {
  return DataType() != TFieldType::ftMemo && DataType() != TFieldType::ftBytes;
}

std::string TField::AsString() const { return TextOf(table_.CurrentRecordBytes()); }

std::string TField::DisplayText() const { return DisplayTextOf(table_.CurrentRecordBytes()); }

std::string TField::TextOf(std::string_view recordBytes) const {
  std::string text;
  DecodeText(AnsiTextOf(recordBytes), text);
  return text;
}

std::string_view TField::AnsiTextOf(std::string_view recordBytes) const {
  return TextPartOf(FieldBytes(recordBytes));
}

std::string_view TField::AnsiBytesOf(std::string_view recordBytes) const {
  return TrimBlanks(FieldBytes(recordBytes));
}

std::string_view TField::TextPartOf(std::string_view ansiBytes) const {
  // Numbers stand right-aligned; only text keeps its leading blanks.
  return DataType() == TFieldType::ftString ? TrimEnd(UpToNul(ansiBytes))
                                            : TrimStart(TrimEnd(ansiBytes));
}

std::string_view TField::FieldBytes(std::string_view recordBytes) const {
  return def_.offset < recordBytes.size() ? recordBytes.substr(def_.offset, def_.width)
                                          : std::string_view{};
}

void TField::DecodeText(std::string_view ansiText, std::string& out) const {
  out.clear();
  ansi_text::AppendUtf8(out, ansiText, table_.IsOemTable());
}

std::optional<std::string> TField::EncodeText(std::string_view utf8) const {
  ansi_text::Encoded encoded = ansi_text::FromUtf8(utf8, table_.IsOemTable());
  if (encoded.unstorable) return std::nullopt;
  return std::move(encoded.bytes);
}

std::string TField::DisplayTextOf(std::string_view recordBytes) const {
  switch (DataType()) {
    case TFieldType::ftMemo:
      return field_values::MemoHoldsBlock(TextOf(recordBytes)) ? "(MEMO)" : "(memo)";
    case TFieldType::ftDate:
      return field_values::DateForDisplay(TextOf(recordBytes));
    default:
      return TextOf(recordBytes);
  }
}

field_values::AnsiValue TField::AnsiValueOf(std::string_view text) const {
  switch (DataType()) {
    case TFieldType::ftString:
      return field_values::Text(text, def_, table_.IsOemTable());
    case TFieldType::ftFloat:
      return field_values::Number(text, def_);
    case TFieldType::ftDate:
      return field_values::Date(text, def_);
    case TFieldType::ftBoolean:
      return field_values::Logical(text, def_);
    case TFieldType::ftMemo:
    case TFieldType::ftBytes:
      break;
  }
  return {{},
          "Das Feld '" + def_.name +
              "' kann nicht geändert werden: Memo- und Binärfelder werden nur angezeigt"};
}

void TField::SetAsString(std::string_view text) {
  if (!table_.Editing()) {
    table_.RaiseError("Datenmenge befindet sich nicht im Bearbeitungs- oder Einfügemodus");
  }
  field_values::AnsiValue value = AnsiValueOf(text);
  if (value.refusal) throw EFieldValueError(table_.Name(), *value.refusal);
  // SetFieldBytes pads to the field's width itself.
  table_.SetFieldBytes(*this, value.bytes);
}
