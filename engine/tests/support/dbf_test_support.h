// dbf_test_support.h - the DBF support of every layer's tests:
//   - DBF files made as a Clipper program writes them, among them the path tables that the
//     tests start from;
//   - files read back with an independent reader (Debian's dbfread, run by /usr/bin/python3),
//     so that a test can assert exactly which bytes a write changed;
//   - the byte ranges that Clipper-compatible programs lock.
//
// Errors in the test's own input (a value wider than its field, a reader that fails) throw
// std::runtime_error with the reason: they are faults of the test, not of the code under test.
#ifndef VELLAMOR_ENGINE_TESTS_SUPPORT_DBF_TEST_SUPPORT_H
#define VELLAMOR_ENGINE_TESTS_SUPPORT_DBF_TEST_SUPPORT_H

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dbf_test {

struct FieldDef {
  std::string name;  // ASCII, at most 10 characters
  char type = 'C';
  unsigned width = 1;  // a character field wider than 255 is stored the Clipper way
  unsigned decimals = 0;
};

struct RecordDef {
  std::vector<std::string> values;  // one per field; shorter values are padded (see below)
  bool deleted = false;
};

enum class TextEncoding {
  kOem850,    // character values are UTF-8 and stored in code page 850 (as a Clipper table)
  kAnsi1252,  // character values are UTF-8 and stored in Windows 1252
  kRaw,       // values are the file's bytes as they are
};

struct TableDef {
  std::vector<FieldDef> fields;
  std::vector<RecordDef> records;
  std::uint8_t version = 0x03;
  TextEncoding encoding = TextEncoding::kOem850;
};

// The file's bytes: header with today's date and the record count, descriptors, 0x0D, the
// records (numeric fields N/F right-aligned, others left-aligned, padded with blanks), 0x1A.
// Visual FoxPro versions (0x30-0x32) get the 263-byte backlink area after the terminator.
std::string BuildDbf(const TableDef& table);

// A fresh directory under $TMPDIR (or /tmp), or under `base`, removed with its contents on
// destruction.
class TempDir {
 public:
  TempDir();
#ifndef _WIN32
  explicit TempDir(const std::string& base);
#endif
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + kSeparator + name; }
#ifdef _WIN32
  static constexpr char kSeparator = '\\';
#else
  static constexpr char kSeparator = '/';
#endif

 private:
  std::string path_;
};

#ifndef _WIN32
// Tests of rights act as another user, so that the rights bind: as root, user nobody (this user
// and group id, no other groups), who owns nothing here; as any other user, that user itself,
// who cannot become another.
constexpr unsigned kNobody = 65534;
// Makes this process that other user for good (a test's helper process); false when it cannot.
bool BecomeOtherUser();
// The folder below which a test's directory is reachable for that user: $TMPDIR (the test's own
// scratch) when the user can enter it, else /tmp (a clone below a folder that others cannot
// enter, such as root's home, keeps the scratch from nobody); "" when neither is. The directory
// made there must still give the user its rights.
std::string TempBaseOtherUserReaches();
#endif

// A field of a path table besides the path, and what record n (from 1) holds in it: `text`,
// followed by n when `numbered`.
struct PathTableField {
  FieldDef field;
  std::string text;
  bool numbered = false;
};

// The fields of a path table: those before its path field, the path field, those after it.
struct PathTableLayout {
  std::vector<PathTableField> before;
  FieldDef path;
  std::vector<PathTableField> after;
};

// The path tables of every layer's tests: one record per path, in order, laid out as `layout`
// says. Paths are UTF-8.
TableDef PathTable(const std::vector<std::string>& paths, const PathTableLayout& layout);
// The program's table as the tests of the run use it: NAME C(8) holding "R<n>", the path in
// `pathField` C(width), NR N(4) holding n.
TableDef PathTable(const std::vector<std::string>& paths, unsigned width = 40,
                   const std::string& pathField = "datei");

// Writes a table too large to hold as a TableDef: the header for `records` records of these
// fields, then each record's bytes (deletion flag first, blanks when given) as fill(n, record)
// leaves them, then 0x1A.
void WriteLargeDbf(const std::string& path, const std::vector<FieldDef>& fields,
                   std::uint32_t records,
                   const std::function<void(std::uint32_t, std::string*)>& fill);

