// The system's reasons in German with their number; a number the table does not know reads
// "Systemfehler (errno N)", never the C library's English.
#include "system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// One row of the table: `name` becomes the end of the generated test's name, so it must be unique
// and hold only letters, digits and underscores; `text` is compared whole.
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
    {"ReadOnly", EROFS, "Dateisystem ist schreibgeschützt (errno 30)"},
    {"DiskFull", ENOSPC, "Kein Platz mehr auf dem Datenträger (errno 28)"},
    {"InputOutput", EIO, "Eingabe-/Ausgabefehler (errno 5)"},
    {"FileTooLarge", EFBIG, "Datei zu groß (errno 27)"},
    {"UnknownNumber", 4242, "Systemfehler (errno 4242)"},
#ifndef _WIN32  // the numbers are Linux's
    {"Quota", EDQUOT, "Speicherkontingent (Quota) überschritten (errno 122)"},
    {"NoReaderOnAFifo", ENXIO, "Gerät oder Adresse nicht vorhanden (errno 6)"},
    {"Link", ELOOP, "Zu viele Ebenen symbolischer Verknüpfungen (errno 40)"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Reasons, SystemReasonTest, testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every number that the engine's and the run's calls (open, read, write, sync, the locks,
// listing and creating folders, on a local disk or a file server) report has its German text.
TEST(SystemReasonTest, EveryReasonTheEngineAndTheRunMeetIsGerman) {
  const int reasons[] = {
      EPERM,   ENOENT,       EINTR,     EIO,       ENXIO,     EBADF,   EAGAIN,      ENOMEM,
      EACCES,  EBUSY,        EEXIST,    EXDEV,     ENODEV,    ENOTDIR, EISDIR,      EINVAL,
      ENFILE,  EMFILE,       EFBIG,     ENOSPC,    ESPIPE,    EROFS,   EMLINK,      EPIPE,
      EDEADLK, ENAMETOOLONG, ENOLCK,    ENOSYS,    ENOTEMPTY, EILSEQ,  EWOULDBLOCK, ETXTBSY,
      ELOOP,   EOVERFLOW,    ENOTSUP,   ETIMEDOUT,
#ifndef _WIN32
      EDQUOT,  ESTALE,       EHOSTDOWN, EREMOTEIO, ENOMEDIUM,
#endif
  };
  for (const int reason : reasons) {
    const std::string text = system_reason::Describe(reason);
    EXPECT_FALSE(text.starts_with("Systemfehler")) << "errno " << reason << ": " << text;
    EXPECT_TRUE(text.ends_with(" (errno " + std::to_string(reason) + ")")) << text;
  }
}

}  // namespace
