// engine_test_util.h - what the engine's tests share: the last error as text, assertions on
// API codes, and an open table handle that closes itself.
#ifndef VELLAMOR_ENGINE_TESTS_ENGINE_TEST_UTIL_H
#define VELLAMOR_ENGINE_TESTS_ENGINE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>

#include "ace.h"

// ANSI 1252 text as UTF-8.
std::string AnsiToUtf8(const std::string& ansi);

// "<code> <text>" of the calling thread's last failure; the text as UTF-8.
std::string LastErrorText();

#define ASSERT_ACE(call) ASSERT_EQ(AE_SUCCESS, (call)) << LastErrorText()
#define EXPECT_ACE(call) EXPECT_EQ(AE_SUCCESS, (call)) << LastErrorText()

// A connection to "/" and one table opened through it; both closed on destruction.
class OpenTable {
 public:
  // Opens with the tool's settings (OEM, compatible locking, rights check); options as
  // AdsOpenTable's. code() tells whether it worked.
  explicit OpenTable(const std::string& path, UNSIGNED32 options = 0,
                     UNSIGNED16 charType = ADS_OEM);
  ~OpenTable();
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;

  UNSIGNED32 code() const { return code_; }
  ADSHANDLE handle() const { return table_; }
  // Closes now; the code of AdsCloseTable.
  UNSIGNED32 Close();
  // The current record's field as the API gives it (ANSI).
  std::string Field(UNSIGNED16 field) const;
  UNSIGNED32 SetField(UNSIGNED16 field, const std::string& ansi) const;

 private:
  ADSHANDLE connection_ = 0;
  ADSHANDLE table_ = 0;
  UNSIGNED32 code_ = AE_SUCCESS;
};

#endif
