// The system's reasons in German with their number, the C library's words for any other.
#include "system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

struct ReasonCase {
  const char* name;
  int sysErrno;
  const char* text;
};

class SystemReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(SystemReasonTest, IsGermanWithTheNumber) {
  EXPECT_EQ(system_reason::Describe(GetParam().sysErrno), GetParam().text);
}

const ReasonCase kReasonCases[] = {
    {"NoSuchFile", ENOENT, "Datei oder Verzeichnis nicht vorhanden (errno 2)"},
    {"NoRights", EACCES, "Keine Berechtigung (errno 13)"},
    {"NotPermitted", EPERM, "Vorgang nicht erlaubt (errno 1)"},
    {"ReadOnly", EROFS, "Dateisystem ist schreibgeschützt (errno 30)"},
    {"DiskFull", ENOSPC, "Kein Platz mehr auf dem Datenträger (errno 28)"},
    {"InputOutput", EIO, "Eingabe-/Ausgabefehler (errno 5)"},
    {"NotADirectory", ENOTDIR, "Kein Verzeichnis (errno 20)"},
    {"IsADirectory", EISDIR, "Ist ein Verzeichnis (errno 21)"},
    {"Exists", EEXIST, "Datei ist bereits vorhanden (errno 17)"},
#ifdef EDQUOT  // not on Windows
    {"Quota", EDQUOT, "Speicherkontingent (Quota) überschritten (errno 122)"},
#endif
    {"Busy", EBUSY, "Gerät oder Datei belegt (errno 16)"},
};

INSTANTIATE_TEST_SUITE_P(Reasons, SystemReasonTest, testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemReasonTest, AnyOtherReasonInTheCLibrarysWords) {
  EXPECT_EQ(system_reason::Describe(EXDEV), std::string(std::strerror(EXDEV)) + " (errno 18)");
}

}  // namespace
