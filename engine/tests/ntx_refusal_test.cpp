// Indexes the engine does not keep: refused at the open (their kind, their key, a damaged
// header) or by the check (a damaged tree, keys in an unknown order, behind their table,
// another table's); each is named with its reason and stays byte for byte through a run, while
// a sound index beside it is kept. A stale one is kept again after the rebuild.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "ntx_test_util.h"

namespace {

using dbf_test::NtxOrder;

constexpr int kRecords = 400;

void Put16(std::string* bytes, std::size_t at, unsigned value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

void PutText(std::string* bytes, std::size_t at, const std::string& text) {
  std::memset(&(*bytes)[at], 0, 256);
  std::memcpy(&(*bytes)[at], text.data(), text.size());
}

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

unsigned Get16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The byte offset of item `slot` of the page at `page`.
std::size_t ItemAt(const std::string& bytes, std::size_t page, unsigned slot) {
  return page + Get16(bytes, page + 2 + std::size_t{2} * slot);
}

struct RefusalCase {
  const char* name;
  void (*damage)(std::string* ntx);  // applied to a sound index of UPPER(DATEI)
  const char* reasonHolds;           // a part of the reason
  bool refusedAtOpen;                // not kept already before the check
  // Else: a rebuild builds it (the order of its keys is to be seen in it, or its table's keys
  // stand alike in both orders; these hold umlauts), which its state promises.
  bool rebuilt = false;
};

const RefusalCase kRefusals[] = {
    {"Unique", [](std::string* b) { (*b)[278] = 1; }, "eindeutig", true},
    {"Descending", [](std::string* b) { (*b)[280] = 1; }, "absteigend", true},
    {"ForCondition",
     [](std::string* b) {
       Put16(b, 0, 7);
       PutText(b, 282, "NR > 5");
     },
     "FOR-Bedingung „NR > 5“", true},
    {"OtherFunction", [](std::string* b) { PutText(b, 22, "TRIM(DATEI)"); }, "TRIM()", true},
    {"Alias", [](std::string* b) { PutText(b, 22, "FIELD->DATEI"); }, "Alias", true},
    {"NumericKey", [](std::string* b) { PutText(b, 22, "NR"); }, "eine Zahl", true},
    {"UnknownField", [](std::string* b) { PutText(b, 22, "UPPER(PFAD)"); }, "kein Feld PFAD", true},
    {"KeySizeOtherThanTheExpression", [](std::string* b) { PutText(b, 22, "LEFT(DATEI,10)"); },
     "Schlüssellänge 40", true},
    {"KeySizeZero", [](std::string* b) { Put16(b, 14, 0); }, "Schlüssellänge 0", true},
    {"ItemSize", [](std::string* b) { Put16(b, 12, 47); }, "Eintragslänge 47", true},
    {"TooManyKeysAPage", [](std::string* b) { Put16(b, 18, 40); }, "passen nicht in eine Seite",
     true},
    {"HalfPage", [](std::string* b) { Put16(b, 20, 0); }, "halbe Seite", true},
    {"RootNotAPage", [](std::string* b) { Put32(b, 4, 1000); }, "Wurzelseite 1000", true},
    {"RootBeyondTheFile", [](std::string* b) { Put32(b, 4, 1u << 30); }, "Wurzelseite", true},
    {"FreePageBeyondTheFile", [](std::string* b) { Put32(b, 8, 1u << 30); }, "erste freie Seite",
     true},
    {"ExpressionWithoutEnd", [](std::string* b) { std::memset(&(*b)[22], 'A', 256); },
     "Schlüsselausdruck", true},
    {"FlagNeitherZeroNorOne", [](std::string* b) { (*b)[278] = 2; }, "eindeutig und absteigend",
     true},
    {"SizeNotWholePages", [](std::string* b) { b->push_back('\0'); }, "Vielfaches", true},
    // Clipper's other lock scheme marks its indexes so; they are locked elsewhere.
    {"OtherLockScheme", [](std::string* b) { (*b)[0] = 0x16; }, "die Kennung 0x0016", true},
    {"DamagedSignature", [](std::string* b) { (*b)[1] = 0x66; }, "die Kennung 0x6606", true},
    {"ShorterThanAKey", [](std::string* b) { b->resize(10); }, "sie ist 10 Bytes groß", true},
    {"TooManyKeysInAPage", [](std::string* b) { Put16(b, Get32(*b, 4), 300); }, "300 Schlüssel",
     false, false},
    {"ChildLoopsToTheRoot",
     [](std::string* b) {
       const std::uint32_t root = Get32(*b, 4);
       Put32(b, ItemAt(*b, root, 0), root);
     },
     "zweimal erreicht", false, false},
    {"ItemOffsetOutsideThePage", [](std::string* b) { Put16(b, 1024 + 2, 1020); }, "außerhalb",
     false, false},
    {"RecordNumberBeyondTheTable", [](std::string* b) { Put32(b, ItemAt(*b, 1024, 0) + 4, 99999); },
     "nennt Satz 99999", false, true},
    // Out of order in both the engine knows: another order, which no rebuild may guess.
    {"KeyOutOfOrder", [](std::string* b) { (*b)[ItemAt(*b, 1024, 0) + 8] = '\xFF'; },
     "unbekannten Sortierfolge: weder in Bytefolge", false, false},
    {"KeyOtherThanTheData", [](std::string* b) { (*b)[ItemAt(*b, 1024, 1) + 8 + 39] = '~'; },
     "ist nicht der, den seine Daten ergeben", false, true},
    {"FreePageLoop",
     [](std::string* b) {
       Put32(b, 8, Get32(*b, 4));  // the root page on the free chain
     },
     "zweimal erreicht", false, false},
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, NamedWithItsReasonAndLeftByteForByte) {
  const RefusalCase& c = GetParam();
  dbf_test::TempDir dir;
  const std::string table =
      dbf_test::WriteDbf(dir, "vellamor.dbf", IndexedPathTable(MixedPaths(kRecords)));
  const std::string refused = dir.File("a_pfad.ntx");
  const std::string sound = dir.File("b_pfad.ntx");
  dbf_test::WriteNtxIndependently(refused, table, "UPPER(DATEI)", NtxOrder::kBytes);
  dbf_test::WriteNtxIndependently(sound, table, "UPPER(DATEI)", NtxOrder::kBytes);
  std::string bytes = dbf_test::ReadFileBytes(refused);
  c.damage(&bytes);
  dbf_test::WriteFileBytes(refused, bytes);

  OpenIndexes open(table);
  ASSERT_ACE(open.code());
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetIndexCount(open.indexes(), &count));
  ASSERT_EQ(2u, count);
  EXPECT_EQ(c.refusedAtOpen ? ADS_INDEX_NOT_KEPT : ADS_INDEX_UNCHECKED, open.State(1).state);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  const IndexState state = open.State(1);
  // A header the engine refuses is no index it keeps; one that fails the check is behind its
  // table where a rebuild builds it.
  EXPECT_EQ(c.rebuilt ? ADS_INDEX_BEHIND : ADS_INDEX_NOT_KEPT, state.state);
  EXPECT_NE(std::string::npos, state.reason.find(c.reasonHolds)) << state.reason;
  EXPECT_NE(std::string::npos, state.reason.find("a_pfad.ntx")) << state.reason;
  if (c.rebuilt) {
    EXPECT_NE(std::string::npos, state.reason.find("neu aufbauen")) << state.reason;
  }
  EXPECT_EQ(ADS_INDEX_KEPT, open.State(2).state) << open.State(2).reason;
  UNSIGNED32 failed = 0;
  EXPECT_FALSE(open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage", &failed).empty());
  EXPECT_ACE(failed);
  EXPECT_EQ(bytes, dbf_test::ReadFileBytes(refused)) << "an index not kept was written";
  EXPECT_EQ(0u, dbf_test::CheckNtxIndependently(sound, table, NtxOrder::kBytes).rfind("ok ", 0));
  // The state promised what the rebuild does.
  OpenIndexes again(table);
  ASSERT_ACE(again.code());
  (void)AdsRebuildIndexes(again.indexes());
  EXPECT_EQ(c.rebuilt ? ADS_INDEX_KEPT : ADS_INDEX_NOT_KEPT, again.State(1).state)
      << again.State(1).reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

class StaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", IndexedPathTable(MixedPaths(kRecords)));
    index_ = dir_.File("pfad.ntx");
  }
  IndexState CheckedState() {
    OpenIndexes open(table_);
    EXPECT_ACE(open.code());
    EXPECT_ACE(AdsCheckIndexes(open.indexes()));
    return open.State(1);
  }

  dbf_test::TempDir dir_;
  std::string table_;
  std::string index_;
};

TEST_F(StaleTest, AnIndexBehindItsTableIsNamedAndKeptAgainAfterTheRebuild) {
  dbf_test::WriteNtxIndependently(index_, table_, "UPPER(DATEI)", NtxOrder::kGerman);
  WritePathBehindIndexes(table_, 5, "E:\\Neu\\Satz fünf.pdf");
  const IndexState stale = CheckedState();
  EXPECT_EQ(ADS_INDEX_BEHIND, stale.state);
  EXPECT_NE(std::string::npos, stale.reason.find("Satz 5")) << stale.reason;
  EXPECT_NE(std::string::npos, stale.reason.find("neu aufbauen")) << stale.reason;
  const std::string before = dbf_test::ReadFileBytes(index_);
  {
    OpenIndexes open(table_);
    ASSERT_ACE(AdsCheckIndexes(open.indexes()));
    ASSERT_ACE(AdsRebuildIndexes(open.indexes()));
    EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
    EXPECT_EQ(ADS_COLLATION_GERMAN, open.State(1).collation);
  }
  const std::string after = dbf_test::ReadFileBytes(index_);
  EXPECT_NE(before.substr(2, 2), after.substr(2, 2)) << "the update counter stayed";
  EXPECT_EQ(0u, dbf_test::CheckNtxIndependently(index_, table_, NtxOrder::kGerman).rfind("ok ", 0))
      << dbf_test::CheckNtxIndependently(index_, table_, NtxOrder::kGerman);
  EXPECT_EQ(ADS_INDEX_KEPT, CheckedState().state);
}

// Keys of plain letters show no order; once the table holds an umlaut, a rebuild cannot tell
// where it belongs: the index behind its table is not promised one.
TEST_F(StaleTest, AnIndexWhoseOrderCannotBeToldIsNotPromisedARebuild) {
  std::vector<std::string> paths;
  for (int n = 1; n <= kRecords; ++n) paths.push_back("C:\\Daten\\Akte " + std::to_string(n));
  table_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", IndexedPathTable(paths));
  dbf_test::WriteNtxIndependently(index_, table_, "UPPER(DATEI)", NtxOrder::kGerman);
  WritePathBehindIndexes(table_, 5, "E:\\Neu\\Satz fünf.pdf");
  const IndexState stale = CheckedState();
  EXPECT_EQ(ADS_INDEX_NOT_KEPT, stale.state);
  EXPECT_NE(std::string::npos, stale.reason.find("Satz 5")) << stale.reason;
  OpenIndexes open(table_);
  EXPECT_EQ(AE_INDEX_NOT_KEPT, AdsRebuildIndexes(open.indexes()));
}

// Another table of the folder whose index it is: named as that table's, and no rebuild of this
// table's touches it.
TEST_F(StaleTest, AnotherTablesIndexIsNamedAsItsAndNotRebuilt) {
  const std::string other =
      dbf_test::WriteDbf(dir_, "andere.dbf", IndexedPathTable(MixedPaths(10)));
  dbf_test::WriteNtxIndependently(index_, other, "UPPER(DATEI)", NtxOrder::kBytes);
  const std::string before = dbf_test::ReadFileBytes(index_);
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  const IndexState foreign = open.State(1);
  EXPECT_EQ(ADS_INDEX_NOT_KEPT, foreign.state);
  EXPECT_NE(std::string::npos, foreign.reason.find("er gehört zu andere.dbf")) << foreign.reason;
  EXPECT_NE(std::string::npos, foreign.reason.find("hält 10 Schlüssel, die Tabelle hat 400 Sätze"))
      << foreign.reason;
  UNSIGNED16 owner = 9;
  UNSIGNED32 sameAs = 9;
  ASSERT_ACE(AdsGetIndexOwner(open.indexes(), 1, &owner, &sameAs));
  EXPECT_EQ(ADS_INDEX_OF_OTHER_TABLE, owner);
  EXPECT_ACE(AdsRebuildIndexes(open.indexes()));
  EXPECT_EQ(before, dbf_test::ReadFileBytes(index_));
}

TEST_F(StaleTest, OrderUnknownFromPlainKeysRefusesOnlyKeysWithUmlauts) {
  std::vector<std::string> paths;
  for (int n = 1; n <= kRecords; ++n) paths.push_back("C:\\Daten\\Akte " + std::to_string(n));
  table_ = dbf_test::WriteDbf(dir_, "vellamor.dbf", IndexedPathTable(paths));
  dbf_test::WriteNtxIndependently(index_, table_, "UPPER(DATEI)", NtxOrder::kGerman);
  OpenIndexes open(table_);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  ASSERT_EQ(ADS_INDEX_KEPT, open.State(1).state);
  EXPECT_EQ(ADS_COLLATION_UNKNOWN, open.State(1).collation);
  UNSIGNED32 failed = 0;
  EXPECT_EQ(std::size_t{kRecords}, open.Rewrite("C:\\Daten", "D:\\Ablage", &failed).size());
  EXPECT_ACE(failed);
  EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  const std::string before = dbf_test::ReadFileBytes(index_);
  open.Rewrite("D:\\Ablage", "D:\\Büro", &failed);
  EXPECT_ACE(failed);
  const IndexState state = open.State(1);
  EXPECT_EQ(ADS_INDEX_ORDER_WANTED, state.state);
  EXPECT_NE(std::string::npos, state.reason.find("Umlaut")) << state.reason;
  EXPECT_EQ(before, dbf_test::ReadFileBytes(index_));
  // Nor can the rebuild tell in which order keys with umlauts belong, unless it is told.
  EXPECT_EQ(AE_INDEX_NOT_KEPT, AdsRebuildIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_NOT_KEPT, open.State(1).state);
  EXPECT_EQ(before, dbf_test::ReadFileBytes(index_));
  ASSERT_ACE(AdsSetIndexFallbackOrder(open.indexes(), ADS_COLLATION_GERMAN));
  ASSERT_ACE(AdsRebuildIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  EXPECT_EQ(0u, dbf_test::CheckNtxIndependently(index_, table_, NtxOrder::kGerman).rfind("ok ", 0));
}

// One file under two names is one index: kept under its first name, the other named as the
// same file; a run opens it once (a second descriptor would hold the lock against the first).
TEST(SameFileTest, OneFileUnderTwoNamesIsOneIndex) {
  dbf_test::TempDir dir;
  const std::string table =
      dbf_test::WriteDbf(dir, "vellamor.dbf", IndexedPathTable(MixedPaths(kRecords)));
  const std::string index = dir.File("pfad.ntx");
  dbf_test::WriteNtxIndependently(index, table, "UPPER(DATEI)", NtxOrder::kBytes);
  std::filesystem::create_hard_link(dbf_test::FsPath(index),
                                    dbf_test::FsPath(dir.File("hart.ntx")));
#ifndef _WIN32  // a symbolic link needs the right to make one on Windows
  std::filesystem::create_symlink(dbf_test::FsPath(index),
                                  dbf_test::FsPath(dir.File("zeiger.ntx")));
#endif
  OpenIndexes open(table);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  UNSIGNED32 count = 0;
  ASSERT_ACE(AdsGetIndexCount(open.indexes(), &count));
  ASSERT_GE(count, 2u);
  // In the order of the names: hart.ntx, pfad.ntx, zeiger.ntx.
  EXPECT_EQ(ADS_INDEX_KEPT, open.State(1).state) << open.State(1).reason;
  for (UNSIGNED32 i = 2; i <= count; ++i) {
    const IndexState same = open.State(i);
    EXPECT_EQ(ADS_INDEX_SAME_FILE, same.state);
    EXPECT_NE(std::string::npos, same.reason.find("dieselbe Datei wie hart.ntx")) << same.reason;
    UNSIGNED16 owner = 9;
    UNSIGNED32 sameAs = 0;
    ASSERT_ACE(AdsGetIndexOwner(open.indexes(), i, &owner, &sameAs));
    EXPECT_EQ(1u, sameAs);
  }
  UNSIGNED32 failed = 0;
  EXPECT_FALSE(open.Rewrite("C:\\Daten\\Büro", "D:\\Ablage", &failed).empty());
  EXPECT_ACE(failed);
  EXPECT_EQ(0u, dbf_test::CheckNtxIndependently(index, table, NtxOrder::kBytes).rfind("ok ", 0));
}

// An index in an order the engine does not know (here a French one): keys that contradict both
// orders it knows are named as of an unknown order; keys that fit both leave the order untold,
// and a new key whose place another order could put elsewhere (a byte from 0x80 up in it, or in
// the index's keys) makes the index not kept before anything is written. It stays byte for
// byte.
struct ThirdOrderCase {
  const char* name;
  std::vector<std::string> paths;
  std::string from;
  std::string to;
  UNSIGNED16 state;
  const char* reason;
};

class ThirdOrderTest : public ::testing::TestWithParam<ThirdOrderCase> {};

TEST_P(ThirdOrderTest, NoKeyIsPlacedInAGuessedOrder) {
  const ThirdOrderCase& c = GetParam();
  dbf_test::TempDir dir;
  std::vector<std::string> paths;
  for (int n = 0; n < 120; ++n) paths.push_back(c.paths[n % c.paths.size()] + std::to_string(n));
  const std::string table = dbf_test::WriteDbf(dir, "vellamor.dbf", IndexedPathTable(paths));
  const std::string index = dir.File("pfad.ntx");
  dbf_test::WriteNtxIndependently(index, table, "DATEI", NtxOrder::kFrench);
  const std::string before = dbf_test::ReadFileBytes(index);
  OpenIndexes open(table);
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  UNSIGNED32 failed = 0;
  open.Rewrite(c.from, c.to, &failed);
  EXPECT_EQ(c.state, open.State(1).state) << open.State(1).reason;
  EXPECT_NE(std::string::npos, open.State(1).reason.find(c.reason)) << open.State(1).reason;
  EXPECT_EQ(before, dbf_test::ReadFileBytes(index));
}

const ThirdOrderCase kThirdOrders[] = {
    {"KeysFitNeither",
     {"C:\\Cafe ", "C:\\Café ", "C:\\Caff "},
     "C:\\Caff",
     "C:\\Cafg",
     ADS_INDEX_NOT_KEPT,
     "unbekannten Sortierfolge"},
    {"KeysFitBothANewKeyWithAnAccent",
     {"C:\\Cafe ", "C:\\Cafz ", "C:\\Dodo "},
     "C:\\Dodo",
     "C:\\Café",
     ADS_INDEX_ORDER_WANTED,
     "nicht zu erkennen"},
    {"KeysWithAnAccentFitBothANewPlainKey",
     {"C:\\Bar ", "C:\\Café ", "C:\\Dodo "},
     "C:\\Bar",
     "C:\\Cafz",
     ADS_INDEX_ORDER_WANTED,
     "nicht zu erkennen"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ThirdOrderTest, ::testing::ValuesIn(kThirdOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// A real index of another program in its own order of the code page's bytes, every byte once
// (the German letters of two code pages after their letters): neither order the engine knows.
TEST(ThirdOrderTest, ARealIndexInAnOrderOfItsOwnIsNamedAsSuch) {
  dbf_test::TempDir dir;
  const std::string fixtures = std::string(ENGINE_FIXTURES_DIR) + "xsharp/German/";
  dbf_test::WriteFileBytes(dir.File("test1oem.dbf"),
                           dbf_test::ReadFileBytes(fixtures + "TEST1OEM.DBF"));
  const std::string index = dir.File("test1oem1.ntx");
  const std::string bytes = dbf_test::ReadFileBytes(fixtures + "test1Oem1.ntx");
  dbf_test::WriteFileBytes(index, bytes);
  OpenIndexes open(dir.File("test1oem.dbf"));
  ASSERT_ACE(open.code());
  ASSERT_ACE(AdsCheckIndexes(open.indexes()));
  EXPECT_EQ(ADS_INDEX_NOT_KEPT, open.State(1).state);
  EXPECT_NE(std::string::npos, open.State(1).reason.find("unbekannten Sortierfolge"))
      << open.State(1).reason;
  // The rebuild names it and guesses no order.
  EXPECT_EQ(AE_INDEX_NOT_KEPT, AdsRebuildIndexes(open.indexes()));
  EXPECT_EQ(bytes, dbf_test::ReadFileBytes(index)) << "rebuilt in a guessed order";
}

}  // namespace
