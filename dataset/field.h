// field.h - TField: one field of an open table, made from the table's header when it opens and
// destroyed when it closes. Text is UTF-8 here; the field converts to and from the ANSI bytes in
// which the engine passes it (code_pages.h names the forms), and its width counts those bytes.
#ifndef VELLAMOR_DATASET_FIELD_H
#define VELLAMOR_DATASET_FIELD_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "field_values.h"

class TAdsTable;

enum class TFieldType {
  ftString,   // C
  ftFloat,    // N and F
  ftDate,     // D, held as YYYYMMDD
  ftBoolean,  // L
  ftMemo,     // M: a block number in the memo file; shown, not written
  ftBytes,    // any other type: shown as its bytes are, not written
};

// The width, decimals and place of a field as the engine reports them.
struct TFieldDef {
  std::string name;           // as in the header
  char typeLetter = 'C';      // the DBF type letter
  std::uint16_t fieldNo = 0;  // from 1, header order
  std::uint32_t width = 0;    // bytes
  std::uint16_t decimals = 0;
  std::uint32_t offset = 0;  // first byte in the record buffer
};

class TField {
 public:
  TField(TAdsTable& table, TFieldDef def);
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const { return def_.name; }
  int FieldNo() const { return def_.fieldNo; }
  TFieldType DataType() const;
  std::uint32_t Size() const { return def_.width; }
  const TFieldDef& Def() const { return def_; }
  // Characters of the longest text DisplayText gives: the width, for a date that of TT.MM.JJJJ.
  int DisplayLength() const;
  // Characters a column is sized to: DisplayLength, at least the length of the name.
  int DisplayWidth() const;
  // False for memo and raw fields, which the grid shows but does not let the user change.
  bool CanModify() const;

  // The current record's text (the edit buffer while editing or inserting), without trailing
  // blanks (numbers, dates and logicals without leading ones too); a field of blanks only, or
  // of zero bytes, reads as empty. A character field's text ends at its first NUL byte: programs
  // written in C store NUL-terminated paths and leave old bytes behind the NUL. A date reads as
  // the field holds it, JJJJMMTT.
  std::string AsString() const;
  // The ANSI bytes that SetAsString would store for `text` (not yet padded), or the field's refusal
  // (see field_values.h: control characters, characters the code page lacks, texts longer than
  // the width, numbers, dates and logicals the field does not accept; memo and raw fields refuse
  // every text). Stores nothing and works in any state.
  field_values::AnsiValue AnsiValueOf(std::string_view text) const;
  // Stores text into the record being edited and marks this field changed; nothing reaches the
  // file before Post. Needs edit or insert mode. A refused text raises EFieldValueError with the
  // refusal of AnsiValueOf as its Reason(), and nothing is stored. Shorter texts are padded
  // with blanks to the width, so whatever stood behind a NUL goes.
  void SetAsString(std::string_view text);

  // The text the grid shows for the current record.
  std::string DisplayText() const;
  // The text the grid shows for a record's raw ANSI bytes (as AdsGetRecord gives them). Memo
  // fields show "(MEMO)" when they hold a block number and "(memo)" when empty; dates show as
  // TT.MM.JJJJ; everything else as AsString reads it.
  std::string DisplayTextOf(std::string_view recordBytes) const;
  // The text of the field in a record's raw bytes, as AsString reads it.
  std::string TextOf(std::string_view recordBytes) const;

  // What TextOf converts: the field's ANSI bytes in a record (as AdsGetRecord gives it), trimmed
  // as AsString describes. A view into recordBytes.
  std::string_view AnsiTextOf(std::string_view recordBytes) const;
  // The field's ANSI bytes in a record without the blanks that pad them, everything else kept:
  // NULs at the end, a NUL and what a C program left behind it. Stored again padded with blanks
  // (TAdsTable::SetFieldBytes), they give the field back byte for byte. A view into recordBytes.
  std::string_view AnsiBytesOf(std::string_view recordBytes) const;
  // The part of such bytes that AnsiTextOf reads.
  std::string_view TextPartOf(std::string_view ansiBytes) const;
  // The UTF-8 text of ANSI bytes, into `out` (replacing what it held, keeping its room: a run
  // converts two paths for every record it changes).
  void DecodeText(std::string_view ansiText, std::string& out) const;
  // A text's ANSI bytes, as DecodeText reads them back (for an OEM table the ANSI bytes paired
  // with its code page 850 characters, not the file's bytes), unchecked for width and control
  // characters, for comparing with a field's ANSI text; nothing when the table's code page lacks
  // one of its characters (then no field holds it). Each character is one byte, and distinct
  // characters are distinct bytes, so a text occurs in a field's text exactly where its ANSI
  // bytes occur in the field's.
  std::optional<std::string> EncodeText(std::string_view utf8) const;

 private:
  std::string_view FieldBytes(std::string_view recordBytes) const;  // its whole width

  TAdsTable& table_;
  TFieldDef def_;
};

#endif
