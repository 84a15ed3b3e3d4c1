/*
 * Turns the text of an index key expression into a flat list of segments and builds keys from
 * records with it. Compile runs Parser, a recursive descent over sums, functions and fields, which
 * resolves each field against the table's layout and fixes the key's length. Evaluate then walks
 * the segments for each record, without the text or the layout, and appends each one's bytes to
 * the key; numbers go through FormatStr, dates through a calendar test, UPPER() through the
 * collation's table. A successful Compile must come before Evaluate. NamesOnlyFieldsOf needs
 * neither: it only scans the words of an expression.
 */
#include "ntx_key_expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace ace::ntx {
namespace {

using Segment = KeyExpression::Segment;

// UPPER() of `length` bytes through the collation's table. Both orders map a-z alike and move
// only bytes from 0x80 up, so eight bytes without one are upper-cased at once: the letters
// a-z lose their 0x20.
void Upper(const std::uint8_t* table, const std::uint8_t* source, std::size_t length,
           std::uint8_t* out) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    // The copy through memcpy allows any alignment of the field, and since each byte is treated
    // alone, the machine's byte order does not matter.
    std::memcpy(&word, source + i, 8);
    if ((word & kHigh) != 0) {
      // One byte from 0x80 up sends its whole group of eight through the table, because only there
      // do the collations differ.
      for (std::size_t j = i; j < i + 8; ++j) out[j] = table[source[j]];
      continue;
    }
    // A high bit in each byte from 'a' (0x61) up, and in each from '{' (0x7B) up; no sum
    // carries into the next byte, since every byte is below 0x80.
    const std::uint64_t fromA = word + (0x80 - 'a') * kOnes;
    const std::uint64_t pastZ = word + (0x80 - 'z' - 1) * kOnes;
    // Leaves 0x80 exactly in the bytes that hold a to z; shifted right by two it becomes the 0x20
    // to clear. 'm' (0x6D) gives 0x8C and 0x72, so its bit stays and it becomes 0x4D, 'M'; '{'
    // (0x7B) gives 0x9A and 0x80, so its bit is masked out.
    const std::uint64_t letters = fromA & ~pastZ & kHigh;
    word ^= letters >> 2;
    std::memcpy(out + i, &word, 8);
  }
  for (; i < length; ++i) out[i] = table[source[i]];
}

// A numeric field's text as the owner's program reads it: blanks around a sign, digits, a point
// and digits; all blanks are 0. False for anything else.
bool ParseNumber(const std::uint8_t* field, std::size_t width, double* value) {
  std::size_t at = 0;
  while (at < width && field[at] == ' ') ++at;
  std::size_t end = width;
  while (end > at && field[end - 1] == ' ') --end;
  if (at == end) {
    *value = 0;
    return true;
  }
  std::string text;
  if (field[at] == '-' || field[at] == '+') {
    // from_chars reads a leading minus but refuses a plus, so the plus is dropped here.
    if (field[at] == '-') text += '-';
    ++at;
  }
  bool digits = false;
  bool point = false;
  for (; at < end; ++at) {
    const std::uint8_t c = field[at];
    if (std::isdigit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
    text += static_cast<char>(c);
  }
  // A sign or a point alone, such as "-" or ".", is no number.
  if (!digits) return false;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), *value);
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// Whether a date field's 8 bytes are a date of the calendar (YYYYMMDD, year 1 to 9999).
bool IsValidDate(const std::uint8_t* field) {
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  const std::uint8_t* at = field;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < widths[p]; ++i, ++at) {
      if (!std::isdigit(*at)) return false;
      parts[p] = parts[p] * 10 + (*at - '0');
    }
  }
  const auto [year, month, day] = parts;
  // The month must be in range before it picks an entry of kDays below.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  // 1900 divides by 100 but not by 400, so 19000229 is refused, while 20000229 is a date.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

enum class ValueType { kCharacter, kNumeric, kDate };

