// path_rule.h - the replacement rule of a run: written once on the path's UTF-8 text
// (ChangedPath), and once more, fast, on the path field's ANSI bytes (PathRule), which a test
// holds against the first for every kind of text.
#ifndef VELLAMOR_APP_RUN_PATH_RULE_H
#define VELLAMOR_APP_RUN_PATH_RULE_H

#include <optional>
#include <string>
#include <string_view>

#include "field.h"

// The texts of one run, UTF-8: the same for every record.
struct RunTexts {
  std::string oldText;
  std::string newText;
};

// The path that `path` (UTF-8, as the field reads it) becomes: its leftmost occurrence of
// texts.oldText replaced by texts.newText, trailing blanks dropped as the field drops them when
// it reads the path back; nothing when it reads back unchanged (the old text is empty or does
// not occur, or the result equals `path`). Comparing UTF-8 bytes finds the same leftmost
// occurrence as comparing UTF-16 code units for well-formed text, case-sensitively; nothing is
// normalised.
std::optional<std::string> ChangedPath(std::string_view path, const RunTexts& texts);

// ChangedPath applied to the path field's ANSI text (TField::AnsiTextOf) rather than to its
// UTF-8 text: both texts are encoded once per run, so that a record costs a byte search. Each
// ANSI byte is one character and distinct characters are distinct bytes, so the outcome is
// that of ChangedPath and TField::AnsiValueOf on the UTF-8 text; a field that is no character
// field, a new text the code page cannot hold and a refused result take that exact way, so that
// its refusal texts are the only ones.
class PathRule {
 public:
  PathRule(const TField& field, const RunTexts& texts);

  struct Result {
    std::string bytes;                   // the ANSI text the path becomes (not padded)
    std::optional<std::string> refusal;  // why the field cannot store it
  };
  // False when the path stays as it reads. Else true, and `result` (its room reused from record
  // to record) holds what it becomes or why it cannot.
  bool Apply(std::string_view ansiText, Result& result) const;

 private:
  bool ApplyExactly(std::string_view ansiText, Result& result) const;

  const TField& field_;
  const RunTexts& texts_;
  bool exactOnly_;
  std::optional<std::string> oldBytes_;  // nothing: the code page lacks one of its characters
  std::optional<std::string> newBytes_;
  bool sameBytes_;  // both texts encode to the same bytes
};

#endif