// Writes BuildDbf(table) to dir/fileName and returns the full path.
std::string WriteDbf(const TempDir& dir, const std::string& fileName, const TableDef& table);

std::string ReadFileBytes(const std::string& path);
// The file system's path for a UTF-8 path (on Windows a narrow path would be taken as ANSI).
std::filesystem::path FsPath(const std::string& utf8);
// And back: a path as UTF-8, converted from the system's own form (UTF-16 on Windows) through
// the program's one conversion (utf16.h).
std::string Utf8Path(const std::filesystem::path& path);

// Writes a Clipper index header (1024 bytes): the signature (6, or another first byte to make a
// file that is no NTX index), the key expression NUL-terminated at byte 22 (cut to 256 bytes
// without its NUL when longer).
void WriteNtxHeader(const std::string& path, const std::string& key, char signature = 6);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// NTX indexes seen by the tests' own checker and writer (ntx_checker.py, sharing nothing with
// the engine), in either order of keys the engine knows, or a French one that it does not.
enum class NtxOrder { kBytes, kGerman, kFrench };
// "ok <keys> <node pages> <free pages>" when the index is sound and fits the table (every page
// reached once, pages at least half full, keys in order, each record's key from its fields),
// else "fail <what>".
std::string CheckNtxIndependently(const std::string& index, const std::string& table,
                                  NtxOrder order);
// The bytes of an NTX index for the key expression with keys of keySize bytes and no key yet (a
// header and an empty root page): what a rebuild starts from.
std::string EmptyNtx(const std::string& expression, unsigned keySize);
// A new index of the table for the key expression, laid out otherwise than the engine does;
// `evenPages`: the most keys a page holds made even, as some Clipper-compatible programs write.
void WriteNtxIndependently(const std::string& index, const std::string& table,
                           const std::string& expression, NtxOrder order, bool evenPages = false);

// The tests' stand-in for the owner's program (clipper_stand_in.py, a process of its own that
// shares no code with the engine): it edits or appends records and their keys in Clipper's
// order, with Clipper's locks. Started in the background on construction, with its status in a
// file of a temporary folder of its own; stopped and waited for at destruction.
class ClipperStandIn {
 public:
  struct KeptIndex {
    std::string path;
    NtxOrder order;
  };
  // operation "edit", "append" or "work", and its options as the script takes them ("--record",
  // "5", "--set", "DATEI=...", "--pause", "800", ...).
  ClipperStandIn(const std::string& operation, const std::string& table,
                 const std::vector<KeptIndex>& indexes, const std::vector<std::string>& options);
  ~ClipperStandIn();
  ClipperStandIn(const ClipperStandIn&) = delete;
  ClipperStandIn& operator=(const ClipperStandIn&) = delete;
  // Waits for the first line of its status that begins with `prefix` and returns it; throws
  // std::runtime_error after a minute.
  std::string WaitFor(const std::string& prefix);
  // Tells it to stop (a "work" ends after its step), waits for its end and returns its last
  // line, "ended EDITS APPENDS".
  std::string Stop();

 private:
  TempDir dir_;
  std::string ended_;
};

// Text conversions of the fixtures: UTF-8 to the bytes of either code page; throws for a
// character the page cannot hold.
std::string EncodeOem850(const std::string& utf8);
std::string EncodeAnsi1252(const std::string& utf8);

// A field's bytes in the file: `bytes` filled to `width` with blanks, after them (a character
// field) or before them (kRight, a number). Throws for bytes wider than the field.
enum class Align { kLeft, kRight };
std::string Padded(const std::string& bytes, unsigned width, Align align = Align::kLeft);
// What a field of `width` in a Clipper table holds for the UTF-8 text `utf8`: Padded in
// code page 850.
std::string PaddedOem850(const std::string& utf8, unsigned width, Align align = Align::kLeft);

