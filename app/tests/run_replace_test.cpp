// The replacement rule of the rewrite run, as a table of cases.
#include <gtest/gtest.h>

#include <QString>

#include "path_rewrite.h"

namespace {

// Runs one parameterized test body over a table of literal cases: each row supplies a stored path,
// the text to find, its replacement and the full result, and ReplaceFirstOccurrence must return
// exactly that result. Where nothing matches or the old text is empty, the expected result is the
// stored path unchanged.
struct ReplaceCase {
  const char* name;
  QString stored, oldText, newText, expected;
};

class ReplaceFirstOccurrenceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFirstOccurrenceTest, GivesTheExpectedPath) {
  const ReplaceCase& c = GetParam();
  // All three arguments are QStrings, so swapping old and new text would still compile; only the
  // cases would show it.
  EXPECT_EQ(ReplaceFirstOccurrence(c.stored, c.oldText, c.newText), c.expected);
}

// In OnlyTheFirst, \A first matches at index 2 of C:\A\A\X.PDF, giving C:\B\A\X.PDF; the second \A
// stays.
const ReplaceCase kCases[] = {
    {"AtTheStart", R"(C:\Daten\A.PDF)", R"(C:\Daten)", R"(C:\Daten\Neu)", R"(C:\Daten\Neu\A.PDF)"},
    {"OnlyTheFirst", R"(C:\A\A\X.PDF)", R"(\A)", R"(\B)", R"(C:\B\A\X.PDF)"},
    {"FrontOfALongerName", R"(C:\Daten2\X.PDF)", R"(C:\Daten)", R"(D:\Ablage)",
     R"(D:\Ablage2\X.PDF)"},
    {"InTheMiddle", R"(X:\alt\C:\Daten\Y)", R"(C:\Daten)", R"(D:)", R"(X:\alt\D:\Y)"},
    {"AtTheEnd", R"(C:\Daten)", R"(Daten)", R"(Neu)", R"(C:\Neu)"},
    {"CaseDiffers", R"(C:\DATEN\A.PDF)", R"(C:\Daten)", R"(D:)", R"(C:\DATEN\A.PDF)"},
    {"EmptyOldText", R"(C:\Daten\A.PDF)", "", R"(D:)", R"(C:\Daten\A.PDF)"},
    {"EmptyNewTextRemoves", R"(C:\Alt\X.PDF)", R"(C:\Alt)", "", R"(\X.PDF)"},
    {"OldLongerThanStored", R"(C:\A)", R"(C:\A\B)", R"(D:)", R"(C:\A)"},
    {"EmptyStored", "", R"(C:\Daten)", R"(D:)", ""},
    {"WholeText", R"(C:\Daten)", R"(C:\Daten)", R"(D:\)", R"(D:\)"},
    {"NothingNormalised", R"(C:/Daten/A.PDF)", R"(C:\Daten)", R"(D:)", R"(C:/Daten/A.PDF)"},
    {"BlanksAreCharacters", R"(C:\Alte Daten\A)", R"(Alte )", "", R"(C:\Daten\A)"},
    {"UmlautIsOneUnit", "C:\\Bücher\\Ä.PDF", "ü", "ue", "C:\\Buecher\\Ä.PDF"},
    // Code units, not characters: a composed letter does not match its decomposed form.
    {"NoNormalisation", "C:\\B\u00fccher", "u\u0308", "ue", "C:\\B\u00fccher"},
};

// GoogleTest accepts only unique suffixes of letters and digits here, so a new row's name needs
// both.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFirstOccurrenceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
