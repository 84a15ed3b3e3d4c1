// The replacement rule of the rewrite run and the small rules around it, as tables of cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "ads_table.h"
#include "byte_scan.h"
#include "field_values.h"
#include "kept_indexes.h"
#include "path_rule.h"
#include "path_run.h"
#include "run_log_format.h"
#include "run_messages.h"

namespace {

// One row of the table; `name` becomes part of the test's name, so it must be unique in its table
// and hold only letters, digits or underscores.
struct ReplaceCase {
  const char* name;
  std::string path, oldText, newText, expected;
};

class ReplaceFirstOccurrenceTest : public testing::TestWithParam<ReplaceCase> {};

// Runs the same `ChangedPath` as the change cases further down, but looks only at the path a
// record ends up with.
TEST_P(ReplaceFirstOccurrenceTest, GivesTheExpectedPath) {
  const ReplaceCase& c = GetParam();
  // No change comes back as an empty optional; `value_or` turns that into the path itself, so a
  // row can state a result for both outcomes. Whether a change was reported at all is checked by
  // `ChangedPathTest`.
  EXPECT_EQ(ChangedPath(c.path, RunTexts{c.oldText, c.newText}).value_or(c.path), c.expected);
}

// The old text may match anywhere, not only at a folder boundary: `C:\Daten` is found at offset 7
// of `X:\alt\C:\Daten\Y`, and in `C:\Daten2` it leaves the 2 behind, giving `D:\Ablage2`. Only the
// leftmost match is replaced, and letter case and slash direction must agree. An empty old text
// matches nothing rather than the start of the path.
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
    {"OldLongerThanThePath", R"(C:\A)", R"(C:\A\B)", R"(D:)", R"(C:\A)"},
    {"EmptyPath", "", R"(C:\Daten)", R"(D:)", ""},
    {"WholeText", R"(C:\Daten)", R"(C:\Daten)", R"(D:\)", R"(D:\)"},
    {"NothingNormalised", R"(C:/Daten/A.PDF)", R"(C:\Daten)", R"(D:)", R"(C:/Daten/A.PDF)"},
    {"BlanksAreCharacters", R"(C:\Alte Daten\A)", R"(Alte )", "", R"(C:\Daten\A)"},
    {"UmlautIsOneUnit", "C:\\Bücher\\Ä.PDF", "ü", "ue", "C:\\Buecher\\Ä.PDF"},
    // Code units, not characters: a composed letter does not match its decomposed form.
    {"NoNormalisation", "C:\\B\u00fccher", "u\u0308", "ue", "C:\\B\u00fccher"},
};

// The generator replaces the numeric suffix of the test names with the row's own name, so a
// failure names its case. Moving or inserting rows then leaves the other tests' names as they are.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFirstOccurrenceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether a record's path changes: as the field reads it back, trailing blanks being padding.
struct ChangeCase {
  const char* name;
  std::string path, oldText, newText;
  // `nullopt` means the record stays as it is; an empty string is a real change, to an empty path.
  std::optional<std::string> expected;
};

class ChangedPathTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedPathTest, GivesThePathAsReadBackOrNothing) {
  const ChangeCase& c = GetParam();
  // Compares the optionals themselves, so "no change" and "changed to an empty path" cannot pass
  // for each other.
  EXPECT_EQ(ChangedPath(c.path, RunTexts{c.oldText, c.newText}), c.expected);
}

// Trailing blanks are dropped before old and new are compared: replacing `A` by `A` and two blanks
// in `C:\A` reads back as `C:\A` and so is no change, while `D:\B` and two blanks is a change to
// `D:\B`. Replacing a text by itself is no change either, though it occurs in the path.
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

// The rule on the field's ANSI bytes gives what the rule on its UTF-8 text and the field's own
// check give, in both code pages: the same change or none, the same bytes, the same refusal.
struct AnsiRuleCase {
  // Rows hold no expected result: the test computes it from the rule on the text, so a new row
  // needs only its input.
  const char* name;
  std::string path;  // as the field reads it (UTF-8)
  std::string oldText, newText;
  std::string behindNul;  // bytes a C program left behind a NUL ending the path
};

// The parameter pairs a row with a code page, so a row has to make sense in both.
class PathRuleTest : public testing::TestWithParam<std::tuple<AnsiRuleCase, TAdsCharType>> {};

