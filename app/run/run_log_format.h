// run_log_format.h - the bytes of the run's log, written once for its writer (run_log_lines.h)
// and its reader (run_log_reader.h): the headers, the kinds of line, a run's mark, a field's
// quotes, its formula escape and the escape of bytes that are not text, both ways.
//
// A log is a CSV file as German spreadsheets read it: UTF-8 with BOM, the header line
// "Lauf;Art;Tabelle;Satz;Alt;Neu", then one line per change: the run's mark, the line's kind,
// the table file (absolute path), the record number, the path field's bytes before and after.
// ";" between fields, CR LF at each line's end.
//   - The mark (JJJJMMTT-hhmmss-xxxxxxxx: the run's start, eight random hex digits) is the same
//     on every line of one run, so that runs appended to one log stay apart.
//   - Kinds: "geplant", a change planned before its record is written; "korrigiert", the same
//     run's change of that record once more, because another program changed the record after
//     the line before (it replaces that line); "Index", an index the run kept beside the table:
//     Satz empty, Alt the index file's name, Neu the order of its keys, "deutsch" or "bytes".
//   - Alt holds the field's bytes without the blanks that pad them, every byte as the character
//     of the table's code page, but the bytes below 0x20 and 0x7F (a NUL and what a C program
//     left behind it, control characters), each as its picture U+2400 to U+241F and U+2421 (␀,
//     ␉, ␡ ...), which neither code page holds: the field comes back byte for byte. Neu, the
//     same way, holds the bytes the run stores, which it pads with blanks. The table path's
//     control characters are escaped alike, so that no field holds a line break.
// A field holding ";", '"', CR or LF stands in double quotes, inner quotes doubled. A spreadsheet
// takes a cell starting with "=", "+", "-", "@", TAB or CR for a formula, which a stored path
// must never become: such a field, and one starting with "'", is written with one "'" in front,
// and the reader takes exactly one off, so that every path reads back exactly.
//
// Logs of the first version, "Tabelle;Satz;Alt;Neu", hold the four fields alone, the paths as
// text up to their first NUL, without escapes; they are read, never written or appended to.
#ifndef VELLAMOR_APP_RUN_RUN_LOG_FORMAT_H
#define VELLAMOR_APP_RUN_RUN_LOG_FORMAT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace run_log_format {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kSeparator = ';';
inline constexpr char kQuote = '"';
inline constexpr char kFormulaEscape = '\'';

inline constexpr std::string_view kHeaderFields[] = {"Lauf", "Art", "Tabelle",
                                                     "Satz", "Alt", "Neu"};
// What a new log begins with: the BOM and the header line.
inline constexpr std::string_view kHeader = "\xEF\xBB\xBFLauf;Art;Tabelle;Satz;Alt;Neu\r\n";
inline constexpr std::string_view kFirstHeaderFields[] = {"Tabelle", "Satz", "Alt", "Neu"};
inline constexpr std::string_view kFirstHeader = "\xEF\xBB\xBFTabelle;Satz;Alt;Neu\r\n";

enum class LineKind { kPlanned, kCorrected, kIndex };
std::string_view KindWord(LineKind kind);
std::optional<LineKind> KindOfWord(std::string_view word);

inline constexpr std::string_view kGermanOrderWord = "deutsch";
inline constexpr std::string_view kByteOrderWord = "bytes";

// JJJJMMTT-hhmmss-xxxxxxxx (lower-case hex digits).
inline constexpr std::size_t kRunMarkLength = 24;
bool IsRunMark(std::string_view text);

// True when `text` holds a byte below 0x20 or 0x7F, which the log writes as its picture.
bool HoldsControlCharacter(std::string_view text);
// Appends `utf8` to `out`, each control character as its picture.
void AppendEscaped(std::string& out, std::string_view utf8);
// Turns every picture in `text` back into its control character, in place.
void Unescape(std::string& text);

// True when a spreadsheet would take a cell beginning like `text` for a formula, or when `text`
// begins with the escape itself: the writer puts one escape in front, the reader takes it off.
bool NeedsFormulaEscape(std::string_view text);

// Appends `text` to `line` as one field: formula-escaped, then quoted where needed.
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
  std::size_t next = 0;    // after the end mark; kFault: where the fault is
  const char* fault = "";  // kFault: what is wrong, a German phrase
};

// Reads the field that begins at text[at] into `field` (replacing what it held, keeping its
// room): its quotes undone and, for a field that ends, one formula escape taken off; the escape
// of control characters stays for the caller. A field that stands in quotes must begin with the
// quote; another quote in an unquoted field, text after the closing quote, and a CR or LF that
// is not a CR LF outside quotes are faults. CR LF inside quotes is part of the field.
FieldRead ReadField(std::string_view text, std::size_t at, std::string& field);

}  // namespace run_log_format

#endif
