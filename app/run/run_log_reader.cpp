// run_log_reader.cpp - the log's lines, scanned from a block of its text with the line counted
// as it goes; forward through the whole file, backward one remembered piece at a time.
#include "run_log_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "run_files.h"
#include "run_log_format.h"
#include "system_reason_text.h"

namespace {

using run_log_format::FieldEnd;
using run_log_format::kBom;
using run_log_format::kHeader;
constexpr std::size_t kFieldCount = std::size(run_log_format::kHeaderFields);

// One line as scanned: its first four fields, how many it has, where it ends.
struct ScannedLine {
  std::array<std::string, kFieldCount> fields;
  std::size_t fieldCount = 0;
  std::size_t end = 0;    // complete: after its CR LF
  bool complete = false;  // false: the text ended inside it
  const char* fault = nullptr;
};

// Scans the line that begins at text[at]. A fault stops the scan; a line cut short is
// complete = false with the fields read so far counted.
void ScanLine(std::string_view text, std::size_t at, ScannedLine& line, std::string& spare) {
  line.fieldCount = 0;
  line.complete = false;
  line.fault = nullptr;
  for (;;) {
    std::string& field = line.fieldCount < kFieldCount ? line.fields[line.fieldCount] : spare;
    const run_log_format::FieldRead read = run_log_format::ReadField(text, at, field);
    ++line.fieldCount;
    switch (read.end) {
      case FieldEnd::kSeparator:
        at = read.next;
        continue;
      case FieldEnd::kLineEnd:
        line.end = read.next;
        line.complete = true;
        return;
      case FieldEnd::kCutShort:
        return;
      case FieldEnd::kFault:
        line.fault = read.fault;
        return;
    }
  }
}

std::string FieldCountFault(std::size_t count) {
  return std::to_string(count) + " Felder statt 4 (Tabelle;Satz;Alt;Neu)";
}

// The change a complete line names, its fields moved into `change`; the fault otherwise.
std::optional<std::string> ToChange(ScannedLine& line, std::uint64_t number, LoggedChange& change) {
  if (line.fieldCount != kFieldCount) return FieldCountFault(line.fieldCount);
  std::string& table = line.fields[0];
  if (!IsAbsolutePath(table)) return "\"" + table + "\" ist kein absoluter Pfad einer Tabelle";
  const std::string& recno = line.fields[1];
  const char* end = recno.data() + recno.size();
  const auto [stop, error] = std::from_chars(recno.data(), end, change.recno);
  if (recno.empty() || error != std::errc() || stop != end || change.recno == 0) {
    return "\"" + recno + "\" ist keine Satznummer";
  }
  // Swapped: both keep their room for the next line.
  change.table.swap(table);
  change.oldPath.swap(line.fields[2]);
  change.newPath.swap(line.fields[3]);
  change.line = number;
  return std::nullopt;
}

std::uint64_t LineBreaks(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

RunLogReader::RunLogReader(std::string path, std::size_t blockBytes)
    : path_(std::move(path)), blockBytes_(std::max<std::size_t>(blockBytes, 1)) {
  if (const std::string refused = RefusedNameCharacter(path_); !refused.empty()) {
    throw ERunLogError("Das Protokoll " + path_ + " kann nicht gelesen werden: " + refused);
  }
  int error = 0;
  file_ = OpenForReading(path_, &error);
  if (file_ == nullptr) {
    throw ERunLogError("Das Protokoll " + path_ +
                       " kann nicht gelesen werden: " + SystemReasonText(error));
  }
}

RunLogReader::~RunLogReader() = default;

std::size_t RunLogReader::ReadAt(std::uint64_t offset, std::size_t bytes, std::string& text) const {
  const std::size_t before = text.size();
  text.resize(before + bytes);
  std::size_t got = 0;
  if (const int reason = file_->ReadAt(offset, text.data() + before, bytes, &got)) {
    text.resize(before);
    throw ERunLogError("Das Protokoll " + path_ +
                       " kann nicht gelesen werden: " + SystemReasonText(reason));
  }
  text.resize(before + got);
  return got;
}

std::uint64_t RunLogReader::FileSize() const {
  std::uint64_t size = 0;
  if (const int reason = file_->Size(&size)) {
    throw ERunLogError("Das Protokoll " + path_ +
                       " kann nicht gelesen werden: " + SystemReasonText(reason));
  }
  return size;
}

RunLogExtent RunLogReader::ReadForward(const std::function<void(const LoggedChange&)>& each) {
  checked_ = false;
  pieces_.clear();
  changes_ = 0;
  completeEnd_ = 0;
  const auto fail = [this](std::uint64_t line, const std::string& what) {
    throw ERunLogError("Protokoll " + path_ + ", Zeile " + std::to_string(line) + ": " + what);
  };

  // The text read and not yet scanned: text[at...] lies at offset + at in the file.
  std::string text;
  std::uint64_t offset = 0;
  std::size_t at = 0;
  bool atEnd = false;
  // The file as long as it is now: what is appended meanwhile belongs to no line checked here.
  const std::uint64_t size = FileSize();
  // A line that goes on past the text read is scanned again from its start: reading at least
  // as much again as it already holds keeps that from costing more than twice its length.
  const auto readMore = [&] {
    text.erase(0, at);
    offset += at;
    at = 0;
    const std::uint64_t from = offset + text.size();
    const std::uint64_t left = size > from ? size - from : 0;
    const std::size_t wanted = std::max(blockBytes_, text.size());
    atEnd = left == 0 || ReadAt(from, std::min<std::uint64_t>(wanted, left), text) == 0;
  };
  while (!atEnd && text.size() < kHeader.size()) readMore();
  if (atEnd && text.size() < kHeader.size() && kHeader.starts_with(text)) {
    checked_ = true;
    return {0, 1};
  }
  if (!text.starts_with(kBom)) {
    fail(1, "die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein Protokoll eines Laufs");
  }
  at = kBom.size();

  RunLogExtent extent;
  ScannedLine scanned;
  std::string spare;
  LoggedChange change;
  std::uint64_t line = 1;  // the number of the line at text[at]
  for (;;) {
    if (at == text.size()) {
      if (atEnd) break;
      readMore();
      continue;
    }
    ScanLine(text, at, scanned, spare);
    if (scanned.fault != nullptr) fail(line, scanned.fault);
    const std::size_t length = scanned.complete ? scanned.end - at : text.size() - at;
    if (length > kLongestLine) {
      fail(line, "die Zeile ist länger als 1 MB; so lange Zeilen schreibt kein Lauf");
    }
    if (!scanned.complete) {
      if (!atEnd) {
        readMore();
        continue;
      }
      if (line == 1) fail(1, "die Kopfzeile ist nicht Tabelle;Satz;Alt;Neu");
      // A killed write leaves the beginning of a line as the run writes it, and the run quotes
      // a line break only inside a path that holds one: quotes left open over a line break are
      // far more likely a stray quote that would hide every line after it.
      if (text.find('\n', at) != std::string::npos) {
        fail(line, "ein Anführungszeichen wird nicht geschlossen");
      }
      if (scanned.fieldCount > kFieldCount) fail(line, FieldCountFault(scanned.fieldCount));
      extent.tornLine = line;
      break;
    }
    const std::uint64_t lineOffset = offset + at;
    if (line == 1) {
      if (scanned.fieldCount != kFieldCount ||
          !std::equal(scanned.fields.begin(), scanned.fields.end(),
                      std::begin(run_log_format::kHeaderFields))) {
        fail(1, "die Kopfzeile ist nicht Tabelle;Satz;Alt;Neu");
      }
    } else {
      if (const auto fault = ToChange(scanned, line, change)) fail(line, *fault);
      if (pieces_.empty() || lineOffset - pieces_.back().offset >= blockBytes_) {
        pieces_.push_back(Piece{lineOffset, line, extent.changes});
      }
      ++extent.changes;
      if (each) each(change);
    }
    line += LineBreaks(std::string_view(text).substr(at, length));
    at = scanned.end;
    completeEnd_ = offset + at;
  }
  changes_ = extent.changes;
  checked_ = true;
  return extent;
}

void RunLogReader::ReadBackward(const std::function<void(const LoggedChange&)>& each) const {
  if (!checked_) throw std::logic_error("RunLogReader::ReadBackward before ReadForward");
  std::string text;
  std::vector<LoggedChange> changes;
  ScannedLine scanned;
  std::string spare;
  for (std::size_t i = pieces_.size(); i-- > 0;) {
    const Piece& piece = pieces_[i];
    const bool last = i + 1 == pieces_.size();
    const std::uint64_t end = last ? completeEnd_ : pieces_[i + 1].offset;
    const std::uint64_t expected =
        (last ? changes_ : pieces_[i + 1].changesBefore) - piece.changesBefore;
    const auto changed = [&] {
      throw ERunLogError("Das Protokoll " + path_ +
                         " hat sich geändert, seit es geprüft wurde (ab Zeile " +
                         std::to_string(piece.line) + ")");
    };
    text.clear();
    while (text.size() < end - piece.offset) {
      if (ReadAt(piece.offset + text.size(), end - piece.offset - text.size(), text) == 0) {
        changed();
      }
    }
    std::size_t count = 0;
    std::uint64_t line = piece.line;
    for (std::size_t at = 0; at < text.size(); at = scanned.end) {
      ScanLine(text, at, scanned, spare);
      if (!scanned.complete || count == expected) changed();
      if (changes.size() == count) changes.emplace_back();
      if (ToChange(scanned, line, changes[count])) changed();
      ++count;
      line += LineBreaks(std::string_view(text).substr(at, scanned.end - at));
    }
    if (count != expected) changed();
    for (std::size_t k = count; k-- > 0;) each(changes[k]);
  }
}

void CheckLogToAppendTo(const std::string& path) {
  try {
    RunLogReader reader(path);
    const RunLogExtent extent = reader.ReadForward();
    if (extent.tornLine != 0) {
      throw ERunLogError("Protokoll " + path + ", Zeile " + std::to_string(extent.tornLine) +
                         ": die Zeile ist unvollständig (ein abgebrochener Schreibvorgang)");
    }
  } catch (const ERunLogError& refusal) {
    throw ERunLogError(refusal.Message() + "; an diese Datei wird nichts angehängt");
  }
}
