// Bad input: a table the system will not let us write, path texts with characters that the
// table's code page cannot hold, and texts far longer than the field. The check or the run says
// what is wrong and nothing is written; no text makes a record hold more than its field's width.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "ads_table.h"
#include "reliability_support.h"

namespace reliability {
namespace {

// Makes a path read-only for root too, as long as it lives. Tests run as root, where permission
// bits stop nothing: an immutable file (chattr +i) or a read-only bind mount of the directory.
class ReadOnlyGuard {
 public:
  ReadOnlyGuard(const std::string& protect, std::string release)
      : release_(std::move(release)),
        active_(std::system((protect + " 2>/dev/null").c_str()) == 0) {}
  ~ReadOnlyGuard() {
    if (active_) {
      EXPECT_EQ(std::system(release_.c_str()), 0) << release_;
    }
  }
  bool Active() const { return active_; }

 private:
  std::string release_;
  bool active_;
};

struct ReadOnlyCase {
  const char* name;
  const char* protect;  // shell command; %s is the table file or its directory
  const char* release;
  bool onDirectory;
};

// Test names in ctest show the case, not its bytes.
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

std::string Filled(const char* pattern, const std::string& path) {
  std::string command = pattern;
  for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s")) {
    command.replace(at, 2, "'" + path + "'");
  }
  return command;
}

class ReliabilityReadOnlyTest : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReliabilityReadOnlyTest, CheckSaysTheTableCannotBeWrittenAndNothingIsWritten) {
  const ReadOnlyCase& readOnly = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file read-only for root";
  const PathTableFile file(3);
  const std::string target = readOnly.onDirectory ? file.Directory() : file.Path();
  const ReadOnlyGuard guard(Filled(readOnly.protect, target), Filled(readOnly.release, target));
  if (!guard.Active()) GTEST_SKIP() << "this system refused: " << Filled(readOnly.protect, target);

  Window window;
  const QString shown = OnlyBoxText(window.Check(file.Directory()));
  EXPECT_TRUE(shown.startsWith("vellamor: ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("Schreib")) << shown.toStdString();
  EXPECT_FALSE(Table(window.Form()).Active());
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()), file.BytesBefore());
}

INSTANTIATE_TEST_SUITE_P(
    ReadOnly, ReliabilityReadOnlyTest,
    testing::Values(ReadOnlyCase{"ImmutableFile", "chattr +i %s", "chattr -i %s", false},
                    ReadOnlyCase{"ReadOnlyMountedDirectory", "mount --bind -o ro %s %s",
                                 "umount %s", true}),
    [](const testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

// The run's result for a record, replacing in UTF-8 (byte-wise equal to replacing in UTF-16 code
// units for these texts); empty when the old text does not occur.
std::optional<std::string> Replaced(const std::string& path, const std::string& oldText,
                                    const std::string& newText) {
  const auto at = oldText.empty() ? std::string::npos : path.find(oldText);
  if (at == std::string::npos) return std::nullopt;
  std::string result = path;
  return result.replace(at, oldText.size(), newText);
}

struct TextCase {
  const char* name;
  std::string oldText;
  std::string newText;
  bool storable;  // every character of both texts fits code page 850
};

// Test names in ctest show the case, not its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const std::string kLong(100000, 'x');
constexpr std::uint32_t kTextRecords = 3;

class ReliabilityTextTest : public testing::TestWithParam<TextCase> {};

// Either the run refuses, for a reason (an unstorable character, a result beyond the width), with
// an error naming the table and every byte as before; or it stores each record's result in OEM
// 850, cut to the width, with every other byte as before, and says "fertig".
TEST_P(ReliabilityTextTest, RunRefusesOrStoresWithinTheWidthAndNothingElse) {
  const TextCase& text = GetParam();
  const PathTableFile file(kTextRecords);
  Window window;
  ASSERT_TRUE(window.Check(file.Directory()).empty());
  const QString shown = OnlyBoxText(
      window.Start(QString::fromStdString(text.oldText), QString::fromStdString(text.newText)));
  const bool unchanged = dbf_test::ReadFileBytes(file.Path()) == file.BytesBefore();

  bool matches = false;
  bool beyondWidth = false;
  for (std::uint32_t i = 1; i <= kTextRecords; ++i) {
    const auto result = Replaced(OldPath(i), text.oldText, text.newText);
    matches = matches || result.has_value();
    beyondWidth = beyondWidth ||
                  (result && text.storable && dbf_test::EncodeOem850(*result).size() > kPathWidth);
  }
  if (FirstLine(shown) != "fertig") {
    EXPECT_TRUE(shown.startsWith("vellamor: ")) << shown.toStdString();
    EXPECT_TRUE(unchanged);
    EXPECT_TRUE(!text.storable || beyondWidth)
        << "refused without a reason: " << shown.toStdString();
    return;
  }
  if (!text.storable) {
    EXPECT_FALSE(matches) << "a text the code page cannot hold was stored";
    EXPECT_TRUE(unchanged);
    return;
  }
  const dbf_test::ReadTable read = dbf_test::ReadWithIndependentReader(file.Path());
  ASSERT_EQ(read.records.size(), kTextRecords);
  EXPECT_EQ(dbf_test::ReadFileBytes(file.Path()).size(), file.BytesBefore().size());
  for (std::uint32_t i = 1; i <= kTextRecords; ++i) {
    std::string expected = dbf_test::EncodeOem850(
        Replaced(OldPath(i), text.oldText, text.newText).value_or(OldPath(i)));
    expected.resize(kPathWidth, ' ');
    EXPECT_EQ(read.records[i - 1].fields.at(1), expected) << "record " << i;
    EXPECT_EQ(read.records[i - 1].fields.at(2), std::string(kNrWidth - 1, ' ') + std::to_string(i));
  }
}

// The edit boxes take texts of any length; the run sees them whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReliabilityTextTest,
    testing::Values(TextCase{"EuroSignOnlyInAnsi", kOldText, R"(D:\€)", false},
                    TextCase{"BoxDrawingOnlyInOem", kOldText, R"(D:\═)", true},
                    TextCase{"Chinese", kOldText, R"(D:\中文)", false},
                    TextCase{"EmojiBeyondTheBasicPlane", kOldText, R"(D:\😀)", false},
                    TextCase{"UnstorableOldTextMatchesNothing", R"(C:\Daten€)", kNewText, false},
                    TextCase{"UmlautsFitBothPages", kOldText, R"(D:\Übergröße)", true},
                    TextCase{"ResultExactlyTheWidth", R"(C:\Daten\Büro\Akte)",
                             "D:\\" + std::string(32, 'y'), true},
                    TextCase{"ResultOneBeyondTheWidth", R"(C:\Daten\Büro\Akte)",
                             "D:\\" + std::string(33, 'y'), true},
                    TextCase{"VeryLongNewText", kOldText, kLong, true},
                    TextCase{"VeryLongOldText", kLong, kNewText, true}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
