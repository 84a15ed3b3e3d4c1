/*
 * Turns the API's ANSI texts into UTF-8 for test messages and owns one connection with one table.
 * Opening stops at the first failure and keeps its code, which a test checks before it uses the
 * handle. Closing goes table first, then connection.
 */
#include "engine_test_util.h"

#include <vector>

#include "code_pages.h"

// Code points below 0x80 take one byte, those below 0x800 two, the rest three: 0xE4 (ä) gives C3
// A4, 0x80 (€) gives E2 82 AC.
std::string AnsiToUtf8(const std::string& ansi) {
  std::string utf8;
  for (unsigned char c : ansi) {
    const char16_t ch = code_pages::Cp1252ToUnicode(c);
    if (ch < 0x80) {
      utf8 += static_cast<char>(ch);
    } else if (ch < 0x800) {
      utf8 += static_cast<char>(0xC0 | (ch >> 6));
      utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (ch >> 12));
      utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return utf8;
}

std::string LastErrorText() {
  UNSIGNED32 code = 0;
  char text[600];
  // Goes in as the room in text and comes back as the message's length, which bounds the string
  // built below.
  UNSIGNED16 length = sizeof text;
  if (AdsGetLastError(&code, text, &length) != AE_SUCCESS) return "(no last error)";
  return std::to_string(code) + " " + AnsiToUtf8(std::string(text, length));
}

OpenTable::OpenTable(const std::string& path, UNSIGNED32 options, UNSIGNED16 charType) {
  code_ = AdsConnect60("/", ADS_LOCAL_SERVER, "", "", 0, &connection_);
  if (code_ != AE_SUCCESS) return;
  code_ = AdsOpenTable(connection_, path.c_str(), nullptr, ADS_NTX, charType,
                       ADS_COMPATIBLE_LOCKING, ADS_CHECKRIGHTS, options, &table_);
}

UNSIGNED32 OpenTable::Close() {
  if (table_ == 0) return AE_SUCCESS;
  const UNSIGNED32 rc = AdsCloseTable(table_);
  // Cleared even when closing failed, so a second Close(), such as the destructor's, does nothing
  // and returns AE_SUCCESS.
  table_ = 0;
  return rc;
}

OpenTable::~OpenTable() {
  Close();
  if (connection_ != 0) AdsDisconnect(connection_);
}

std::string OpenTable::Field(UNSIGNED16 field) const {
  std::vector<UNSIGNED8> buffer(70000);
  UNSIGNED32 length = static_cast<UNSIGNED32>(buffer.size());
  if (AdsGetField(table_, field, buffer.data(), &length) != AE_SUCCESS) return "<failed>";
  return std::string(buffer.begin(), buffer.begin() + length);
}

UNSIGNED32 OpenTable::SetField(UNSIGNED16 field, const std::string& ansi) const {
  return AdsSetField(table_, field, reinterpret_cast<const UNSIGNED8*>(ansi.data()),
                     static_cast<UNSIGNED32>(ansi.size()));
}