// Stores the path in a record, then takes two ways from it: `ChangedPath` on the decoded text
// followed by the field's own encoding, and `PathRule` directly on the stored bytes. The first way
// serves as the expectation for the second.
TEST_P(PathRuleTest, AgreesWithTheRuleOnTheText) {
  const auto& [c, charType] = GetParam();
  TAdsTable table("vellamor");
  // Set before the field is made and encodes the path, so that the stored bytes and both ways of
  // applying the rule use the code page under test.
  table.AdsTableOptions.AdsCharType = charType;
  const TField field(table, TFieldDef{"DATEI", 'C', 1, 24, 0, 1});
  // The blank in front is the deletion mark of a DBF record, which puts the field at offset 1.
  // `value()` needs a path that can be encoded in both code pages; characters such as € therefore
  // belong in the old or new text of a row, not in its path.
  std::string record = " " + field.EncodeText(c.path).value();
  // A `char` plus a `std::string` puts a real NUL byte in front of the leftovers; a string literal
  // holding only a NUL would add nothing, because it ends there.
  if (!c.behindNul.empty()) record += '\0' + c.behindNul;
  // Fills the field to its full width with blanks, as a stored record has it; the padding comes
  // after any leftovers behind the NUL.
  record.resize(1 + field.Size(), ' ');

  const RunTexts texts{c.oldText, c.newText};
  // Starts from the text read back out of the record, not from `c.path`, so the padding and the
  // NUL are treated as the field itself treats them.
  const std::optional<std::string> changed = ChangedPath(field.TextOf(record), texts);
  const PathRule rule(field, texts);
  PathRule::Result result;
  // An `ASSERT`, because the lines below dereference `changed` and read `result`, which have a
  // meaning only if both ways report a change. A new text the field refuses still counts as a
  // change here: `Apply` returns true and the refusal stands in the result.
  ASSERT_EQ(rule.Apply(field.AnsiTextOf(record), result), changed.has_value());
  if (!changed) return;
  const field_values::AnsiValue value = field.AnsiValueOf(*changed);
  EXPECT_EQ(result.refusal, value.refusal);
  // With a refusal there are no bytes to store, so only the refusals are compared.
  if (!value.refusal) {
    EXPECT_EQ(result.bytes, value.bytes);
  }
}

// In `TooLongForTheField` the path grows from 20 to 27 bytes: 8 go out, 15 come in. The new text
// of `ControlCharacterInTheNewText` is an ordinary literal, not a raw one, so its `\t` is a tab
// between `Ak` and `en`. The rows with leftovers check both that bytes behind the NUL do not
// disturb a match in front of it and how an old text that stands only behind it is treated.
const AnsiRuleCase kAnsiRuleCases[] = {
    {"Replaced", R"(C:\Daten\a.pdf)", R"(C:\Daten)", R"(D:\Akten)", ""},
    {"NoOccurrence", R"(E:\Daten\a.pdf)", R"(C:\Daten)", R"(D:)", ""},
    {"EmptyOldText", R"(C:\Daten)", "", R"(D:)", ""},
    {"SameText", R"(C:\Daten\a)", "Daten", "Daten", ""},
    {"Umlauts", "C:\\Büro\\März.pdf", "Büro", "Ablage Öl", ""},
    {"OldTextOutsideTheCodePage", R"(C:\Daten\E)", "€", "E", ""},
    {"NewTextOutsideTheCodePage", R"(C:\Daten\a)", "Daten", "Dat€n", ""},
    {"NewTextOutsideBothCodePages", R"(C:\Daten\a)", "Daten", "Dat\u4e00n", ""},
    {"ControlCharacterInTheNewText", R"(C:\Daten\a)", R"(C:\Daten)", "D:\\Ak\ten", ""},
    {"LineBreakInTheNewText", R"(C:\Daten\a)", R"(C:\Daten)", "D:\n", ""},
    {"DeleteCharacterKeptFromTheField", "C:\\Da\x7Ften\\a", "a", "b", ""},
    {"TooLongForTheField", R"(C:\Daten\abcdefghijk)", R"(C:\Daten)", R"(D:\Akten\Archiv)", ""},
    {"ExactlyTheWidth", R"(C:\Daten\abcdefghijk)", R"(C:\Daten)", R"(D:\Akten\1)", ""},
    {"TrailingBlanksOfTheNewText", R"(C:\Daten)", R"(C:\Daten)", "D:  ", ""},
    {"OnlyTrailingBlanksAdded", R"(C:\A)", "A", "A  ", ""},
    {"LeftoversBehindANul", R"(C:\Daten\a)", R"(C:\Daten)", R"(D:)", "alt"},
    {"OldTextOnlyBehindTheNul", R"(C:\X)", "alt", "neu", "alt"},
    {"EmptiedPath", R"(C:\Alt)", R"(C:\Alt)", "", ""},
    {"LeadingBlanksKept", R"(  C:\Daten)", R"(C:\Daten)", R"(D:)", ""},
};

