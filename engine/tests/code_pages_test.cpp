// Code pages: the tables agree with Python's codecs (an independent source), OEM <-> ANSI is a
// bijection that keeps every shared character, what an OEM table cannot store has no ANSI byte
// in OEM mode, and every CP850 byte survives a round trip through the API unchanged. UTF-8, in
// the same library: well-formed text decodes alike under both policies and encodes back to
// itself; each kind of malformed sequence decodes as its bytes (kKeepByte) or as U+FFFD (kReplace).
#include "code_pages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "engine_test_util.h"
#include "utf16.h"
#include "utf8.h"

namespace {

using namespace code_pages;

// Code points of bytes 0..255 in one of Python's codecs; undefined bytes as themselves.
std::vector<unsigned> PythonTable(const char* codec) {
  const std::string command =
      std::string("/usr/bin/python3 -c \"print(' '.join(str(ord(bytes([b]).decode('") + codec +
      "', errors='ignore') or chr(b))) for b in range(256)))\"";
  std::istringstream output(dbf_test::RunShellCommand(command));
  std::vector<unsigned> table;
  for (unsigned value = 0; output >> value;) table.push_back(value);
  return table;
}

TEST(CodePagesTest, TablesAgreeWithAnIndependentSource) {
  const auto cp850 = PythonTable("cp850");
  const auto cp1252 = PythonTable("cp1252");
  ASSERT_EQ(256u, cp850.size());
  ASSERT_EQ(256u, cp1252.size());
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(cp850[b], Cp850ToUnicode(byte)) << "850 byte " << b;
    EXPECT_EQ(cp1252[b], Cp1252ToUnicode(byte)) << "1252 byte " << b;
    EXPECT_EQ(byte, UnicodeToCp850(Cp850ToUnicode(byte))) << "850 byte " << b;
    EXPECT_EQ(byte, UnicodeToCp1252(Cp1252ToUnicode(byte))) << "1252 byte " << b;
  }
}

TEST(CodePagesTest, OemAnsiIsABijectionKeepingSharedCharacters) {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(byte, AnsiToOem(OemToAnsi(byte))) << b;
    EXPECT_EQ(byte, OemToAnsi(AnsiToOem(byte))) << b;
    const auto shared = UnicodeToCp1252(Cp850ToUnicode(byte));
    if (shared) {
      EXPECT_EQ(*shared, OemToAnsi(byte)) << "850 byte " << b << " moved";
    }
    // The text meaning of an OEM table's bytes is the 850 character, both ways.
    EXPECT_EQ(Cp850ToUnicode(byte), AnsiTextToUnicode(OemToAnsi(byte), true)) << b;
    EXPECT_EQ(OemToAnsi(byte), UnicodeToAnsiText(Cp850ToUnicode(byte), true)) << b;
  }
}

TEST(CodePagesTest, CharactersATableCannotStoreHaveNoByte) {
  const struct {
    char16_t ch;
    bool oemTable;
    std::optional<std::uint8_t> expected;
  } cases[] = {
      {u'€', true, std::nullopt},  {u'ł', true, std::nullopt},  {u'„', true, std::nullopt},
      {u'€', false, 0x80},         {u'ł', false, std::nullopt}, {u'Ä', true, 0xC4},
      {u'ß', true, 0xDF},          {u'\\', true, '\\'},         {u'░', true, 0x80},
      {u'░', false, std::nullopt}, {u'ƒ', true, 0x83},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, UnicodeToAnsiText(c.ch, c.oemTable))
        << "U+" << std::hex << static_cast<unsigned>(c.ch) << (c.oemTable ? " OEM" : " ANSI");
  }
}

TEST(CodePagesTest, EveryCp850ByteSurvivesARoundTripThroughTheApi) {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.encoding = dbf_test::TextEncoding::kRaw;
  def.fields = {{"DATEI", 'C', 128}};
  std::string low;
  std::string high;
  for (int b = 0; b < 128; ++b) {
    low += static_cast<char>(b);
    high += static_cast<char>(b + 128);
  }
  def.records = {{{low}}, {{high}}};
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  const std::string before = dbf_test::ReadFileBytes(path);
  {
    OpenTable table(path);
    ASSERT_ACE(table.code());
    for (UNSIGNED32 recno = 1; recno <= 2; ++recno) {
      ASSERT_ACE(AdsGotoRecord(table.handle(), recno));
      ASSERT_ACE(AdsLockRecord(table.handle(), recno));
      const std::string ansi = table.Field(1);
      const std::string& stored = recno == 1 ? low : high;
      for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(OemToAnsi(static_cast<std::uint8_t>(stored[i])),
                  static_cast<std::uint8_t>(ansi[i]));
      }
      ASSERT_ACE(table.SetField(1, ansi));
      ASSERT_ACE(AdsWriteRecord(table.handle()));
    }
  }
  const std::string after = dbf_test::ReadFileBytes(path);
  // Everything but the last-update date (bytes 1-3), which the writing handle set.
  EXPECT_EQ(before.substr(4), after.substr(4));
  EXPECT_EQ(before[0], after[0]);
}

// The converters skip ASCII runs sixteen or eight bytes at a time; the first byte above ASCII
// must be found wherever it stands in a block, a word or the tail, and a second one behind it
// must not count.
TEST(CodePagesTest, AsciiPrefixEndsAtTheFirstByteAboveAscii) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string ascii(length, 'a');
    EXPECT_EQ(AsciiPrefixLength(ascii.data(), length), length);
    for (std::size_t at = 0; at < length; ++at) {
      std::string text = ascii;
      text[at] = '\x81';
      if (at + 1 < length) text[length - 1] = '\xFF';
      EXPECT_EQ(AsciiPrefixLength(text.data(), length), at) << "length " << length;
    }
  }
}