// A value while compiling: its type, and what it is made of.
struct Value {
  ValueType type = ValueType::kCharacter;
  std::vector<Segment> segments;     // character and date values
  // Points into the layout's field list, so it holds only while that list is unchanged. A numeric
  // value has no segments of its own; STR() makes one from this field.
  const FieldInfo* field = nullptr;  // numeric and date values: the field they read
};

std::size_t LengthOf(const std::vector<Segment>& segments) {
  std::size_t length = 0;
  for (const Segment& s : segments) length += s.length;
  return length;
}

// The part [from, from + count) of a list of segments.
std::vector<Segment> Slice(const std::vector<Segment>& segments, std::size_t from,
                           std::size_t count) {
  std::vector<Segment> out;
  std::size_t at = 0;
  for (const Segment& s : segments) {
    // The overlap of this segment, which covers [at, at + length) of the whole, with the wanted
    // part. With segments of 10 and 8 bytes, from 8 and count 5 give the last 2 bytes of the first
    // and the first 3 of the second. A part reaching past the end is cut short, and one starting
    // there is empty.
    const std::size_t begin = std::max(at, from);
    const std::size_t end = std::min(at + s.length, from + count);
    if (begin < end) {
      Segment part = s;
      // Adds to the offset the segment already has, so that nested LEFT() and SUBSTR() calls add
      // up.
      part.from = static_cast<std::uint32_t>(s.from + (begin - at));
      part.length = static_cast<std::uint32_t>(end - begin);
      out.push_back(part);
    }
    at += s.length;
  }
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Each Parse method reads from at_ onward and returns false once Fail has noted a reason; the
// callers then stop at once. The text and the layout are held by reference and must outlive the
// parser.
class Parser {
 public:
  Parser(const std::string& text, const TableLayout& layout) : text_(text), layout_(layout) {}

  bool ParseAll(Value* value, bool* usesUpper) {
    if (!ParseSum(value)) return false;
    SkipBlanks();
    if (at_ != text_.size())
      return Fail("nach dem Ausdruck folgt noch „" + text_.substr(at_) + "“");
    *usesUpper = usesUpper_;
    return true;
  }

  const std::string& Reason() const { return reason_; }

 private:
  bool Fail(const std::string& reason) {
    // The first reason is kept, as it is the one nearest to the cause.
    if (reason_.empty()) reason_ = reason;
    return false;
  }

  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Expect(char c) {
    if (Take(c)) return true;
    return Fail(std::string("an Stelle ") + std::to_string(at_ + 1) + " fehlt „" + c + "“");
  }

  bool ParseSum(Value* value) {
    if (!ParseTerm(value)) return false;
    while (Take('+')) {
      Value right;
      if (!ParseTerm(&right)) return false;
      // A date must pass through DTOS() and a number through STR() before it can be joined, even
      // to another of its own type. A lone date needs no DTOS(), since this test runs only after a
      // plus.
      if (value->type != ValueType::kCharacter || right.type != ValueType::kCharacter) {
        return Fail("„+“ verbindet hier keine Zeichenketten");
      }
      value->segments.insert(value->segments.end(), right.segments.begin(), right.segments.end());
    }
    return true;
  }

  std::string Word() {
    SkipBlanks();
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
      ++at_;
    }
    return text_.substr(start, at_ - start);
  }

  bool ParseInteger(long* number) {
    SkipBlanks();
    const std::size_t start = at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    // The limit of four digits also keeps stol and the later casts from overflowing.
    if (start == at_ || at_ - start > 4) {
      return Fail("an Stelle " + std::to_string(start + 1) + " steht keine ganze Zahl bis 9999");
    }
    *number = std::stol(text_.substr(start, at_ - start));
    return true;
  }

  bool ParseTerm(Value* value) {
    SkipBlanks();
    const std::size_t start = at_;
    const std::string word = Word();
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) {
      at_ = start;
      return Fail("an Stelle " + std::to_string(start + 1) + " steht „" + text_.substr(start) +
                  "“, kein Feld und keine Funktion");
    }
    SkipBlanks();
    // An alias is refused by name here; otherwise the field would be looked up under the alias and
    // the reason would mislead.
    if (at_ + 1 < text_.size() && text_[at_] == '-' && text_[at_ + 1] == '>') {
      return Fail("vor dem Feldnamen steht der Alias „" + word + "->“");
    }
    // Only a parenthesis makes a word a function, so a field named LEFT can still be used.
    if (!Take('(')) return FieldValue(word, value);
    const std::string name = Upper(word);
    if (name == "UPPER")
      return Unary(value, [&](Value* v) {
        if (v->type != ValueType::kCharacter) return Fail("UPPER() erhält keine Zeichenkette");
        usesUpper_ = true;
        // Nothing is converted yet: the flag goes on every segment gathered so far, and Evaluate
        // applies it. As upper-casing maps byte to byte, it makes no difference whether the text
        // is cut before or after.
        for (Segment& s : v->segments) s.upper = true;
        return true;
      });
    if (name == "DTOS")
      return Unary(value, [&](Value* v) {
        if (v->type != ValueType::kDate) return Fail("DTOS() erhält kein Datumsfeld");
        // The field already holds YYYYMMDD, so only the type changes. The segments stay date
        // segments, and Evaluate still tests the date.
        v->type = ValueType::kCharacter;
        return true;
      });
    if (name == "LEFT") return Left(value);
    if (name == "SUBSTR") return Substr(value);
    if (name == "STR") return Str(value);
    return Fail("es kennt die Funktion " + name + "() nicht");
  }

  template <typename Apply>
  bool Unary(Value* value, Apply apply) {
    return ParseSum(value) && Expect(')') && apply(value);
  }

  bool Left(Value* value) {
    long count = 0;
    if (!ParseSum(value) || !Expect(',') || !ParseInteger(&count) || !Expect(')')) return false;
    if (value->type != ValueType::kCharacter) return Fail("LEFT() erhält keine Zeichenkette");
    // A count beyond the value's length gives the whole value, without padding; 0 gives an empty
    // one.
    value->segments = Slice(value->segments, 0, static_cast<std::size_t>(count));
    return true;
  }

  bool Substr(Value* value) {
    long from = 0;
    if (!ParseSum(value) || !Expect(',') || !ParseInteger(&from)) return false;
    long count = 0;
    const bool hasCount = Take(',');
    if (hasCount && !ParseInteger(&count)) return false;
    if (!Expect(')')) return false;
    if (value->type != ValueType::kCharacter) return Fail("SUBSTR() erhält keine Zeichenkette");
    if (from < 1) return Fail("SUBSTR() beginnt vor dem ersten Zeichen");
    const std::size_t length = LengthOf(value->segments);
    const std::size_t begin = static_cast<std::size_t>(from - 1);
    // Without a count the whole length is passed and Slice cuts it at the end: SUBSTR(F, 3) of a
    // 10-byte field asks for 10 bytes from offset 2 and gets 8.
    value->segments =
        Slice(value->segments, begin, hasCount ? static_cast<std::size_t>(count) : length);
    return true;
  }

  bool Str(Value* value) {
    long width = 0;
    long decimals = 0;
    if (!ParseSum(value) || !Expect(',') || !ParseInteger(&width)) return false;
    if (Take(',') && !ParseInteger(&decimals)) return false;
    if (!Expect(')')) return false;
    if (value->type != ValueType::kNumeric) return Fail("STR() erhält kein Zahlenfeld");
    if (width < 1 || width > 255) return Fail("STR() hat eine Breite außerhalb von 1 bis 255");
    Segment s;
    s.source = Segment::Source::kStr;
    s.fieldOffset = value->field->offset;
    s.fieldWidth = value->field->width;
    s.fieldName = value->field->name;
    s.strWidth = static_cast<std::uint32_t>(width);
    s.strDecimals = static_cast<std::uint32_t>(decimals);
    // FormatStr delivers exactly this many bytes whatever the number is, which keeps the key's
    // length fixed.
    s.length = s.strWidth;
    value->type = ValueType::kCharacter;
    value->segments = {s};
    return true;
  }

  bool FieldValue(const std::string& word, Value* value) {
    const std::string name = Upper(word);
    // Names are compared without regard to case, and the first field that matches is taken.
    const auto found = std::find_if(layout_.fields.begin(), layout_.fields.end(),
                                    [&](const FieldInfo& f) { return Upper(f.name) == name; });
    if (found == layout_.fields.end()) return Fail("die Tabelle hat kein Feld " + word);
    Segment s;
    s.fieldOffset = found->offset;
    s.fieldWidth = found->width;
    s.fieldName = found->name;
    s.length = found->width;
    value->field = &*found;
    switch (found->type) {
      case 'C':
        value->type = ValueType::kCharacter;
        value->segments = {s};
        return true;
      case 'D':
        s.source = Segment::Source::kDate;
        value->type = ValueType::kDate;
        value->segments = {s};
        return true;
      case 'N':
      case 'F':
        value->type = ValueType::kNumeric;
        return true;
      // A field of another type makes the whole expression one that is not evaluated, rather than
      // giving a key of raw bytes.
      default:
        return Fail("das Feld " + found->name + " hat den Typ " + std::string(1, found->type) +
                    ", den das Werkzeug in Schlüsseln nicht auswertet");
    }
  }

  const std::string& text_;
  const TableLayout& layout_;
  std::size_t at_ = 0;
  bool usesUpper_ = false;
  std::string reason_;
};

}  // namespace