// `Combine` runs the 19 rows under both code pages, 38 tests in all.
INSTANTIATE_TEST_SUITE_P(Cases, PathRuleTest,
                         testing::Combine(testing::ValuesIn(kAnsiRuleCases),
                                          testing::Values(TAdsCharType::OEM, TAdsCharType::ANSI)),
                         [](const auto& info) {
                           // Each row occurs twice, so its name alone would be a duplicate, which
                           // GoogleTest rejects; the suffix gives `ReplacedOem` and
                           // `ReplacedAnsi`.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == TAdsCharType::OEM ? "Oem" : "Ansi");
                         });

// An index key names a field (here the path field) as a whole word, in any letter case.
struct KeyCase {
  const char* name;
  std::string key;
  bool namesPathField;
};

class IndexKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(IndexKeyTest, NamesThePathFieldOrNot) {
  // The field name is given in lower case while most keys spell it in capitals, so a comparison
  // that minds letter case fails at the first row.
  EXPECT_EQ(KeyNamesField(GetParam().key, "datei"), GetParam().namesPathField);
}

// Digits, letters and the underscore continue a word; brackets, `+` and the `>` of an alias end
// it. One failed match must not end the search: in `DATEIEN+DATEI` the match at offset 0 runs on
// into `EN`, and the one at offset 8 is the whole word.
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

// The table's directory as the system spells it.
#ifdef _WIN32
const std::string kDataDirectory = R"(C:\daten)";
const std::string kSeparator = "\\";
#else
// This and the separator must stay defined above the case tables: `Indexes` reads them while those
// tables are initialised, and objects at namespace scope in one file are initialised in the order
// of their definitions.
const std::string kDataDirectory = "/daten";
const std::string kSeparator = "/";
#endif

// The report carries the path of the table file, while the repair command in the expected lines
// names its directory. The path is therefore joined with the system's own separator, where it can
// be split again.
IndexReport Indexes(std::vector<TIndexInfo> indexes) {
  return IndexReport{kDataDirectory + kSeparator + "vellamor.dbf", "DATEI", std::move(indexes)};
}

// Without indexes the summary ends at the line about the log; an empty `logFile` goes with a run
// that changed nothing.
RunSummary Summary(std::uint32_t visited, std::uint32_t changed, std::string logFile,
                   std::vector<TIndexInfo> indexes = {}) {
  RunSummary summary;
  summary.pathField = "DATEI";
  summary.visited = visited;
  summary.changed = changed;
  summary.logFile = std::move(logFile);
  summary.indexes = Indexes(std::move(indexes));
  return summary;
}

// The count and the list are separate because the list may hold only the first record numbers: 12
// with ten numbers listed ends in an ellipsis, 1 with `{7}` does not.
RunSummary LeftAlone(std::uint32_t count, std::vector<std::uint32_t> first) {
  RunSummary summary = Summary(20, 3, "/l.csv");
  summary.leftAlone = count;
  summary.firstLeftAlone = std::move(first);
  return summary;
}

// The counts are zero as for an empty table; only the flag tells the two apart, and each has its
// own explanation for the user.
RunSummary BehindLast() {
  RunSummary summary = Summary(0, 0, "");
  summary.behindLast = true;
  return summary;
}

