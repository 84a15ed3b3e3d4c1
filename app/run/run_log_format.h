// run_log_format.h - the bytes of the run's log, written once for its writer (run_log_lines.h)
// and its reader (run_log_reader.h): the header, a field's quotes and its formula escape, both
// ways.
//
// A log is a CSV file as German spreadsheets read it: UTF-8 with BOM, the header line
// "Tabelle;Satz;Alt;Neu", then one line per changed record: the table file (absolute path),
// the record number, the path before and the path after. ";" between fields, CR LF at each
// line's end. A field holding ";", '"', CR or LF stands in double quotes, inner quotes doubled.
// A spreadsheet takes a cell starting with "=", "+", "-", "@", TAB or CR for a formula, which a
// stored path must never become: such a field, and one starting with "'", is written with one
// "'" in front, and the reader takes exactly one off, so that every path reads back exactly.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_FORMAT_H
#define VELLAMOR_APP_RUN_RUN_LOG_FORMAT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace run_log_format {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";
inline constexpr std::string_view kHeaderFields[] = {"Tabelle", "Satz", "Alt", "Neu"};
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kSeparator = ';';
inline constexpr char kQuote = '"';
inline constexpr char kFormulaEscape = '\'';
// What a new log begins with: the BOM and the header line.
inline constexpr std::string_view kHeader = "\xEF\xBB\xBFTabelle;Satz;Alt;Neu\r\n";

// True when a spreadsheet would take a cell beginning like `text` for a formula, or when `text`
// begins with the escape itself: the writer puts one escape in front, the reader takes it off.
bool NeedsFormulaEscape(std::string_view text);

// Appends `text` to `line` as one field: escaped, then quoted where needed.
void AppendField(std::string& line, std::string_view text);

// How a field that ReadField read ends.
enum class FieldEnd {
  kSeparator,  // ";" follows: the line has another field
  kLineEnd,    // CR LF follows: the line's last field
  kCutShort,   // the text ends first: the line is incomplete (as a killed write leaves it)
  kFault,      // the text is no field as AppendField writes one
};
struct FieldRead {
  FieldEnd end = FieldEnd::kCutShort;
  std::size_t next = 0;    // kSeparator, kLineEnd: where the text after the end mark begins
  const char* fault = "";  // kFault: what is wrong, a German phrase
};

// Reads the field that begins at text[at] into `field` (replacing what it held, keeping its
// room): its quotes undone and, for a field that ends, one formula escape taken off. A field
// that stands in quotes must begin with the quote; another quote in an unquoted field, text
// after the closing quote, and a CR or LF that is not a CR LF outside quotes are faults. CR LF
// inside quotes is part of the field.
FieldRead ReadField(std::string_view text, std::size_t at, std::string& field);

}  // namespace run_log_format

#endif
