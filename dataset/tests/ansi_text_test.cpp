// The OEM bytes the data set gives a program that writes a Clipper table's file itself: every
// character of code page 850 as its byte there, also the 31 that travel through the engine's ANSI
// pairing in other bytes; characters outside the page refused.
#include "ansi_text.h"

#include <gtest/gtest.h>

#include <string>

#include "code_pages.h"
#include "utf8.h"

namespace {

TEST(OemFileBytes, EveryCharacterOfCodePage850IsItsByte) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    std::string text;
    utf8::Append(text, code_pages::Cp850ToUnicode(static_cast<std::uint8_t>(byte)));
    const std::optional<std::string> oemBytes = ansi_text::ToOemFileBytes("a" + text + "b");
    ASSERT_TRUE(oemBytes) << "byte " << byte;
    EXPECT_EQ(*oemBytes, std::string("a") + static_cast<char>(byte) + "b") << "byte " << byte;
  }
}

TEST(OemFileBytes, APathKeepsItsAsciiAndItsUmlauts) {
  EXPECT_EQ(ansi_text::ToOemFileBytes(R"(C:\Daten\Büro\Straße ═.pdf)"),
            "C:\\Daten\\B\x81ro\\Stra\xE1"
            "e \xCD.pdf");
}

TEST(OemFileBytes, ACharacterOutsideCodePage850IsRefused) {
  for (const char* text : {"€", "Preis 5 €", "中文", "\xF0\x9F\x98\x80", "kaputt \xC3"}) {
    EXPECT_EQ(ansi_text::ToOemFileBytes(text), std::nullopt) << text;
  }
}

}  // namespace
