// The replacement rule of the rewrite run and the small rules around it, as tables of cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "path_run.h"
#include "run_rules.h"

namespace {

struct ReplaceCase {
  const char* name;
  std::string stored, oldText, newText, expected;
};

class ReplaceFirstOccurrenceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFirstOccurrenceTest, GivesTheExpectedPath) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(ReplaceFirstOccurrence(c.stored, c.oldText, c.newText), c.expected);
}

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

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFirstOccurrenceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether a record's path changes: as the field reads it back, trailing blanks being padding.
struct ChangeCase {
  const char* name;
  std::string stored, oldText, newText;
  std::optional<std::string> expected;
};

class ChangedPathTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedPathTest, GivesThePathAsReadBackOrNothing) {
  const ChangeCase& c = GetParam();
  EXPECT_EQ(run_rules::ChangedPath(c.stored, RunTexts{c.oldText, c.newText}), c.expected);
}

const ChangeCase kChangeCases[] = {
    {"Replaced", R"(C:\Daten\A)", R"(C:\Daten)", R"(D:)", R"(D:\A)"},
    {"NoOccurrence", R"(C:\Daten\A)", R"(E:)", R"(D:)", std::nullopt},
    {"EmptyOldText", R"(C:\Daten\A)", "", R"(D:)", std::nullopt},
    {"SameText", R"(C:\Daten\A)", R"(Daten)", R"(Daten)", std::nullopt},
    {"OnlyTrailingBlanksAdded", R"(C:\A)", R"(A)", "A  ", std::nullopt},
    {"TrailingBlanksTrimmed", R"(C:\A)", R"(C:\A)", "D:\\B  ", R"(D:\B)"},
    {"EmptiedPath", R"(C:\Alt)", R"(C:\Alt)", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChangedPathTest, testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An index key names the path field as a whole word, in any letter case.
struct KeyCase {
  const char* name;
  std::string key;
  bool namesPathField;
};

class IndexKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(IndexKeyTest, NamesThePathFieldOrNot) {
  EXPECT_EQ(run_rules::KeyNamesPathField(GetParam().key), GetParam().namesPathField);
}

const KeyCase kKeyCases[] = {
    {"Alone", "DATEI", true},
    {"LowerCase", "datei", true},
    {"InAFunction", "UPPER(Datei)", true},
    {"InASum", "NAME+DATEI", true},
    {"WithAlias", "VELLAMOR->DATEI", true},
    {"FrontOfALongerName", "DATEINAME", false},
    {"EndOfALongerName", "ALTDATEI", false},
    {"WithUnderscore", "DATEI_2", false},
    {"OtherField", "lastname + firstname", false},
    {"Empty", "", false},
    {"SecondOccurrenceIsAWord", "DATEIEN+DATEI", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, IndexKeyTest, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lines after "fertig".
struct SummaryCase {
  const char* name;
  RunSummary summary;
  std::string text;
};

class DescribeSummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(DescribeSummaryTest, SaysWhatTheRunDid) {
  EXPECT_EQ(DescribeSummary(GetParam().summary), GetParam().text);
}

const SummaryCase kSummaryCases[] = {
    {"SomeChanged",
     {12, 3, "/var/log/v.csv", {}},
     "3 von 12 Datensätzen geändert.\nProtokoll: /var/log/v.csv"},
    {"NoneChanged",
     {12, 0, "", {}},
     "0 von 12 Datensätzen geändert.\nKeine Änderung, kein Protokoll."},
    {"NoRecord", {0, 0, "", {}}, "0 von 0 Datensätzen geändert.\nKeine Änderung, kein Protokoll."},
    {"OneRecord", {1, 1, "/l.csv", {}}, "1 von 1 Datensatz geändert.\nProtokoll: /l.csv"},
    {"StaleIndexes",
     {2, 2, "/l.csv", {"DATEI.NTX", "x.ntx"}},
     "2 von 2 Datensätzen geändert.\nProtokoll: /l.csv\n"
     "Der Index DATEI.NTX nennt das Feld datei und muss mit dem Programm, dem er gehört, neu "
     "aufgebaut werden.\n"
     "Der Index x.ntx nennt das Feld datei und muss mit dem Programm, dem er gehört, neu "
     "aufgebaut werden."},
};

INSTANTIATE_TEST_SUITE_P(Cases, DescribeSummaryTest, testing::ValuesIn(kSummaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
