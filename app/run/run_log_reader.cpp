// run_log_reader.cpp - the log's lines, found in a block of its text one at a time (LineReader,
// the same for both passes) and counted as they go; forward through the whole file, backward
// one remembered piece at a time.
#include "run_log_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "path_names.h"
#include "run_log_format.h"
#include "system_reason_text.h"

namespace {

using run_log_format::FieldEnd;
using run_log_format::kBom;
using run_log_format::kFirstHeader;
using run_log_format::kHeader;
using run_log_format::LineKind;

constexpr std::size_t kMostFields = std::size(run_log_format::kHeaderFields);
constexpr std::size_t kFirstFields = std::size(run_log_format::kFirstHeaderFields);

std::uint64_t LineBreaks(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string FieldCountFault(std::size_t count, RunLogVersion version) {
  return std::to_string(count) + (version == RunLogVersion::kMarked
                                      ? " Felder statt 6 (Lauf;Art;Tabelle;Satz;Alt;Neu)"
                                      : " Felder statt 4 (Tabelle;Satz;Alt;Neu)");
}

constexpr const char* kQuoteNotClosed = "ein Anführungszeichen wird nicht geschlossen";
constexpr const char* kTooLong =
    "die Zeile ist länger als 1 MB; so lange Zeilen schreibt kein Lauf";

// True when `text` may be the beginning of a run's mark.
bool BeginsLikeARunMark(std::string_view text) {
  constexpr std::string_view kShape = "00000000-000000-00000000";
  return text.size() <= kShape.size() &&
         run_log_format::IsRunMark(std::string(text) + std::string(kShape.substr(text.size())));
}

// The fields of one line as ReadField reads them: the first kMostFields kept, more counted.
struct Fields {
  std::array<std::string, kMostFields> text;
  std::size_t count = 0;
};

enum class ScanEnd { kWhole, kCutShort, kFault };
struct FieldsScan {
  ScanEnd end = ScanEnd::kCutShort;
  std::size_t stop = 0;  // kWhole: after its CR LF; kFault: where the fault is
  const char* fault = nullptr;
};

FieldsScan ScanFields(std::string_view text, std::size_t at, Fields& fields, std::string& spare) {
  fields.count = 0;
  for (;;) {
    std::string& field = fields.count < kMostFields ? fields.text[fields.count] : spare;
    const run_log_format::FieldRead read = run_log_format::ReadField(text, at, field);
    ++fields.count;
    switch (read.end) {
      case FieldEnd::kSeparator:
        at = read.next;
        continue;
      case FieldEnd::kLineEnd:
        return {ScanEnd::kWhole, read.next, nullptr};
      case FieldEnd::kCutShort:
        return {ScanEnd::kCutShort, text.size(), nullptr};
      case FieldEnd::kFault:
        return {ScanEnd::kFault, read.next, read.fault};
    }
  }
}

// What a line's start holds.
struct Item {
  enum class Kind { kChange, kIndex, kSkipped, kTorn, kMore };
  Kind kind = Kind::kMore;
  std::size_t end = 0;  // kChange, kIndex, kSkipped: where the next line begins
  // kSkipped: why; kChange, kIndex: the fault of the fragment that ran into the line, if any.
  std::string fault;
};

// Finds the lines of a log of either version in a text, from a line's start on.
class LineReader {
 public:
  explicit LineReader(RunLogVersion version) : version_(version) {}

  // The item at text[at] (at < text.size()); atEnd: the text holds the rest of the file. For
  // kChange and kIndex, Change() or Index() holds the line but for its number.
  Item Next(std::string_view text, std::size_t at, bool atEnd) {
    return version_ == RunLogVersion::kMarked ? NextMarked(text, at, atEnd)
                                              : NextFirst(text, at, atEnd);
  }
  LoggedChange& Change() { return change_; }
  LoggedIndex& Index() { return index_; }

 private:
  // No field of this version holds a line break: a line is the text up to the next LF.
  Item NextMarked(std::string_view text, std::size_t at, bool atEnd) {
    const std::size_t lineFeed = text.find('\n', at);
    if (lineFeed == std::string_view::npos) {
      if (!atEnd) return {};
      if (text.size() - at > RunLogReader::kLongestLine) {
        return {Item::Kind::kSkipped, text.size(), kTooLong};
      }
      const FieldsScan scan = ScanFields(text, at, fields_, spare_);
      const bool looksBegun = fields_.count == 1 ? BeginsLikeARunMark(fields_.text[0])
                                                 : run_log_format::IsRunMark(fields_.text[0]);
      if (scan.end == ScanEnd::kCutShort && fields_.count <= kMostFields && looksBegun) {
        return {Item::Kind::kTorn, 0, {}};
      }
      return {Item::Kind::kSkipped, text.size(),
              scan.end == ScanEnd::kFault ? std::string(scan.fault)
              : fields_.count > kMostFields
                  ? FieldCountFault(fields_.count, version_)
                  : "die letzte Zeile ist unvollständig und beginnt nicht wie eine Zeile eines "
                    "Laufs"};
    }
    const std::string_view line = text.substr(at, lineFeed + 1 - at);
    if (line.size() > RunLogReader::kLongestLine) {
      return {Item::Kind::kSkipped, lineFeed + 1, kTooLong};
    }
    Item item{Item::Kind::kSkipped, lineFeed + 1, {}};
    std::optional<std::string> fault = TakeMarked(line, 0, &item.kind);
    if (!fault) return item;
    // A fragment of a killed write, and the line it ran into: that line begins with its mark.
    for (std::size_t from = 1; from + run_log_format::kRunMarkLength < line.size(); ++from) {
      if (line[from + run_log_format::kRunMarkLength] != run_log_format::kSeparator ||
          !run_log_format::IsRunMark(line.substr(from, run_log_format::kRunMarkLength))) {
        continue;
      }
      if (!TakeMarked(line, from, &item.kind)) {
        item.fault = "sie beginnt mit dem Rest einer abgebrochenen Zeile, der unbeachtet bleibt (" +
                     *fault + ")";
        return item;
      }
    }
    item.kind = Item::Kind::kSkipped;
    item.fault = std::move(*fault);
    return item;
  }

  // The line line[from...] as a line of this version; the fault, or nothing and *kind.
  std::optional<std::string> TakeMarked(std::string_view line, std::size_t from, Item::Kind* kind) {
    const FieldsScan scan = ScanFields(line, from, fields_, spare_);
    if (scan.end == ScanEnd::kFault) return scan.fault;
    if (scan.end == ScanEnd::kCutShort) return kQuoteNotClosed;
    if (fields_.count != kMostFields) return FieldCountFault(fields_.count, version_);
    std::array<std::string, kMostFields>& f = fields_.text;
    if (!run_log_format::IsRunMark(f[0])) return "\"" + f[0] + "\" ist keine Kennung eines Laufs";
    const std::optional<LineKind> lineKind = run_log_format::KindOfWord(f[1]);
    if (!lineKind) {
      return "\"" + f[1] + "\" ist keine Art einer Zeile (geplant, korrigiert oder Index)";
    }
    run_log_format::Unescape(f[2]);
    if (!ace::IsAbsolutePath(f[2])) return "\"" + f[2] + "\" ist kein absoluter Pfad einer Tabelle";
    if (*lineKind == LineKind::kIndex) {
      if (!f[3].empty()) return "eine Zeile eines Index nennt keinen Satz, nicht \"" + f[3] + "\"";
      run_log_format::Unescape(f[4]);
      if (f[4].empty() || f[4].find_first_of("/\\") != std::string::npos) {
        return "\"" + f[4] + "\" ist kein Name einer Indexdatei";
      }
      if (f[5] != run_log_format::kGermanOrderWord && f[5] != run_log_format::kByteOrderWord) {
        return "\"" + f[5] + "\" ist keine Sortierfolge (deutsch oder bytes)";
      }
      index_.germanOrder = f[5] == run_log_format::kGermanOrderWord;
      // Swapped: both keep their room for the next line.
      index_.run.swap(f[0]);
      index_.table.swap(f[2]);
      index_.indexFile.swap(f[4]);
      *kind = Item::Kind::kIndex;
      return std::nullopt;
    }
    if (const auto fault = TakeRecord(f[3])) return fault;
    run_log_format::Unescape(f[4]);
    run_log_format::Unescape(f[5]);
    change_.corrects = *lineKind == LineKind::kCorrected;
    change_.run.swap(f[0]);
    change_.table.swap(f[2]);
    change_.oldPath.swap(f[4]);
    change_.newPath.swap(f[5]);
    *kind = Item::Kind::kChange;
    return std::nullopt;
  }

  // Quotes of this version may hold a line break: a line ends at the CR LF after its last field.
  Item NextFirst(std::string_view text, std::size_t at, bool atEnd) {
    const FieldsScan scan = ScanFields(text, at, fields_, spare_);
    switch (scan.end) {
      case ScanEnd::kWhole: {
        if (scan.stop - at > RunLogReader::kLongestLine) {
          return {Item::Kind::kSkipped, scan.stop, kTooLong};
        }
        std::optional<std::string> fault = TakeFirst();
        if (!fault) return {Item::Kind::kChange, scan.stop, {}};
        return {Item::Kind::kSkipped, scan.stop, std::move(*fault)};
      }
      case ScanEnd::kFault: {
        const std::size_t lineFeed = text.find('\n', scan.stop);
        if (lineFeed == std::string_view::npos && !atEnd) return {};
        return {Item::Kind::kSkipped,
                lineFeed == std::string_view::npos ? text.size() : lineFeed + 1, scan.fault};
      }
      case ScanEnd::kCutShort:
        break;
    }
    if (!atEnd) return {};
    // A killed write leaves the beginning of a line as the run writes it, and the run quoted a
    // line break only inside a path that held one: quotes left open over a line break may as well
    // be a stray quote hiding the lines after it.
    if (text.find('\n', at) != std::string_view::npos) {
      return {Item::Kind::kSkipped, text.size(),
              "die letzte Zeile ist unvollständig, und ein Anführungszeichen über einen "
              "Zeilenumbruch hinweg wird nicht geschlossen"};
    }
    if (text.size() - at > RunLogReader::kLongestLine) {
      return {Item::Kind::kSkipped, text.size(), kTooLong};
    }
    if (fields_.count > kFirstFields) {
      return {Item::Kind::kSkipped, text.size(), FieldCountFault(fields_.count, version_)};
    }
    return {Item::Kind::kTorn, 0, {}};
  }

  std::optional<std::string> TakeFirst() {
    if (fields_.count != kFirstFields) return FieldCountFault(fields_.count, version_);
    std::array<std::string, kMostFields>& f = fields_.text;
    if (!ace::IsAbsolutePath(f[0])) return "\"" + f[0] + "\" ist kein absoluter Pfad einer Tabelle";
    if (const auto fault = TakeRecord(f[1])) return fault;
    change_.run.clear();
    change_.corrects = false;
    change_.table.swap(f[0]);
    change_.oldPath.swap(f[2]);
    change_.newPath.swap(f[3]);
    return std::nullopt;
  }

  std::optional<std::string> TakeRecord(const std::string& recno) {
    const char* end = recno.data() + recno.size();
    const auto [stop, error] = std::from_chars(recno.data(), end, change_.recno);
    if (recno.empty() || error != std::errc() || stop != end || change_.recno == 0) {
      return "\"" + recno + "\" ist keine Satznummer";
    }
    return std::nullopt;
  }

  const RunLogVersion version_;
  Fields fields_;
  std::string spare_;
  LoggedChange change_;
  LoggedIndex index_;
};

}  // namespace

RunLogReader::RunLogReader(std::string path, std::size_t blockBytes, ace::FileSystem& files)
    : path_(std::move(path)), blockBytes_(std::max<std::size_t>(blockBytes, 1)) {
  if (const std::string refused = ace::RefusedNameCharacter(path_); !refused.empty()) {
    throw ERunLogError("Das Protokoll " + path_ + " kann nicht gelesen werden: " + refused);
  }
  if (ace::Status opened = files.OpenToRead(path_, &owned_); !opened.ok()) {
    RaiseReadFailure(opened);
  }
  file_ = owned_.get();
}

RunLogReader::RunLogReader(std::string path, ace::File& file, std::size_t blockBytes)
    : path_(std::move(path)), blockBytes_(std::max<std::size_t>(blockBytes, 1)), file_(&file) {}

RunLogReader::~RunLogReader() = default;

void RunLogReader::RaiseReadFailure(const ace::Status& failure) const {
  throw ERunLogError("Das Protokoll " + path_ +
                     " kann nicht gelesen werden: " + SystemReasonText(ace::SystemErrno(failure)));
}

std::size_t RunLogReader::ReadAt(std::uint64_t offset, std::size_t bytes, std::string& text) const {
  const std::size_t before = text.size();
  text.resize(before + bytes);
  std::size_t got = 0;
  if (ace::Status read = file_->ReadAt(offset, text.data() + before, bytes, &got); !read.ok()) {
    text.resize(before);
    RaiseReadFailure(read);
  }
  text.resize(before + got);
  return got;
}

std::uint64_t RunLogReader::FileSize() const {
  std::uint64_t size = 0;
  if (ace::Status sized = file_->Size(&size); !sized.ok()) RaiseReadFailure(sized);
  return size;
}

RunLogExtent RunLogReader::ReadForward(const RunLogHandlers& handlers) {
  checked_ = false;
  pieces_.clear();
  const auto refuse = [this](const std::string& what) {
    throw ERunLogError("Protokoll " + path_ + ", Zeile 1: " + what);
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
  RunLogExtent extent;
  if (text.starts_with(kHeader)) {
    at = kHeader.size();
  } else if (text.starts_with(kFirstHeader)) {
    extent.version = RunLogVersion::kFirst;
    at = kFirstHeader.size();
  } else if (atEnd && (kHeader.starts_with(text) || kFirstHeader.starts_with(text))) {
    version_ = extent.version;
    checked_ = true;
    extent.tornLine = 1;
    return extent;
  } else if (!text.starts_with(kBom)) {
    refuse("die Kennung eines UTF-8-Textes (BOM) fehlt; das ist kein Protokoll eines Laufs");
  } else {
    refuse("die Kopfzeile ist weder Lauf;Art;Tabelle;Satz;Alt;Neu noch Tabelle;Satz;Alt;Neu");
  }
  version_ = extent.version;

  LineReader reader(version_);
  std::uint64_t line = 2;  // the number of the line at text[at]
  bool pieceOpen = false;
  const auto skipped = [&](std::uint64_t number, const std::string& fault) {
    ++extent.skipped;
    if (handlers.skipped) handlers.skipped(number, fault);
  };
  for (;;) {
    if (at == text.size()) {
      if (atEnd) break;
      readMore();
      continue;
    }
    const Item item = reader.Next(text, at, atEnd);
    if (item.kind == Item::Kind::kMore) {
      if (text.size() - at <= kLongestLine) {
        readMore();
        continue;
      }
      // Not held: dropped up to the next line feed, block by block.
      skipped(line, kTooLong);
      pieceOpen = false;
      std::size_t lineFeed = text.find('\n', at);
      while (lineFeed == std::string::npos && !atEnd) {
        at = text.size();
        readMore();
        lineFeed = text.find('\n');
      }
      at = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
      ++line;
      continue;
    }
    if (item.kind == Item::Kind::kTorn) {
      extent.tornLine = line;
      break;
    }
    const std::uint64_t lineOffset = offset + at;
    if (!pieceOpen || lineOffset - pieces_.back().offset >= blockBytes_) {
      pieces_.push_back(Piece{lineOffset, lineOffset, line, 0});
      pieceOpen = true;
    }
    if (!item.fault.empty()) skipped(line, item.fault);
    if (item.kind == Item::Kind::kChange) {
      LoggedChange& change = reader.Change();
      change.line = line;
      ++extent.changes;
      ++pieces_.back().changes;
      if (handlers.change) handlers.change(change);
    } else if (item.kind == Item::Kind::kIndex) {
      LoggedIndex& index = reader.Index();
      index.line = line;
      if (handlers.index) handlers.index(index);
    }
    line += LineBreaks(std::string_view(text).substr(at, item.end - at));
    at = item.end;
    pieces_.back().end = offset + at;
  }
  checked_ = true;
  return extent;
}

void RunLogReader::ReadBackward(const std::function<void(const LoggedChange&)>& each) const {
  if (!checked_) throw std::logic_error("RunLogReader::ReadBackward before ReadForward");
  std::string text;
  std::vector<LoggedChange> changes;
  LineReader reader(version_);
  for (std::size_t i = pieces_.size(); i-- > 0;) {
    const Piece& piece = pieces_[i];
    const auto changed = [&] {
      throw ERunLogError("Das Protokoll " + path_ +
                         " hat sich geändert, seit es geprüft wurde (ab Zeile " +
                         std::to_string(piece.line) + ")");
    };
    text.clear();
    while (text.size() < piece.end - piece.offset) {
      if (ReadAt(piece.offset + text.size(), piece.end - piece.offset - text.size(), text) == 0) {
        changed();
      }
    }
    std::size_t count = 0;
    std::uint64_t line = piece.line;
    for (std::size_t at = 0; at < text.size();) {
      const Item item = reader.Next(text, at, true);
      if (item.kind == Item::Kind::kMore || item.kind == Item::Kind::kTorn) changed();
      if (item.kind == Item::Kind::kChange) {
        if (count == piece.changes) changed();
        if (changes.size() == count) changes.emplace_back();
        // Swapped: both keep their room for the next line.
        std::swap(changes[count], reader.Change());
        changes[count].line = line;
        ++count;
      }
      line += LineBreaks(std::string_view(text).substr(at, item.end - at));
      at = item.end;
    }
    if (count != piece.changes) changed();
    for (std::size_t k = count; k-- > 0;) each(changes[k]);
  }
}

void CheckLogToAppendTo(const std::string& path, ace::File& file) {
  try {
    RunLogReader reader(path, file);
    std::string fault;
    RunLogHandlers handlers;
    handlers.skipped = [&fault, &path](std::uint64_t line, const std::string& what) {
      if (fault.empty())
        fault = "Protokoll " + path + ", Zeile " + std::to_string(line) + ": " + what;
    };
    const RunLogExtent extent = reader.ReadForward(handlers);
    if (!fault.empty()) throw ERunLogError(fault);
    if (extent.tornLine != 0) {
      throw ERunLogError("Protokoll " + path + ", Zeile " + std::to_string(extent.tornLine) +
                         ": die Zeile ist unvollständig (ein abgebrochener Schreibvorgang)");
    }
    if (extent.version == RunLogVersion::kFirst) {
      throw ERunLogError("Das Protokoll " + path +
                         " stammt von einer früheren Version dieses Programms (Kopfzeile "
                         "Tabelle;Satz;Alt;Neu) und lässt sich weiter zurücknehmen; für neue "
                         "Läufe ist ein neues Protokoll nötig");
    }
  } catch (const ERunLogError& refusal) {
    throw ERunLogError(refusal.Message() + "; an diese Datei wird nichts angehängt");
  }
}
