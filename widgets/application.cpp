#include "application.h"

#include <cxxabi.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "exceptions.h"
#include "message_box.h"
#include "qt_german.h"

TApplication* Application = nullptr;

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
  Application = this;
  setQuitOnLastWindowClosed(false);
  qt_german::Install(*this);
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
  mainForm_ = nullptr;
  Application = nullptr;
}

int TApplication::Main(int argc, char** argv, const std::function<void()>& startUp) {
  TApplication application(argc, argv);
  return application.StartUp(startUp);
}

int TApplication::StartUp(const std::function<void()>& startUp) {
  std::exception_ptr failure;
  try {
    startUp();
  } catch (...) {
    failure = std::current_exception();
  }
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

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (mainForm_ == nullptr) mainForm_ = form.get();
  forms_.push_back(std::move(form));
}

void TApplication::Run() {
  if (terminated_) return;
  if (mainForm_ != nullptr) mainForm_->show();
  exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  exit(0);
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

QString TApplication::Title() const { return TitleOf(applicationFilePath()); }

QString TApplication::TitleOf(const QString& programFile) {
  QString name = QFileInfo(programFile).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  return name.left(1) + name.mid(1).toLower();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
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
