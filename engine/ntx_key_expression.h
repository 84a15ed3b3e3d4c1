// ntx_key_expression.h - the key expressions of NTX indexes that the engine evaluates, on a
// record's bytes in the file's form (code page 850):
//   field names (character and date fields), UPPER(c), LEFT(c, n), SUBSTR(c, start[, count]),
//   STR(numeric field, width[, decimals]), DTOS(date field), and + between character values.
// Names of fields and functions in any letter case. Anything else (other functions, aliases,
// a numeric key) is refused with the reason, in German, why the index is not kept.
//
// Keys as Clipper-compatible programs build them: a numeric field is the binary double its
// text gives, and STR() rounds that double (8.165 is 8.16499999..., so STR(x, 8, 2) is "8.16");
// a date that is no valid date (a field holding "00000000" or "20241301") is the empty date, 8
// blanks.
// Where the engine cannot be sure what the owner's program writes (a value exactly halfway
// between two of STR()'s results, which programs may round either way), the key is refused.
//
// A compiled expression is a list of slices of the record (or of a STR() text), each upper-cased
// or not, so that evaluating it is a few copies.
#ifndef VELLAMOR_ENGINE_NTX_KEY_EXPRESSION_H
#define VELLAMOR_ENGINE_NTX_KEY_EXPRESSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "dbf_header.h"
#include "ntx_collation.h"

namespace ace::ntx {

class KeyExpression {
 public:
  // Compiles text for a table of this layout; false with *reason when the engine cannot
  // evaluate it.
  static bool Compile(const std::string& text, const TableLayout& layout, KeyExpression* compiled,
                      std::string* reason);

  // The bytes of every key.
  std::size_t Length() const { return length_; }
  // Whether UPPER() takes part, so that the key depends on the collation.
  bool UsesUpper() const { return usesUpper_; }

  // Writes the key of a record (in the file's form, deletion flag first) to key (Length() bytes).
  // False, with *reason naming the field, when a numeric field that STR() reads holds no number.
  bool Evaluate(const std::uint8_t* record, Collation collation, std::uint8_t* key,
                std::string* reason) const;

  struct Segment {
    enum class Source { kField, kDate, kStr } source = Source::kField;
    std::uint32_t fieldOffset = 0;  // within the record
    std::uint32_t fieldWidth = 0;
    std::string fieldName;
    std::uint32_t strWidth = 0;  // for kStr: STR(field, strWidth, strDecimals)
    std::uint32_t strDecimals = 0;
    std::uint32_t from = 0;  // the slice of the source taken
    std::uint32_t length = 0;
    bool upper = false;
  };

 private:
  std::vector<Segment> segments_;
  std::size_t length_ = 0;
  bool usesUpper_ = false;
};

// STR(value, width, decimals) of a numeric field's text in the file: the double the text gives,
// rounded to `decimals`, right-aligned, asterisks when it does not fit. False with *reason when
// the text is no number or the value lies exactly halfway between two results.
bool FormatStr(const std::uint8_t* field, std::size_t fieldWidth, std::uint32_t width,
               std::uint32_t decimals, std::string* text, std::string* reason);

// Whether every name an expression uses as a field (a word not followed by "(") is a field of
// the layout, read without compiling it: an index whose key the engine does not evaluate may
// still be told apart as another table's.
bool NamesOnlyFieldsOf(const std::string& expression, const TableLayout& layout);

}  // namespace ace::ntx

#endif
