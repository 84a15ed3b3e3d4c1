// run_rules.h - the small rules that the forecast and the run share (inside path_run).
#ifndef VELLAMOR_APP_RUN_RUN_RULES_H
#define VELLAMOR_APP_RUN_RUN_RULES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field.h"
#include "path_run.h"

namespace run_rules {

inline constexpr std::string_view kPathField = "datei";

// The path that `stored` becomes, as the field reads it back (trailing blanks are padding), or
// nothing when it reads back unchanged.
std::optional<std::string> ChangedPath(std::string_view stored, const RunTexts& texts);

// The replacement rule of one run, applied to the path field's stored bytes (TField::
// StoredTextOf) rather than to its UTF-8 text: both texts are encoded once per run, so that a
// record costs a byte search. Each stored byte is one character and distinct characters are
// distinct bytes, so the outcome is that of ChangedPath and TField::StoredFormOf on the UTF-8
// text; a field that is no character field, a new text the code page cannot hold and a refused
// result take that exact way, so that its refusal texts are the only ones.
class PathRule {
 public:
  PathRule(const TField& field, const RunTexts& texts);

  struct Result {
    std::string bytes;                   // the stored text the path becomes (not padded)
    std::optional<std::string> refusal;  // why the field cannot store it
  };
  // False when the path stays as it reads. Else true, and `result` (its room reused from record
  // to record) holds what it becomes or why it cannot.
  bool Apply(std::string_view storedText, Result& result) const;
  // What Apply returns, and the refusal it gives, without putting the new bytes together where
  // the outcome shows without them (the run's forecast asks for nothing more); `result.bytes`
  // is then left as it was.
  bool Changes(std::string_view storedText, Result& result) const;

 private:
  bool ApplyExactly(std::string_view storedText, Result& result) const;

  const TField& field_;
  const RunTexts& texts_;
  bool exactOnly_;
  std::optional<std::string> oldBytes_;  // nothing: the code page lacks one of its characters
  std::optional<std::string> newBytes_;
  bool sameBytes_;  // both texts encode to the same bytes
  // Both texts encode, differ, hold no control byte and the new one is not empty and ends in no
  // blank: a stored text ending in no blank then changes, keeps its length apart from the
  // replaced part, and holds a control byte only where it held one before.
  bool plainTexts_;
};

// True when an index key expression names the path field as a whole word, in any letter case.
bool KeyNamesPathField(std::string_view keyExpression);

// The NTX files beside the table whose key names the path field.
std::vector<std::string> IndexesNamingPathField(const TAdsTable& table);

// "Der Index X nennt das Feld datei und muss ..." for each of them, one per line.
std::string DescribeStaleIndexes(const std::vector<std::string>& indexes);

}  // namespace run_rules

#endif
