// field_values.h - what character, number, date and logical fields accept and how they store it,
// and how dates and memo references are shown. Values are checked exactly: a text is never
// cut, a number never rounded, a date never guessed. Every refusal of a value is made here.
#ifndef VELLAMOR_DATASET_FIELD_VALUES_H
#define VELLAMOR_DATASET_FIELD_VALUES_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct TFieldDef;

namespace field_values {

// The ANSI bytes to store (not yet padded to the width), or why the value was refused (a German
// sentence naming the field and the value).
struct AnsiValue {
  std::string bytes;
  std::optional<std::string> refusal;
};

// A character field's text (UTF-8) as the ANSI bytes in which the engine passes it (see
// ansi_text.h). Refused: a control character (U+0000-U+001F, U+007F; a line break pasted with a
// path would end up inside it), a character that the table's code page cannot hold, more bytes
// than the width. A control character is named before any other fault.
AnsiValue Text(std::string_view utf8, const TFieldDef& def, bool oemTable);
// "Der Text für das Feld '<name>' ist <length> Zeichen lang, das Feld fasst <width> Zeichen".
std::string TooLong(const TFieldDef& def, std::size_t length);

// A decimal number with optional sign, "." or "," as the decimal mark and at most the field's
// decimals (zeros beyond them are dropped); stored right-aligned with exactly the field's
// decimals. Blank text stores blanks.
AnsiValue Number(std::string_view text, const TFieldDef& def);
// "TT.MM.JJJJ" (day and month may have one digit) or "JJJJMMTT", a real calendar date; stored
// as JJJJMMTT. Blank text stores blanks.
AnsiValue Date(std::string_view text, const TFieldDef& def);
// One of T, F, J, N, Y in either case; stored as T or F. Blank text stores a blank.
AnsiValue Logical(std::string_view text, const TFieldDef& def);

// "TT.MM.JJJJ" for a field holding JJJJMMTT; any other text unchanged.
std::string DateForDisplay(std::string_view text);
// True when a memo field's text refers to a memo block (neither blanks nor zeros).
bool MemoHoldsBlock(std::string_view text);

}  // namespace field_values

#endif