// On failure `compiled` is left as it was and `reason` holds a German sentence. A key that is a
// bare number is refused; wrapped in STR() it is text and accepted.
bool KeyExpression::Compile(const std::string& text, const TableLayout& layout,
                            KeyExpression* compiled, std::string* reason) {
  Parser parser(text, layout);
  Value value;
  bool usesUpper = false;
  if (!parser.ParseAll(&value, &usesUpper)) {
    *reason =
        "Den Schlüsselausdruck „" + text + "“ wertet das Werkzeug nicht aus: " + parser.Reason();
    return false;
  }
  if (value.type == ValueType::kNumeric) {
    *reason = "Der Schlüssel „" + text +
              "“ ist eine Zahl; solche Schlüssel pflegt das Werkzeug "
              "nicht";
    return false;
  }
  compiled->segments_ = std::move(value.segments);
  compiled->length_ = LengthOf(compiled->segments_);
  compiled->usesUpper_ = usesUpper;
  return true;
}

// `key` must have room for the compiled length, which is filled exactly on success; after a
// failure it may be partly written. The record must be in the layout the expression was compiled
// for.
bool KeyExpression::Evaluate(const std::uint8_t* record, Collation collation, std::uint8_t* key,
                             std::string* reason) const {
  static const std::uint8_t kEmptyDate[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const std::uint8_t* upper = TablesOf(collation).upper;
  std::uint8_t* out = key;
  std::string text;
  for (const Segment& s : segments_) {
    const std::uint8_t* source = record + s.fieldOffset + s.from;
    if (s.source == Segment::Source::kStr) {
      if (!FormatStr(record + s.fieldOffset, s.fieldWidth, s.strWidth, s.strDecimals, &text,
                     reason)) {
        *reason = "das Zahlenfeld " + s.fieldName + " " + *reason;
        return false;
      }
      // `text` is reused by the next STR() segment, so its bytes are copied out below before the
      // loop goes on.
      source = reinterpret_cast<const std::uint8_t*>(text.data()) + s.from;
    } else if (s.source == Segment::Source::kDate && !IsValidDate(record + s.fieldOffset)) {
      // The whole field is tested even when the key takes only part of it: for LEFT(DTOS(D), 4)
      // the field 20240231 gives four blanks, not 2024.
      source = kEmptyDate + s.from;
    }
    if (s.upper) {
      Upper(upper, source, s.length, out);
    } else {
      std::copy(source, source + s.length, out);
    }
    out += s.length;
  }
  return true;
}

// The text is always `width` bytes on success: the number right-aligned behind blanks, or
// asterisks where it does not fit. 1234.5 with width 5 and one decimal needs six characters and
// gives "*****".
bool FormatStr(const std::uint8_t* field, std::size_t fieldWidth, std::uint32_t width,
               std::uint32_t decimals, std::string* text, std::string* reason) {
  double value = 0;
  if (!ParseNumber(field, fieldWidth, &value)) {
    *reason = "hält keine Zahl";
    return false;
  }
  // Fixed notation, rounded as the double lies.
  char digits[512];
  const auto fixed = [&](std::uint32_t places) {
    const auto written = std::to_chars(digits, digits + sizeof digits, value,
                                       std::chars_format::fixed, static_cast<int>(places));
    return written.ec == std::errc() ? std::string(digits, written.ptr) : std::string();
  };
  std::string number = fixed(decimals);
  // A double exactly halfway: to_chars rounds it to even, the owner's program may round it away
  // from zero. Every double of a field's number differs from a halfway point within 40 places.
  const std::string closer = fixed(decimals + 1);
  // An empty string means that to_chars found no room in the buffer, as with a very large number
  // of decimals.
  if (number.empty() || closer.empty()) {
    *reason = "hält eine Zahl, die STR() nicht schreiben kann";
    return false;
  }
  // A halfway value must end in 5 at one more place, so all others skip the long check.
  if (closer.back() == '5') {
    const std::string exact = fixed(decimals + 41);
    // The index of the first digit beyond the wanted decimals. With two decimals, 0.125 has a 5
    // there and only zeros after it, so it is refused; 1.005 is stored slightly below that value,
    // has a 4 there and is written as 1.00.
    const std::size_t at = exact.size() - 41;
    if (exact[at] == '5' && exact.find_first_not_of('0', at + 1) == std::string::npos) {
      *reason = "hält " + closer +
                ", das für STR() genau zwischen zwei Werten liegt; wie das Programm, dem der "
                "Index gehört, dann rundet, ist nicht sicher";
      return false;
    }
  }
  // A small negative number can round to zero: -0.4 without decimals comes out as "-0" and is
  // written as "0".
  if (number[0] == '-' && number.find_first_not_of("0.", 1) == std::string::npos) {
    number.erase(0, 1);  // no sign before a zero
  }
  *text = number.size() > width ? std::string(width, '*')
                                : std::string(width - number.size(), ' ') + number;
  return true;
}

// Judges by words alone, so it also answers for expressions Compile refuses. In CUST->NAME +
// STR(NO, 5) only NAME and NO are looked up. An expression without field names gives true.
bool NamesOnlyFieldsOf(const std::string& expression, const TableLayout& layout) {
  const auto isName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  std::size_t at = 0;
  while (at < expression.size()) {
    const char c = expression[at];
    if (c == '"' || c == '\'') {
      const std::size_t end = expression.find(c, at + 1);
      // A literal without its closing quote runs to the end of the text.
      at = end == std::string::npos ? expression.size() : end + 1;
      continue;
    }
    if (!isName(c)) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < expression.size() && isName(expression[at])) ++at;
    const std::string word = expression.substr(start, at - start);
    std::size_t next = at;
    while (next < expression.size() && expression[next] == ' ') ++next;
    const bool call = next < expression.size() && expression[next] == '(';
    // `next` may equal the size here; compare accepts that and finds no match.
    const bool alias = expression.compare(next, 2, "->") == 0;
    if (call || alias || std::isdigit(static_cast<unsigned char>(word[0]))) continue;
    const std::string name = Upper(word);
    const bool known = std::any_of(layout.fields.begin(), layout.fields.end(),
                                   [&](const FieldInfo& f) { return Upper(f.name) == name; });
    if (!known) return false;
  }
  return true;
}

}  // namespace ace::ntx
