// field_values.cpp - checks and ANSI forms of character, number, date and logical values.
#include "field_values.h"

#include <algorithm>
#include <cctype>

#include "ansi_text.h"
#include "field.h"

namespace field_values {
namespace {

// Strips blanks at both ends only. A tab or other white space stays and fails the digit checks
// that follow.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// True for an empty text as well, so callers that need at least one digit check the length
// themselves. Number relies on this to accept "5," and ",5".
bool AllDigits(std::string_view text) {
  for (char c : text) {
    // std::isdigit is undefined for negative values, which bytes above 0x7F become where char is
    // signed, hence the cast.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Empty bytes alone don't mark a refusal, since blank input gives them too; callers must test the
// refusal member.
AnsiValue Refuse(std::string sentence) { return AnsiValue{{}, std::move(sentence)}; }

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '\'').append(text).append(1, '\'');
  return quoted;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. Year 0000 is refused here although it consists
  // of digits.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  // February 2024 gets 29 days, February 2023 and February 1900 get 28.
  const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= days;
}

std::string TwoDigits(std::string_view digits) {
  return digits.size() == 1 ? std::string(1, '0').append(digits) : std::string(digits);
}

// "JJJJMMTT" from the parts of "TT.MM.JJJJ", or nothing when the text has another form.
std::optional<std::string> FromGermanDate(std::string_view text) {
  // For "1.2.2024" the dots are at 1 and 3, which gives "1", "2" and "2024" and the result
  // "20240201". A third dot falls into the year part and fails its checks.
  const auto firstDot = text.find('.');
  const auto secondDot = text.find('.', firstDot == std::string_view::npos ? 0 : firstDot + 1);
  if (firstDot == std::string_view::npos || secondDot == std::string_view::npos) return {};
  const auto day = text.substr(0, firstDot);
  const auto month = text.substr(firstDot + 1, secondDot - firstDot - 1);
  const auto year = text.substr(secondDot + 1);
  if (day.empty() || day.size() > 2 || month.empty() || month.size() > 2 || year.size() != 4 ||
      !AllDigits(day) || !AllDigits(month) || !AllDigits(year)) {
    return {};
  }
  return std::string(year) + TwoDigits(month) + TwoDigits(day);
}

bool IsControlByte(char c) {
  // Without the cast, a signed char would make every byte of a multi-byte UTF-8 character
  // negative, and so smaller than 0x20.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string CannotStore(char32_t ch, const TFieldDef& def) {
  return "Das Zeichen " + ansi_text::DescribeCharacter(ch) + " kann im Feld '" + def.name +
         "' nicht gespeichert werden";
}

// A control character is stored as any byte is, but never written: a path or text holding one
// is a slip of the keyboard or the clipboard, and the programs that read the table choke on it.
std::string ControlCharacter(char32_t ch, const TFieldDef& def) {
  return "Das Steuerzeichen " + ansi_text::DescribeCharacter(ch) + " wird nicht in das Feld '" +
         def.name + "' geschrieben";
}

}  // namespace

AnsiValue Text(std::string_view utf8, const TFieldDef& def, bool oemTable) {
  // Control characters are ASCII, and no byte of a multi-byte UTF-8 sequence is ASCII.
  const auto control = std::find_if(utf8.begin(), utf8.end(), IsControlByte);
  if (control != utf8.end()) {
    return Refuse(ControlCharacter(static_cast<unsigned char>(*control), def));
  }
  ansi_text::Encoded encoded = ansi_text::FromUtf8(utf8, oemTable);
  if (encoded.unstorable) return Refuse(CannotStore(*encoded.unstorable, def));
  // The width is compared after the conversion because it counts stored bytes: "Büro" has five
  // bytes in UTF-8 but four here, and fits a width of 4.
  if (encoded.bytes.size() > def.width) return Refuse(TooLong(def, encoded.bytes.size()));
  return AnsiValue{std::move(encoded.bytes), {}};
}

std::string TooLong(const TFieldDef& def, std::size_t length) {
  // One character is one byte in either code page.
  return "Der Text für das Feld '" + def.name + "' ist " + std::to_string(length) +
         " Zeichen lang, das Feld fasst " + std::to_string(def.width) + " Zeichen";
}

// Works on the digits as text, so no binary floating point can alter them. With width 8 and 2
// decimals, "-007,5" splits into "007" and "5", becomes "7.50" and is stored as "   -7.50".
AnsiValue Number(std::string_view text, const TFieldDef& def) {
  const std::string_view value = TrimBlanks(text);
  if (value.empty()) return {};
  std::string_view digits = value;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Only the first mark splits the number. In "1.234,5" the second one stays in the fraction and
  // fails the digit check, so grouped thousands are refused.
  const auto mark = digits.find_first_of(".,");
  std::string_view whole = digits.substr(0, mark);
  std::string_view fraction =
      mark == std::string_view::npos ? std::string_view{} : digits.substr(mark + 1);
  if ((whole.empty() && fraction.empty()) || !AllDigits(whole) || !AllDigits(fraction)) {
    return Refuse("Der Wert " + Quoted(value) + " ist keine Zahl und passt nicht in das Feld '" +
                  def.name + "'");
  }
  while (fraction.size() > def.decimals && fraction.back() == '0') fraction.remove_suffix(1);
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  const std::string doesNotFit = "Die Zahl " + Quoted(value) + " passt nicht in das Feld '" +
                                 def.name + "' (" + std::to_string(def.width) + " Stellen, davon " +
                                 std::to_string(def.decimals) + " Nachkommastellen)";
  // Surplus zeros are gone by now, so what is left over is a digit that would be lost: with 1
  // decimal, "7,50" passes and "7,55" is refused.
  if (fraction.size() > def.decimals) return Refuse(doesNotFit);
  std::string number = whole.empty() ? "0" : std::string(whole);
  if (def.decimals > 0) {
    number += '.';
    number += fraction;
    number.append(def.decimals - fraction.size(), '0');
  }
  // A negative zero such as "-0,00" is stored without its sign.
  const bool zero = number.find_first_not_of("0.") == std::string::npos;
  const std::size_t sign = negative && !zero ? 1 : 0;
  // The sign takes a place too: in width 5 with 2 decimals "12.34" fits and "-12.34" does not.
  // This check also keeps the unsigned subtraction below from wrapping around.
  if (number.size() + sign > def.width) return Refuse(doesNotFit);
  std::string field(def.width - number.size() - sign, ' ');
  field.append(sign, '-').append(number);
  return AnsiValue{std::move(field), {}};
}

AnsiValue Date(std::string_view text, const TFieldDef& def) {
  const std::string_view value = TrimBlanks(text);
  if (value.empty()) return {};
  std::optional<std::string> compact = FromGermanDate(value);
  // Tried only after the dotted form: "1.2.2024" has eight characters as well, but its dots rule
  // it out here.
  if (!compact && value.size() == 8 && AllDigits(value)) compact = std::string(value);
  // Both forms yield exactly eight digits, so the substrings exist and std::stoi cannot throw.
  if (compact && IsCalendarDate(std::stoi(compact->substr(0, 4)), std::stoi(compact->substr(4, 2)),
                                std::stoi(compact->substr(6, 2)))) {
    return AnsiValue{*compact, {}};
  }
  return Refuse("Der Wert " + Quoted(value) + " ist kein gültiges Datum für das Feld '" + def.name +
                "' (erwartet TT.MM.JJJJ oder JJJJMMTT)");
}

AnsiValue Logical(std::string_view text, const TFieldDef& def) {
  const std::string_view value = TrimBlanks(text);
  if (value.empty()) return {};
  // Counts UTF-8 bytes, so a single umlaut is already too long, and so are words such as "Ja".
  if (value.size() == 1) {
    switch (std::toupper(static_cast<unsigned char>(value.front()))) {
      case 'T':
      case 'J':
      case 'Y':
        return AnsiValue{"T", {}};
      case 'F':
      case 'N':
        return AnsiValue{"F", {}};
    }
  }
  return Refuse("Der Wert " + Quoted(value) + " ist kein Wahrheitswert für das Feld '" + def.name +
                "' (erwartet T, F, J, N oder Y)");
}

std::string DateForDisplay(std::string_view text) {
  // Only the form is checked, not the calendar: "20241399" shows as "99.13.2024", while an empty
  // or damaged value shows as it stands.
  if (text.size() != 8 || !AllDigits(text)) return std::string(text);
  return std::string(text.substr(6, 2)) + "." + std::string(text.substr(4, 2)) + "." +
         std::string(text.substr(0, 4));
}

bool MemoHoldsBlock(std::string_view text) {
  // The explicit length 3 brings the NUL into the set; as a plain literal it would end before it.
  // "0000000000" gives false, "        12" true.
  return text.find_first_not_of(std::string_view(" 0\0", 3)) != std::string_view::npos;
}

}  // namespace field_values