// The rows fix the order of the lines: the count, the records left alone, the log, then the
// indexes. They also fix the grammar, "1 Datensatz" against "12 Datensätzen" and the verbs that go
// with them. An index's reason is given without a full stop, which the expected line has.
const SummaryCase kSummaryCases[] = {
    {"SomeChanged", Summary(12, 3, "/var/log/v.csv"),
     "3 von 12 Datensätzen geändert.\nProtokoll: /var/log/v.csv"},
    {"NoneChanged", Summary(12, 0, ""),
     "0 von 12 Datensätzen geändert.\nKeine Änderung, kein Protokoll."},
    {"EmptyTable", Summary(0, 0, ""),
     "Kein Datensatz geändert: die Tabelle hat keinen Datensatz.\nKeine Änderung, kein "
     "Protokoll."},
    {"BehindTheLast", BehindLast(),
     "Kein Datensatz geändert: der aktuelle Datensatz steht schon hinter dem letzten. Ein Lauf "
     "beginnt beim aktuellen Datensatz; wählen Sie im Raster den, bei dem er beginnen soll.\n"
     "Keine Änderung, kein Protokoll."},
    {"OneRecord", Summary(1, 1, "/l.csv"), "1 von 1 Datensatz geändert.\nProtokoll: /l.csv"},
    {"OneLeftAlone", LeftAlone(1, {7}),
     "3 von 20 Datensätzen geändert.\n1 Datensatz enthielt den alten Pfad nicht mehr, als der "
     "Lauf ihn sperrte, und blieb unverändert: Satz 7.\nProtokoll: /l.csv"},
    {"ManyLeftAlone", LeftAlone(12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
     "3 von 20 Datensätzen geändert.\n12 Datensätze enthielten den alten Pfad nicht mehr, als der "
     "Lauf sie sperrte, und blieben unverändert: Satz 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 …."
     "\nProtokoll: /l.csv"},
    {"Indexes",
     Summary(2, 2, "/l.csv",
             {{"DATEI.NTX", "UPPER(DATEI)", TIndexState::Kept, TIndexOrder::German, "",
               TIndexOwner::Table, false, ""},
              {"NAME.NTX", "NAME", TIndexState::NotKept, TIndexOrder::Unknown,
               "Der Index NAME.NTX wird nicht gepflegt: er ist eindeutig (UNIQUE)",
               TIndexOwner::Unknown, false, ""}}),
     "2 von 2 Datensätzen geändert.\nProtokoll: /l.csv\n"
     "Der Index DATEI.NTX ist gepflegt (deutsche Sortierfolge).\n"
     "Der Index NAME.NTX wird nicht gepflegt: er ist eindeutig (UNIQUE)."},
};

INSTANTIATE_TEST_SUITE_P(Cases, DescribeSummaryTest, testing::ValuesIn(kSummaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One line per index: kept, or why not, with what the user can do about it.
struct IndexLineCase {
  const char* name;
  TIndexInfo index;
  // Whether the run changes records, or would in a forecast; without changes an index that is not
  // kept needs no advice to rebuild it.
  bool changes;
  IndexTense tense;
  std::string line;
};

class DescribeIndexesTest : public testing::TestWithParam<IndexLineCase> {};

TEST_P(DescribeIndexesTest, SaysWhetherItIsKeptAndWhatToDo) {
  const IndexLineCase& c = GetParam();
  // The line break comes in front of the line, not after it, so the result can be appended
  // directly to a text that has no line break at its end.
  EXPECT_EQ(DescribeIndexes(Indexes({c.index}), c.changes, c.tense), "\n" + c.line);
}

// No index must give an empty text, without even a line break, or a summary would end in a blank
// line. This plain test does not use the fixture of the same name; the parameterised cases run as
// `Cases/DescribeIndexesTest`, so the two do not clash.
TEST(DescribeIndexesTest, NoIndexNoLine) {
  EXPECT_EQ(DescribeIndexes(Indexes({}), true, IndexTense::kDone), "");
}

TIndexInfo Info(const char* file, const char* key, TIndexState state, const char* reason,
                TIndexOwner owner = TIndexOwner::Table, TIndexOrder order = TIndexOrder::Unknown) {
  // The struct is filled by position and takes the order before the reason and the owner, unlike
  // the parameters above; a change to the members of `TIndexInfo` must be followed here.
  return {file, key, state, order, reason, owner, false, ""};
}

// These constants are copied into `kIndexLineCases` and must stay defined above it.
const TIndexInfo kKept =
    Info("p.ntx", "UPPER(DATEI)", TIndexState::Kept, "", TIndexOwner::Table, TIndexOrder::Bytes);
// With an unknown sort order the line leaves out the brackets instead of naming one.
const TIndexInfo kKeptOrderUnknown = Info("p.ntx", "DATEI", TIndexState::Kept, "");
// The key names the path field inside a function call, so changed paths make the index stale and
// the line has to say who must rebuild it.
const TIndexInfo kUniqueOnPath =
    Info("u.ntx", "LEFT(DATEI,10)", TIndexState::NotKept, "Der Index u.ntx wird nicht gepflegt: x",
         TIndexOwner::Unknown);
// `DATEINAME` only begins with the field's name; changed paths do not touch this index, and no
// rebuild is asked for.
const TIndexInfo kUniqueElsewhere =
    Info("n.ntx", "DATEINAME", TIndexState::NotKept, "Der Index n.ntx wird nicht gepflegt: x",
         TIndexOwner::Unknown);
// The key names a field `DATEI`, but the index belongs to another table, so this run cannot have
// made it stale and the advice must be missing.
const TIndexInfo kOtherTables =
    Info("a.ntx", "UPPER(DATEI)", TIndexState::NotKept,
         "Der Index a.ntx wird nicht gepflegt: er gehört zu a.dbf", TIndexOwner::OtherTable);
const TIndexInfo kBehind = Info("b.ntx", "UPPER(DATEI)", TIndexState::Behind,
                                "Der Index b.ntx passt nicht zur Tabelle: y; das Programm, dem er "
                                "gehört, muss ihn neu aufbauen");
// Differs from `kBehind` in its owner: since the index may not be this table's, the repair command
// has to name it with `--index b.ntx`.
const TIndexInfo kBehindOwnerUnknown =
    Info("b.ntx", "UPPER(DATEI)", TIndexState::Behind, "Der Index b.ntx passt nicht zur Tabelle: y",
         TIndexOwner::Unknown);
// The reason already ends with a full stop, and the line must not gain a second one. The key is
// empty, so it names no field.
const TIndexInfo kBroken =
    Info("k.ntx", "", TIndexState::NotKept,
         "Die Datei /daten/k.ntx ist kein gültiger Clipper-Index: z.", TIndexOwner::Unknown);

// For an index that is not kept, the advice depends on the key, the owner, `changes` and the
// tense: `kUniqueOnPath` gives "muss" after a run with changes, "müsste" in a forecast, and the
// bare reason if nothing changed.
const IndexLineCase kIndexLineCases[] = {
    {"KeptAfterTheRun", kKept, true, IndexTense::kDone,
     "Der Index p.ntx ist gepflegt (Bytefolge)."},
    {"KeptInTheForecast", kKept, true, IndexTense::kForecast,
     "Der Index p.ntx würde gepflegt (Bytefolge)."},
    {"KeptOrderUnknown", kKeptOrderUnknown, false, IndexTense::kDone,
     "Der Index p.ntx ist gepflegt."},
    {"NotKeptOnThePathAfterChanges", kUniqueOnPath, true, IndexTense::kDone,
     "Der Index u.ntx wird nicht gepflegt: x; da sein Schlüssel das Feld 'DATEI' nennt, muss ihn "
     "das Programm, dem er gehört, neu aufbauen."},
    {"NotKeptOnThePathInTheForecast", kUniqueOnPath, true, IndexTense::kForecast,
     "Der Index u.ntx wird nicht gepflegt: x; da sein Schlüssel das Feld 'DATEI' nennt, müsste "
     "ihn das Programm, dem er gehört, nach einem Lauf neu aufbauen."},
    {"NotKeptOnThePathNothingChanged", kUniqueOnPath, false, IndexTense::kDone,
     "Der Index u.ntx wird nicht gepflegt: x."},
    {"NotKeptElsewhere", kUniqueElsewhere, true, IndexTense::kDone,
     "Der Index n.ntx wird nicht gepflegt: x."},
    {"AnotherTablesIsNotToBeRebuiltHere", kOtherTables, true, IndexTense::kDone,
     "Der Index a.ntx wird nicht gepflegt: er gehört zu a.dbf."},
    {"BehindWithTheRepair", kBehind, true, IndexTense::kDone,
     "Der Index b.ntx passt nicht zur Tabelle: y; das Programm, dem er gehört, muss ihn neu "
     "aufbauen; neu aufbauen lässt er sich auch mit vellamor --index-neu \"" +
         kDataDirectory + "\"."},
    {"BehindPerhapsAnotherTablesTheRepairNamesIt", kBehindOwnerUnknown, true, IndexTense::kDone,
     "Der Index b.ntx passt nicht zur Tabelle: y; neu aufbauen lässt er sich auch mit vellamor "
     "--index-neu \"" +
         kDataDirectory + "\" --index b.ntx."},
    {"BrokenEndsOnce", kBroken, true, IndexTense::kForecast,
     "Die Datei /daten/k.ntx ist kein gültiger Clipper-Index: z."},
};

INSTANTIATE_TEST_SUITE_P(Cases, DescribeIndexesTest, testing::ValuesIn(kIndexLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A field a spreadsheet would take for a formula is escaped, and reads back exactly.
struct FieldCase {
  const char* name;
  std::string text;
  std::string field;  // as the line holds it
};

class LogFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(LogFieldTest, IsWrittenSoThatNoSpreadsheetTakesItForAFormula) {
  // Starts empty, so after the call it holds just the one field, without any separator.
  std::string line;
  run_log_format::AppendField(line, GetParam().text);
  EXPECT_EQ(line, GetParam().field);
}

// Only the first character decides about the apostrophe, so `a=b` stays as it is. The apostrophe
// goes in before the quoting and ends up inside the quotes, as in `"'=a;b"`. A leading apostrophe
// gets another one, since otherwise `=1` and `'=1` would both be written as `'=1` and could not be
// told apart on reading.
const FieldCase kFieldCases[] = {
    {"Plain", R"(C:\Daten\a.pdf)", R"(C:\Daten\a.pdf)"},
    {"Equals", "=HYPERLINK(1)", "'=HYPERLINK(1)"},
    {"Plus", "+49", "'+49"},
    {"Minus", "-1", "'-1"},
    {"At", "@SUM", "'@SUM"},
    {"Tab", "\tx", "'\tx"},
    {"CarriageReturn", "\rx", "\"'\rx\""},
    {"Apostrophe", "'x", "''x"},
    {"EqualsWithSemicolon", "=a;b", "\"'=a;b\""},
    {"EqualsInside", "a=b", "a=b"},
    {"Quote", "a\"b", "\"a\"\"b\""},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, LogFieldTest, testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The scan takes sixteen bytes, then eight, then one at a time: a byte it looks for must be
// found at every place of every part, and the bytes just beside those it looks for (and those
// above ASCII, which a signed comparison would take for small ones) must not count.
struct ByteScanCase {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing; they wrap `Holds`,
  // whose wanted bytes are template arguments.
  bool (*holds)(std::string_view);
  std::string wanted;
  // Must share no byte with `wanted`, and the filler `a` must be in neither.
  std::string beside;
};

class ByteScanTest : public testing::TestWithParam<ByteScanCase> {};

TEST_P(ByteScanTest, FindsTheBytesItLooksForAnywhereAndNothingElse) {
  const ByteScanCase& scan = GetParam();
  // Up to 40 bytes, the lengths reach all three parts in their combinations: 31 is sixteen, eight
  // and seven single bytes, 40 is twice sixteen and eight.
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string plain(length, 'a');
    for (std::size_t at = 0; at < length; ++at) {
      for (const char other : scan.beside) {
        // A fresh copy for each byte, so the text has one byte that differs from the filler and a
        // wrong answer can be traced to it.
        std::string text = plain;
        text[at] = other;
        // The unary plus prints the byte as a number; many of these bytes have no visible
        // character.
        EXPECT_FALSE(scan.holds(text)) << "length " << length << " at " << at << ": " << +other;
      }
      for (const char wanted : scan.wanted) {
        std::string text = plain;
        text[at] = wanted;
        EXPECT_TRUE(scan.holds(text)) << "length " << length << " at " << at << ": " << +wanted;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ByteScanTest,
    testing::Values(ByteScanCase{"ControlBytes",
                                 [](std::string_view text) {
                                   // The second argument is a limit below which bytes count as
                                   // found: 0x1F is, 0x20 is not. 0x9F and 0xFF are 0x1F and 0x7F
                                   // with the top bit set. The length 4 is given for the wanted
                                   // bytes because the first one is a NUL, which would otherwise
                                   // end the string.
                                   return byte_scan::Holds<'\x7F'>(text, 0x20);
                                 },
                                 std::string("\x00\x01\x1F\x7F", 4), "\x20\x7E\x80\x9F\xFF"},
                    ByteScanCase{"LogQuotes",
                                 [](std::string_view text) {
                                   // With the limit 0 no byte lies below it, so only the four
                                   // listed ones count. The bytes beside them are their direct
                                   // neighbours, such as `:` and `<` around `;`, and 0xBB and
                                   // 0xA2, which are `;` and the quote with the top bit set.
                                   return byte_scan::Holds<';', '"', '\r', '\n'>(text, 0);
                                 },
                                 ";\"\r\n", ":<!#\x09\x0B\x0C\x0E\xBB\xA2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
