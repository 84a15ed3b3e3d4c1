#include "application.h"

#include <cxxabi.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "exceptions.h"
#include "message_box.h"
#include "qt_german.h"

namespace {

// Debian's metric-compatible Tahoma (fonts-wine): on Linux where that package puts it; on
// Windows in the folder "fonts" beside the program, which its zip brings along (and the build
// puts beside the built programs), so that neither the current drive nor the system's own
// fonts decide the window's face.
QStringList TahomaFiles() {
#ifdef _WIN32
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/");
#else
  const QString folder = QStringLiteral("/usr/share/wine/fonts/");
#endif
  return {folder + QStringLiteral("tahoma.ttf"), folder + QStringLiteral("tahomabd.ttf")};
}

QString ReadableTypeName(const std::type_info* type) {
  if (type == nullptr) return QStringLiteral("unbekannt");
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. When it fails, the
  // mangled name is shown instead.
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
  return QString::fromUtf8(status == 0 ? demangled.get() : type->name());
}

// The text of the generic box: the thrown object's type and, for a std::exception, what().
QString DescriptionOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (...) {
    QString text =
        QStringLiteral("Ausnahme vom Typ ") + ReadableTypeName(abi::__cxa_current_exception_type());
    try {
      throw;
    } catch (const std::exception& thrown) {
      if (*thrown.what() != '\0') text += QStringLiteral(": ") + QString::fromUtf8(thrown.what());
    } catch (...) {
    }
    return text;
  }
}

void ShowGenericError(const std::exception_ptr& error) {
  MessageDlg(nullptr, QStringLiteral("Anwendungsfehler"), DescriptionOf(error),
             TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setQuitOnLastWindowClosed(false);
  qt_german::Install(*this);
}

int TApplication::StartUp(const std::function<void()>& startUp) {
  std::exception_ptr failure;
  try {
    startUp();
  } catch (...) {
    failure = std::current_exception();
  }
  // An exception that reaches this point gets the generic box whatever its type, even an EAbort,
  // because HandleException is not involved. The box opens after the catch block has ended.
  if (failure == nullptr) return 0;
  ShowGenericError(failure);
  return 1;
}

void TApplication::Initialize() {
  if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return;
  for (const QString& file : TahomaFiles()) {
    if (QFontDatabase::addApplicationFont(file) < 0) {
      qWarning("Initialize: cannot load the font %s; the window falls back to another face",
               qUtf8Printable(file));
    }
  }
}

void TApplication::Run(TForm& mainForm) {
  // exit, not quit: quit would first try to close every other window.
  const QMetaObject::Connection ending =
      connect(&mainForm, &TForm::Closed, this, [] { QCoreApplication::exit(0); });
  mainForm.show();
  exec();
  disconnect(ending);
}

void TApplication::HandleException(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const Exception& failure) {
    ShowException(failure);
  } catch (...) {
    ShowGenericError(error);
  }
}

void TApplication::ShowException(const Exception& error) {
  MessageDlg(activeWindow(), Title(), QString::fromStdString(ErrorBoxText(error)),
             TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

QString TApplication::Title() { return TitleOf(applicationFilePath()); }

QString TApplication::TitleOf(const QString& programFile) {
  QString name = QFileInfo(programFile).fileName();
  // The first dot counts, not the last: "My.Tool.exe" gives "My", and a name that begins with a
  // dot gives an empty title.
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  return name.left(1) + name.mid(1).toLower();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Holds the exception alive beyond the catch block. The box shown for it runs its own event
  // loop, whose events pass through notify again.
  std::exception_ptr escaped;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    escaped = std::current_exception();
  }
  // Outside the catch block, so the box's own loop does not run inside exception handling.
  HandleException(escaped);
  return false;
}
