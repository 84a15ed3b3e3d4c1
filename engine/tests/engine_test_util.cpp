#include "engine_test_util.h"

#include <cstdint>
#include <vector>

std::string LastErrorText() {
  UNSIGNED32 code = 0;
  std::vector<char> text(UINT16_MAX);
  auto length = static_cast<UNSIGNED16>(text.size());
  if (AdsGetLastError(&code, text.data(), &length) != AE_SUCCESS) return "(no last error)";
  return std::to_string(code) + " " + std::string(text.data(), length);
}

OpenTable::OpenTable(const std::string& path, UNSIGNED32 options, UNSIGNED16 charType) {
  code_ = AdsConnect("/", &connection_);
  if (code_ != AE_SUCCESS) return;
  code_ = AdsOpenTable(connection_, path.c_str(), charType, ADS_CHECKRIGHTS, options, &table_);
}

UNSIGNED32 OpenTable::Close() {
  if (table_ == 0) return AE_SUCCESS;
  const UNSIGNED32 rc = AdsCloseTable(table_);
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