// Every byte above ASCII is mapped and no other, wherever two of them stand in a block, a word
// or the tail.
TEST(CodePagesTest, MapAboveAsciiTouchesOnlyTheBytesAboveAscii) {
  std::uint8_t map[256];
  for (int b = 0; b < 256; ++b) map[b] = static_cast<std::uint8_t>(b < 0x80 ? '?' : b ^ 0x7F);
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t first = 0; first <= length; ++first) {
      for (std::size_t second = first; second <= length; ++second) {
        std::vector<std::uint8_t> text(length, 'a');
        std::vector<std::uint8_t> expected(length, 'a');
        for (const std::size_t at : {first, second}) {
          if (at == length) continue;
          text[at] = static_cast<std::uint8_t>(0x80 + at);
          expected[at] = static_cast<std::uint8_t>((0x80 + at) ^ 0x7F);
        }
        MapAboveAscii(text.data(), length, map);
        ASSERT_EQ(text, expected) << "length " << length << ", above ASCII at " << first << " and "
                                  << second;
      }
    }
  }
}

TEST(CodePagesTest, AnsiTablesAreNotConverted) {
  dbf_test::TempDir dir;
  dbf_test::TableDef def;
  def.encoding = dbf_test::TextEncoding::kAnsi1252;
  def.fields = {{"DATEI", 'C', 8}};
  def.records = {{{"Grüße€"}}};
  const std::string path = dbf_test::WriteDbf(dir, "vellamor.dbf", def);
  OpenTable table(path, 0, ADS_ANSI);
  ASSERT_ACE(table.code());
  EXPECT_EQ(dbf_test::EncodeAnsi1252("Grüße€  "), table.Field(1));
}

using utf8::Malformed;

struct DecodeCase {
  const char* name;
  std::string text;
  std::u32string keepByte;
  std::u32string replace;
};

const DecodeCase kDecodeCases[] = {
    {"ascii", "C:\\a", U"C:\\a", U"C:\\a"},
    {"two bytes", "M\xC3\xBCller", U"Müller", U"Müller"},
    {"three bytes", "\xE2\x82\xAC", U"€", U"€"},
    {"four bytes", "\xF0\x9F\x98\x80", U"😀", U"😀"},
    {"lone continuation", "a\x80z", U"a\x80z", U"a\xFFFDz"},
    {"Latin-1 byte", "M\xFCller", U"M\xFCller", U"M\xFFFDller"},
    {"missing continuation", "\xC3(", U"\xC3(", U"\xFFFD("},
    {"truncated at the end", "a\xE2\x82", U"a\xE2\x82", U"a\xFFFD"},
    // Overlong 'A' must not fold like 'A' itself.
    {"overlong", "\xE0\x81\x81", U"\xE0\x81\x81", U"\xFFFD"},
    {"surrogate", "\xED\xA0\x80", U"\xED\xA0\x80", U"\xFFFD"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", U"\xF4\x90\x80\x80", U"\xFFFD"},
    {"no lead byte", "\xF8\x88", U"\xF8\x88", U"\xFFFD\xFFFD"},
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, FollowsThePolicyForMalformedSequences) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(c.keepByte, utf8::Decode(c.text, Malformed::kKeepByte));
  EXPECT_EQ(c.replace, utf8::Decode(c.text, Malformed::kReplace));
}

// A case's name as GoogleTest accepts it.
std::string CaseName(const char* name) {
  std::string text = name;
  for (char& ch : text) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decode, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST(Utf8Test, EveryCharacterEncodesAndDecodesBack) {
  for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    std::string text;
    utf8::Append(text, ch);
    std::size_t pos = 0;
    ASSERT_EQ(ch, utf8::DecodeNext(text, pos, Malformed::kReplace))
        << std::hex << static_cast<unsigned>(ch);
    ASSERT_EQ(text.size(), pos) << std::hex << static_cast<unsigned>(ch);
  }
}

struct Utf16Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Windows names and arguments pass through these: umlauts, the euro, a character beyond U+FFFF
// as a surrogate pair.
const Utf16Case kUtf16Cases[] = {
    {"ascii", "C:\\Daten", u"C:\\Daten"},
    {"umlauts", "B\xC3\xBCro M\xC3\xA4rz", u"Büro März"},
    {"euro", "\xE2\x82\xAC", u"€"},
    {"beyond U+FFFF", "a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z"},
    {"empty", "", u""},
};

class Utf16Conversion : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Conversion, GoesBothWays) {
  const Utf16Case& c = GetParam();
  EXPECT_EQ(c.utf16, utf16::FromUtf8(c.utf8, Malformed::kReplace));
  EXPECT_EQ(c.utf8, utf16::ToUtf8(c.utf16));
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16Conversion, testing::ValuesIn(kUtf16Cases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST(Utf16Test, MalformedInputFollowsThePolicy) {
  EXPECT_EQ(u"M\xFCller", utf16::FromUtf8("M\xFCller", Malformed::kKeepByte));
  EXPECT_EQ(u"M\xFFFDller", utf16::FromUtf8("M\xFCller", Malformed::kReplace));
  // Lone surrogates, high and low, and a high one at the end.
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ("a" + replacement + "b" + replacement + "c" + replacement,
            utf16::ToUtf8(std::u16string{u'a', 0xD800, u'b', 0xDC00, u'c', 0xD83D}));
}

}  // namespace
