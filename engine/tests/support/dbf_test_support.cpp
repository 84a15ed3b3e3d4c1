/*
 * Builds DBF and NTX fixture files byte by byte and has separate Python scripts read, check or
 * write such files, so that the engine's results can be compared with something that is not the
 * engine. Text passes from UTF-8 through a code page and blank padding into a record, and BuildDbf
 * joins records to a header; WriteLargeDbf reuses that header and streams its records instead. The
 * scripts are started through RunShellCommand with every argument quoted, and their printed lines
 * are parsed back into structs or verdicts. ClipperStandIn runs in the background and is steered
 * through files in its own temporary folder. Bad input and failed scripts throw
 * std::runtime_error.
 */
#include "dbf_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "code_pages.h"
#include "dbf_test_system.h"
#include "utf8.h"

namespace dbf_test {
namespace {

template <typename Encode>
std::string EncodeWith(const std::string& utf8, Encode encode, const char* page) {
  std::string out;
  // Malformed test text decodes as U+FFFD, which neither page holds.
  for (char32_t cp : utf8::Decode(utf8, utf8::Malformed::kReplace)) {
    // Code points above 0xFFFF are turned away before the cast, which would cut them to 16 bits:
    // U+10041 would otherwise pass as U+0041, the letter A.
    const auto byte = cp <= 0xFFFF ? encode(static_cast<char16_t>(cp)) : std::nullopt;
    if (!byte) {
      throw std::runtime_error("character U+" + std::to_string(cp) + " has no byte in " + page);
    }
    out += static_cast<char>(*byte);
  }
  return out;
}

// Only character fields are converted; values of other types go into the file as given. The width
// is compared after the conversion, so "ü", two bytes in UTF-8 but one in either code page, fits a
// field of width 1.
std::string FileBytesOf(const FieldDef& field, const std::string& value, TextEncoding encoding) {
  std::string bytes = value;
  if (field.type == 'C' && encoding == TextEncoding::kOem850) bytes = EncodeOem850(value);
  if (field.type == 'C' && encoding == TextEncoding::kAnsi1252) bytes = EncodeAnsi1252(value);
  // Padded makes the same check, but only here is the field's name known for the message.
  if (bytes.size() > field.width) {
    throw std::runtime_error("value '" + value + "' is wider than field " + field.name);
  }
  const bool rightAligned = field.type == 'N' || field.type == 'F';
  return Padded(bytes, field.width, rightAligned ? Align::kRight : Align::kLeft);
}

// Least significant byte first, whatever the machine's own order: 1000 (0x3E8) in two bytes
// becomes E8 03. Bits beyond the given number of bytes are dropped.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Unhex(const std::string& hex) {
  // The reader's lines are split at blanks, where an empty value would vanish and shift those
  // after it; a single dot stands for it instead.
  if (hex == ".") return {};
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Inside single quotes the shell treats everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::filesystem::path FsPath(const std::string& utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

std::string IndependentReaderCommand(const std::string& shellPath) {
  return "/usr/bin/python3 " + ShellQuote(DBF_INDEPENDENT_READER_SCRIPT) + " " +
         ShellQuote(shellPath) + " 2>&1";
}

std::string EncodeOem850(const std::string& utf8) {
  return EncodeWith(utf8, code_pages::UnicodeToCp850, "CP850");
}

std::string EncodeAnsi1252(const std::string& utf8) {
  return EncodeWith(utf8, code_pages::UnicodeToCp1252, "CP1252");
}

std::string Padded(const std::string& bytes, unsigned width, Align align) {
  if (bytes.size() > width) {
    throw std::runtime_error("'" + bytes + "' is wider than its field of " + std::to_string(width) +
                             " bytes");
  }
  const std::string blanks(width - bytes.size(), ' ');
  return align == Align::kRight ? blanks + bytes : bytes + blanks;
}

std::string PaddedOem850(const std::string& utf8, unsigned width, Align align) {
  return Padded(EncodeOem850(utf8), width, align);
}

std::string BuildDbf(const TableDef& table) {
  const bool visualFoxPro = table.version >= 0x30 && table.version <= 0x32;
  // 32 bytes of file header, 32 for each field and one terminator: a table with a single C(20)
  // field has a header of 32 + 32 + 1 = 65 bytes and records of 1 + 20 = 21.
  const std::uint32_t headerLength =
      32 + 32 * static_cast<std::uint32_t>(table.fields.size()) + 1 + (visualFoxPro ? 263 : 0);
  // Starts at 1 for the deletion flag in front of the fields; displacement below starts at 1 for
  // the same reason.
  std::uint32_t recordLength = 1;
  for (const FieldDef& f : table.fields) recordLength += f.width;

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string out;
  out += static_cast<char>(table.version);
  // tm_year counts from 1900, as the header's year byte does, while tm_mon counts from 0 and needs
  // the 1 added.
  out += static_cast<char>(local.tm_year);
  out += static_cast<char>(local.tm_mon + 1);
  out += static_cast<char>(local.tm_mday);
  PutLe(out, static_cast<std::uint32_t>(table.records.size()), 4);
  PutLe(out, headerLength, 2);
  PutLe(out, recordLength, 2);
  // Twelve bytes are written so far (version 1, date 3, count 4, lengths 2 + 2); these twenty
  // bring the header to the 32 after which the descriptors start.
  out.append(20, '\0');
  std::uint32_t displacement = 1;
  for (const FieldDef& f : table.fields) {
    // Ten characters leave room for at least one NUL in the descriptor's 11-byte name.
    if (f.name.empty() || f.name.size() > 10) throw std::runtime_error("bad field name " + f.name);
    std::string descriptor = f.name;
    descriptor.resize(11, '\0');
    descriptor += f.type;
    PutLe(descriptor, visualFoxPro ? displacement : 0, 4);
    // A width above 255 does not fit its one byte, so the high part goes into the decimals byte,
    // which a character field does not otherwise need: 300 is stored as 0x2C and 0x01, that is 44
    // + 1 * 256.
    const bool longCharacter = f.type == 'C' && f.width > 255;
    descriptor += static_cast<char>(f.width & 0xFF);
    descriptor += static_cast<char>(longCharacter ? f.width >> 8 : f.decimals);
    descriptor.resize(32, '\0');
    out += descriptor;
    displacement += f.width;
  }
  out += '\x0D';
  if (visualFoxPro) out.append(263, '\0');
  for (const RecordDef& r : table.records) {
    // Values are matched to fields by position, and the loop below indexes them by field number,
    // so a short record must be stopped here.
    if (r.values.size() != table.fields.size()) {
      throw std::runtime_error("record has " + std::to_string(r.values.size()) + " values for " +
                               std::to_string(table.fields.size()) + " fields");
    }
    out += r.deleted ? '*' : ' ';
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
      out += FileBytesOf(table.fields[i], r.values[i], table.encoding);
    }
  }
  out += '\x1A';
  return out;
}

TempDir::~TempDir() {
  // The overload with an error code does not throw for file system errors, which must not escape
  // from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(FsPath(path_), ignored);
}

std::string WriteDbf(const TempDir& dir, const std::string& fileName, const TableDef& table) {
  std::string path = dir.File(fileName);
  WriteFileBytes(path, BuildDbf(table));
  return path;
}

void WriteNtxHeader(const std::string& path, const std::string& key, char signature) {
  std::string header(1024, '\0');
  header[0] = signature;
  // As many bytes are replaced as are put in, so the header keeps its 1024 bytes, and the zero
  // fill behind a shorter key ends it with a NUL.
  header.replace(22, std::min<std::size_t>(key.size(), 256), key.substr(0, 256));
  std::ofstream out(FsPath(path), std::ios::binary);
  out << header;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteLargeDbf(const std::string& path, const std::vector<FieldDef>& fields,
                   std::uint32_t records,
                   const std::function<void(std::uint32_t, std::string*)>& fill) {
  TableDef def;
  def.fields = fields;
  std::string header = BuildDbf(def);  // header, no records, 0x1A
  header.pop_back();
  // The header was built for zero records; the real count is patched into bytes 4 to 7, low byte
  // first, as PutLe would have written it.
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << header;
  unsigned length = 1;
  for (const FieldDef& f : fields) length += f.width;
  std::string record;
  for (std::uint32_t n = 1; n <= records; ++n) {
    // Blanked anew for each record so that nothing of the previous one shows through. The callback
    // has to keep this length, because readers find record n by multiplying the record length.
    record.assign(length, ' ');
    fill(n, &record);
    out << record;
  }
  out << '\x1A';
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string EmptyNtx(const std::string& expression, unsigned keySize) {
  std::string bytes(2048, '\0');
  const auto put16 = [&](std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
  };
  // An item takes keySize + 8 bytes plus a 2-byte offset, and one item is held back because a page
  // has one slot more than keys. For keySize 40: 1022 / 50 = 20, less 1 gives 19 keys.
  const unsigned maxItems = (1024 - 2) / (keySize + 10) - 1;
  put16(0, 6);
  put16(4, 1024);  // the root
  put16(12, keySize + 8);
  put16(14, keySize);
  put16(18, maxItems);
  put16(20, maxItems / 2);
  bytes.replace(22, expression.size(), expression);
  // Runs to maxItems inclusive for that extra slot. With keySize 40 the first item lies at 2 + 2 *
  // 20 = 42 and the last, slot 19, at 42 + 19 * 48 = 954, ending at 1002 within the 1024-byte
  // page. The page's key count stays zero from the fill.
  for (unsigned slot = 0; slot <= maxItems; ++slot) {
    put16(1024 + 2 + 2 * slot, 2 + 2 * (maxItems + 1) + slot * (keySize + 8));
  }
  return bytes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

// Runs a Python script of this folder through the shell of RunShellCommand with the given
// arguments (paths as that shell spells them): its exit code and what it printed (stdout and
// stderr).
int RunScript(const char* script, const std::vector<std::string>& arguments, std::string* output) {
  std::string command = "/usr/bin/python3 " + ShellQuote(script);
  for (const std::string& a : arguments) command += " " + ShellQuote(a);
  // The shell itself ends with 0 and says the script's code on the last line.
  *output = RunShellCommand(command + " 2>&1; echo \"$?\"");
  // Output "ok 4 1 0", newline, "0", newline loses its last line end, so the last remaining
  // newline separates the script's text from its code. The text keeps its own line end. If the
  // script printed nothing, no newline is left: the code is read from the start and the output
  // becomes empty.
  if (!output->empty() && output->back() == '\n') output->pop_back();
  const std::size_t last = output->rfind('\n');
  const int code = std::atoi(output->c_str() + (last == std::string::npos ? 0 : last + 1));
  output->resize(last == std::string::npos ? 0 : last + 1);
  return code;
}

const char* OrderName(NtxOrder order) {
  switch (order) {
    case NtxOrder::kGerman:
      return "german";
    case NtxOrder::kFrench:
      return "french";
    case NtxOrder::kBytes:
      break;
  }
  return "bytes";
}

}  // namespace

std::string CheckNtxIndependently(const std::string& index, const std::string& table,
                                  NtxOrder order) {
  std::string output;
  const int code =
      RunScript(NTX_INDEPENDENT_CHECKER_SCRIPT,
                {"check", ShellPathOf(index), ShellPathOf(table), OrderName(order)}, &output);
  // Codes 0 and 1 both hand the checker's text to the caller, so an unsound index is a result to
  // compare and not an exception; another code, or no text at all, throws.
  if ((code != 0 && code != 1) || output.empty()) {
    throw std::runtime_error("independent NTX checker failed on " + index + ":\n" + output);
  }
  if (output.back() == '\n') output.pop_back();
  return output;
}

void WriteNtxIndependently(const std::string& index, const std::string& table,
                           const std::string& expression, NtxOrder order, bool evenPages) {
  std::string output;
  std::vector<std::string> arguments = {"write", ShellPathOf(index), ShellPathOf(table), expression,
                                        OrderName(order)};
  if (evenPages) arguments.push_back("even");
  if (RunScript(NTX_INDEPENDENT_CHECKER_SCRIPT, arguments, &output) != 0) {
    throw std::runtime_error("independent NTX writer failed on " + index + ":\n" + output);
  }
}

// Only starts the script; returning says nothing about its success. A script that fails to start
// shows up later, when WaitFor gives up and quotes the output file.
ClipperStandIn::ClipperStandIn(const std::string& operation, const std::string& table,
                               const std::vector<KeptIndex>& indexes,
                               const std::vector<std::string>& options) {
  std::string command = "/usr/bin/python3 " + ShellQuote(CLIPPER_STAND_IN_SCRIPT) + " " +
                        ShellQuote(operation) + " " + ShellQuote(ShellPathOf(table));
  for (const KeptIndex& index : indexes) {
    command += " --index " + ShellQuote(ShellPathOf(index.path) + ":" + OrderName(index.order));
  }
  for (const std::string& option : options) command += " " + ShellQuote(option);
  command += " --status " + ShellQuote(ShellPathOf(dir_.File("status"))) + " --stop " +
             ShellQuote(ShellPathOf(dir_.File("stop")));
  // In the background, its output in a file: the shell returns at once.
  RunShellCommand("(" + command + " > " + ShellQuote(ShellPathOf(dir_.File("output"))) +
                  " 2>&1 < /dev/null &)");
}

// Stop can throw, and an exception leaving a destructor would end the test program. The folder is
// a member and so is removed only after this body, when the script has normally finished with its
// files.
ClipperStandIn::~ClipperStandIn() {
  try {
    Stop();
  } catch (const std::exception&) {
    // A stand-in that does not end within the minute is left; its folder goes with it.
  }
}

// Reads the whole status file anew every 5 ms, so a line written before the call also counts, and
// asking again for the same prefix returns the same first line. The steady clock keeps the minute
// unaffected by changes to the system time.
std::string ClipperStandIn::WaitFor(const std::string& prefix) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::string status;
    try {
      status = ReadFileBytes(dir_.File("status"));
    } catch (const std::runtime_error&) {
      // Not written yet.
    }
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
      // Searching backwards from position 0 tests only the start of the line.
      if (line.rfind(prefix, 0) == 0) return line;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Whatever the script printed goes into the message; if that file cannot be read either, the
  // message ends without it.
  std::string output;
  try {
    output = ReadFileBytes(dir_.File("output"));
  } catch (const std::runtime_error&) {
  }
  throw std::runtime_error("the Clipper stand-in did not say \"" + prefix + "\":\n" + output);
}

std::string ClipperStandIn::Stop() {
  // Once the end was seen, later calls, such as the destructor's after an explicit Stop, return
  // the kept line without waiting. After a timeout nothing is kept, so the next call waits again.
  if (!ended_.empty()) return ended_;
  WriteFileBytes(dir_.File("stop"), "");
  // The script learns of the request through the stop file, whose path it was given at its start;
  // only its "ended" line confirms that it is done.
  ended_ = WaitFor("ended");
  return ended_;
}

// Each printed line begins with a word for its kind, and names and values follow in hex, so blanks
// and any byte survive the splitting: "record 20 41 ." is an undeleted record with the fields "A"
// and "". An unknown or empty first word throws with the whole output, which includes what went to
// stderr.
ReadTable ReadWithIndependentReader(const std::string& path) {
  std::string output;
  try {
    output = RunShellCommand(IndependentReaderCommand(ShellPathOf(path)));
  } catch (const std::runtime_error& failure) {
    throw std::runtime_error("independent reader failed on " + path + ":\n" + failure.what());
  }
  ReadTable table;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "encoding") {
      words >> table.declaredEncoding;
    } else if (kind == "count") {
      words >> table.headerRecordCount;
    } else if (kind == "field") {
      std::string name;
      std::string type;
      unsigned width = 0;
      words >> name >> type >> width;
      table.fieldNames.push_back(Unhex(name));
      table.fieldWidths.push_back(width);
    } else if (kind == "record") {
      std::string flag;
      words >> flag;
      ReadRecord record;
      record.flag = static_cast<std::uint8_t>(Unhex(flag).at(0));
      for (std::string value; words >> value;) record.fields.push_back(Unhex(value));
      table.records.push_back(std::move(record));
    } else {
      throw std::runtime_error("independent reader said: " + output);
    }
  }
  return table;
}

// Fields and values are appended in the same order, before, path, after, because BuildDbf pairs
// them by position. Widths are not checked here; a value too wide throws when the file's bytes are
// built.
TableDef PathTable(const std::vector<std::string>& paths, const PathTableLayout& layout) {
  TableDef table;
  for (const PathTableField& f : layout.before) table.fields.push_back(f.field);
  table.fields.push_back(layout.path);
  for (const PathTableField& f : layout.after) table.fields.push_back(f.field);
  table.records.reserve(paths.size());
  const auto valueOf = [](const PathTableField& f, std::size_t n) {
    std::string value = f.text;
    if (f.numbered) value.append(std::to_string(n));
    return value;
  };
  // n counts from 1 like DBF record numbers, hence the n - 1 for the path.
  for (std::size_t n = 1; n <= paths.size(); ++n) {
    RecordDef& record = table.records.emplace_back();
    for (const PathTableField& f : layout.before) record.values.push_back(valueOf(f, n));
    record.values.push_back(paths[n - 1]);
    for (const PathTableField& f : layout.after) record.values.push_back(valueOf(f, n));
  }
  return table;
}

TableDef PathTable(const std::vector<std::string>& paths, unsigned width,
                   const std::string& pathField) {
  // Statements, not a braced layout: gcc 12 at -O3 warns falsely about the braced form.
  PathTableLayout layout;
  layout.before.push_back({{"NAME", 'C', 8, 0}, "R", true});
  layout.path = {pathField, 'C', width, 0};
  // With an empty text the value is the bare number. Four digits hold up to 9999, so a table of
  // 10,000 paths cannot be built with this layout.
  layout.after.push_back({{"NR", 'N', 4, 0}, "", true});
  return PathTable(paths, layout);
}

std::string Trimmed(const std::string& field) {
  // For "abc" and two blanks the last other character is at 2, so 3 bytes stay. In a field of
  // blanks only, npos + 1 wraps to 0 and the result is empty.
  return field.substr(0, field.find_last_not_of(' ') + 1);
}

}  // namespace dbf_test