// What the independent reader sees.
struct ReadRecord {
  std::uint8_t flag = ' ';  // the deletion-flag byte as in the file
  bool Deleted() const { return flag == '*'; }
  std::vector<std::string> fields;  // raw bytes of each field
};
struct ReadTable {
  std::string declaredEncoding;  // as dbfread names the header's code page, e.g. "cp850"
  std::uint32_t headerRecordCount = 0;
  std::vector<std::string> fieldNames;
  std::vector<unsigned> fieldWidths;
  std::vector<ReadRecord> records;  // in file order, up to the 0x1A byte or the file's end
};
ReadTable ReadWithIndependentReader(const std::string& path);

// This test binary started again with `arguments`, as the second program of a test: the first
// line of its standard output is its answer (waited for at the start), and it ends when its
// standard input closes (Finish, or destruction). Throws std::runtime_error when it cannot start.
class SelfProcess {
 public:
  explicit SelfProcess(const std::vector<std::string>& arguments);
  ~SelfProcess();
  SelfProcess(const SelfProcess&) = delete;
  SelfProcess& operator=(const SelfProcess&) = delete;
  // Without its line end; "" when it ended without one.
  const std::string& FirstLine() const { return firstLine_; }
  // Closes its standard input and waits for its end; its exit code, -1 when it did not end
  // normally. Again after the end: the same code.
  int Finish();

 private:
  std::intptr_t process_ = -1;  // the process id, on Windows its handle
  std::intptr_t toChild_ = -1;  // the descriptor of its standard input, on Windows the handle
  std::string firstLine_;
  int exitCode_ = -1;
};

// Runs a command of the Linux shell (/bin/sh; under wine the Linux one beside it) and returns
// what it printed; throws std::runtime_error when it ends with another code than 0.
std::string RunShellCommand(const std::string& command);

// A character field's bytes in the file without the blanks that pad them on the right.
std::string Trimmed(const std::string& field);

// The byte ranges that Clipper-compatible programs lock in a shared DBF file, stated here apart
// from the engine's own table so that the tests check the engine against them: record recno (from
// 1) is the byte at 1,000,000,000 + recno, the header the byte at 1,000,000,000 itself, the whole
// file the billion bytes after it.
struct ByteRange {
  std::uint64_t offset;
  std::uint64_t length;
};
constexpr std::uint64_t kClipperLockBase = 1'000'000'000;
constexpr ByteRange ClipperRecordLock(std::uint32_t recno) { return {kClipperLockBase + recno, 1}; }
constexpr ByteRange ClipperHeaderLock() { return {kClipperLockBase, 1}; }
constexpr ByteRange ClipperFileLock() { return {kClipperLockBase + 1, kClipperLockBase}; }

#ifdef _WIN32
// Windows: UTF-8 as the system's UTF-16, and one argument quoted for a command line as
// CommandLineToArgvW reads it back.
std::wstring WideText(const std::string& utf8);
std::wstring QuotedArgument(const std::wstring& word);

// Windows: the exclusive lock of `range` as another program holds it, on an open file of its
// own (Windows keeps the locks of two opens apart, in one process as in two programs); held()
// false when refused; released on destruction.
class ForeignRangeLock {
 public:
  ForeignRangeLock(const std::string& path, ByteRange range);
  ~ForeignRangeLock();
  ForeignRangeLock(const ForeignRangeLock&) = delete;
  ForeignRangeLock& operator=(const ForeignRangeLock&) = delete;
  bool held() const { return held_; }

 private:
  void* file_;
  ByteRange range_;
  bool held_ = false;
};
// Whether any open file of `path`, in this process or another, holds a lock on `range` (tried
// on an open of its own and let go again).
bool RangeLocked(const std::string& path, ByteRange range);
#else
// The fcntl request for `range` with lock type `type` (F_WRLCK, F_RDLCK or F_UNLCK).
struct flock LockRequest(short type, ByteRange range);
// Takes (F_WRLCK) or releases (F_UNLCK) the open-file-description lock of record recno on fd, as
// a Clipper-compatible program sharing the table does, without waiting; false when refused.
bool SetClipperRecordLock(int fd, short type, std::uint32_t recno);
#endif

}  // namespace dbf_test

#endif
