// run_log_reader.cpp - the log's CSV, read field by field with the line counted as it goes.
#include "run_log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

#include "run_log_system.h"
#include "system_reason_text.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr const char* kHeader[] = {"Tabelle", "Satz", "Alt", "Neu"};
constexpr std::size_t kFieldCount = 4;

// Walks the text one line (a CSV record, which quoted fields may spread over several physical
// lines) at a time.
class LogCursor {
 public:
  LogCursor(std::string_view text, const std::string& logName) : text_(text), logName_(logName) {}

  bool AtEnd() const { return at_ == text_.size(); }
  std::uint32_t Line() const { return line_; }

  // The fields of the line that begins here, its CR LF consumed.
  std::vector<std::string> NextLine() {
    recordLine_ = line_;
    std::vector<std::string> fields;
    for (;;) {
      fields.push_back(NextField());
      if (Consume(";")) continue;
      if (Consume(kLineEnd)) break;
      if (AtEnd()) Fail("die Zeile endet nicht mit CR LF (das Protokoll ist unvollständig)");
      Fail("ein Zeilenende ohne CR LF oder ein einzelnes CR");
    }
    ++line_;
    return fields;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ERunLogError("Protokoll " + logName_ + ", Zeile " + std::to_string(recordLine_) + ": " +
                       what);
  }

 private:
  bool Consume(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  std::string NextField() {
    if (Consume("\"")) return QuotedField();
    const std::size_t end = text_.find_first_of(";\r\n\"", at_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    if (stop < text_.size() && text_[stop] == '"') {
      Fail("ein Anführungszeichen in einem Feld, das nicht in Anführungszeichen steht");
    }
    std::string field(text_.substr(at_, stop - at_));
    at_ = stop;
    return field;
  }

  std::string QuotedField() {
    std::string field;
    for (;;) {
      const std::size_t quote = text_.find('"', at_);
      if (quote == std::string_view::npos) Fail("ein Anführungszeichen wird nicht geschlossen");
      const std::string_view part = text_.substr(at_, quote - at_);
      for (const char c : part) line_ += c == '\n';
      field += part;
      at_ = quote + 1;
      if (!Consume("\"")) break;
      field += '"';
    }
    if (!AtEnd() && text_[at_] != ';' && text_[at_] != '\r') {
      Fail("nach dem schließenden Anführungszeichen folgt weder \";\" noch das Zeilenende");
    }
    return field;
  }

  std::string_view text_;
  const std::string& logName_;
  std::size_t at_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t recordLine_ = 1;
};

std::uint32_t RecordNumber(const std::string& text, const LogCursor& cursor) {
  std::uint32_t recno = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), recno);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || recno == 0) {
    cursor.Fail("\"" + text + "\" ist keine Satznummer");
  }
  return recno;
}

}  // namespace

std::vector<LoggedChange> ParseRunLog(std::string_view bytes, const std::string& logName) {
  if (!bytes.starts_with(kBom)) {
    throw ERunLogError("Protokoll " + logName +
                       ", Zeile 1: die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein "
                       "Protokoll eines Laufs");
  }
  LogCursor cursor(bytes.substr(kBom.size()), logName);
  if (cursor.AtEnd()) cursor.Fail("die Kopfzeile Tabelle;Satz;Alt;Neu fehlt");
  const std::vector<std::string> header = cursor.NextLine();
  if (!std::equal(header.begin(), header.end(), std::begin(kHeader), std::end(kHeader))) {
    cursor.Fail("die Kopfzeile ist nicht Tabelle;Satz;Alt;Neu");
  }
  std::vector<LoggedChange> changes;
  while (!cursor.AtEnd()) {
    const std::uint32_t line = cursor.Line();
    std::vector<std::string> fields = cursor.NextLine();
    if (fields.size() != kFieldCount) {
      cursor.Fail(std::to_string(fields.size()) + " Felder statt 4 (Tabelle;Satz;Alt;Neu)");
    }
    if (!IsAbsoluteTablePath(fields[0])) {
      cursor.Fail("\"" + fields[0] + "\" ist kein absoluter Pfad einer Tabelle");
    }
    const std::uint32_t recno = RecordNumber(fields[1], cursor);
    changes.push_back(LoggedChange{std::move(fields[0]), recno, std::move(fields[2]),
                                   std::move(fields[3]), line});
  }
  return changes;
}

std::vector<LoggedChange> ReadRunLog(const std::string& path) {
  const auto fail = [&path](int reason) {
    throw ERunLogError("Das Protokoll " + path +
                       " kann nicht gelesen werden: " + SystemReasonText(reason));
  };
  const int fd = OpenLogFile(path, O_RDONLY);
  if (fd < 0) fail(errno);
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int reason = got < 0 ? errno : 0;
      ::close(fd);
      if (reason != 0) fail(reason);
      break;
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return ParseRunLog(bytes, path);
}
