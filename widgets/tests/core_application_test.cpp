// The application object: title, start-up, main form and the default failure handling.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "adv_glow_button.h"
#include "application.h"
#include "core_qt_printers.h"
#include "edit.h"
#include "exceptions.h"
#include "modal_answerer.h"

namespace {

// The application object that application_test_main made.
TApplication& TestApplication() {
  // The cast gives null unless the running application object is a TApplication, so these tests
  // need a main that builds one, not a plain QApplication.
  return *qobject_cast<TApplication*>(QCoreApplication::instance());
}

// `programFile` and `title` are UTF-8 literals, decoded with fromUtf8 in the test so that the
// umlaut case compares as Unicode text. `name` becomes the test's suffix.
struct TitleCase {
  const char* name;
  const char* programFile;
  const char* title;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the program file for a
// failing case instead of the struct's raw bytes.
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.programFile; }

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

// The cases pin these steps: drop the directory, cut the name at its first dot, keep the first
// letter as it is and lower the rest. "/opt/Tools.d/VellaMor.Exe" becomes "VellaMor.Exe", then
// "VellaMor", then "Vellamor"; the dot in "Tools.d" must not cut. "vellamor" stays small, so the
// first letter is not capitalised either.
TEST_P(TitleRule, FollowsTheProgramFileName) {
  EXPECT_EQ(TApplication::TitleOf(QString::fromUtf8(GetParam().programFile)),
            QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(ProgramFiles, TitleRule,
                         ::testing::Values(TitleCase{"Capitals", "PATHTOOL.EXE", "Pathtool"},
                                           TitleCase{"TwoDots", "path.tool.exe", "path"},
                                           TitleCase{"NoExtension", "vellamor", "vellamor"},
                                           TitleCase{"DotInTheDirectory",
                                                     "/opt/Tools.d/VellaMor.Exe", "Vellamor"},
                                           TitleCase{"Umlaut", "/usr/bin/ÜBERSICHT", "Übersicht"},
                                           TitleCase{"OneLetter", "x", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Title, IsThatOfThisProgramFile) {
  // The expected title is the name of the test executable, so renaming that target means changing
  // this string too.
  EXPECT_EQ(TApplication::Title(), QStringLiteral("widgets_core_tests"));
}

// Shows `message` through the error box and returns what the box said.
SeenModal ErrorBoxFor(const std::function<void()>& raise) {
  // Has to exist before the box opens: HandleException shows a modal box, and the answerer is what
  // records and answers it.
  ModalAnswerer answerer;
  try {
    raise();
  } catch (...) {
    // std::current_exception() refers to the caught object only while this handler is active, so
    // the call has to stay inside the catch block.
    TApplication::HandleException(std::current_exception());
  }
  // EXPECT instead of ASSERT, because GoogleTest's ASSERT macros return without a value and this
  // function returns one.
  EXPECT_EQ(answerer.Seen().size(), 1u);
  // With no box recorded, front() would be undefined; an empty SeenModal lets the caller go on and
  // fail on its own comparisons.
  return answerer.Seen().empty() ? SeenModal{} : answerer.Seen().front();
}

struct DotCase {
  const char* name;
  const char* message;
  const char* shown;
};
void PrintTo(const DotCase& c, std::ostream* out) { *out << '"' << c.message << '"'; }

class ErrorBoxText : public ::testing::TestWithParam<DotCase> {};

// A dot is appended when the last character's code is greater than that of "." (46). So "7" (55),
// "/" (47) and "?" (63) get one, while "!" (33), a closing parenthesis (41), a comma (44), a quote
// (34) and a blank (32) do not. A final "." is not above itself and stays single, and an empty
// message stays empty.
TEST_P(ErrorBoxText, EndsInADotWhenTheMessageEndsAboveTheDot) {
  // The lambda needs no capture since GetParam() is a static member of the fixture.
  const SeenModal box = ErrorBoxFor([] { throw Exception(GetParam().message); });
  EXPECT_EQ(box.text, QString::fromUtf8(GetParam().shown));
  EXPECT_EQ(box.caption, TApplication::Title());
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QStringList{"OK"});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    ::testing::Values(DotCase{"Letter", "Datei fehlt", "Datei fehlt."},
                      DotCase{"Dot", "Fertig.", "Fertig."},
                      DotCase{"ExclamationMark", "Halt!", "Halt!"},
                      DotCase{"Parenthesis", "(siehe oben)", "(siehe oben)"},
                      DotCase{"QuestionMark", "Wirklich?", "Wirklich?."}, DotCase{"Empty", "", ""},
                      DotCase{"Quote", "Datei \"a.dbf\"", "Datei \"a.dbf\""},
                      DotCase{"Blank", "Ende ", "Ende "}, DotCase{"Digit", "Fehler 7", "Fehler 7."},
                      DotCase{"Slash", "Pfad /tmp/", "Pfad /tmp/."},
                      DotCase{"Comma", "Liste,", "Liste,"}, DotCase{"Umlaut", "Größe", "Größe."}),
    [](const auto& info) { return std::string(info.param.name); });

struct NestedCase {
  const char* name;
  // A function instead of a ready exception: std::throw_with_nested picks up the exception being
  // handled at that moment, so the chain has to be built by really throwing.
  std::function<void()> raise;
  const char* shown;
};
void PrintTo(const NestedCase& c, std::ostream* out) { *out << c.name; }

class NestedMessage : public ::testing::TestWithParam<NestedCase> {};

// The dot rule applies to the message that is finally chosen, which is why "Datei fehlt" is
// expected as "Datei fehlt." here.
TEST_P(NestedMessage, InnermostNonEmptyMessageIsShown) {
  EXPECT_EQ(ErrorBoxFor(GetParam().raise).text, QString::fromUtf8(GetParam().shown));
}

// Throws an EDatabaseError with the text `outer` that carries `inner` as its nested exception.
// `Inner` may be any copyable type, even an int, which has no message at all.
template <class Inner>
void ThrowWrapped(Inner inner, const char* outer) {
  try {
    throw inner;
  } catch (...) {
    std::throw_with_nested(EDatabaseError(outer));
  }
}

// The last two usable fallbacks differ: one inner exception has an empty message, the other is the
// int 7 without any message. In both the search has to fall back to the outer text.
INSTANTIATE_TEST_SUITE_P(
    Chains, NestedMessage,
    ::testing::Values(
        NestedCase{"InnerReplacesOuter",
                   [] { ThrowWrapped(Exception("Datei fehlt"), "Öffnen gescheitert"); },
                   "Datei fehlt."},
        NestedCase{"InnermostOfThree",
                   [] {
                     try {
                       ThrowWrapped(Exception("gesperrt"), "Satz 3");
                     } catch (...) {
                       // Wraps what ThrowWrapped threw once more, giving the chain "Speichern
                       // gescheitert", "Satz 3", "gesperrt". A handler that unwrapped just one
                       // level would show "Satz 3.".
                       std::throw_with_nested(Exception("Speichern gescheitert"));
                     }
                   },
                   "gesperrt."},
        NestedCase{"EmptyInnermostKeepsOuter",
                   [] { ThrowWrapped(Exception(""), "Öffnen gescheitert"); },
                   "Öffnen gescheitert."},
        NestedCase{"StandardInner",
                   [] { ThrowWrapped(std::runtime_error("kein Zugriff"), "Öffnen gescheitert"); },
                   "kein Zugriff."},
        NestedCase{"InnerWithoutMessageKeepsOuter", [] { ThrowWrapped(7, "Öffnen gescheitert"); },
                   "Öffnen gescheitert."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandleException, AbortShowsNothing) {
  ModalAnswerer answerer;
  // make_exception_ptr gives a handle to the EAbort without a try block. Its message is not empty,
  // so it is the type that keeps the box away.
  TApplication::HandleException(std::make_exception_ptr(EAbort("still")));
  EXPECT_TRUE(answerer.Seen().empty());
}

struct ForeignCase {
  const char* name;
  std::function<void()> raise;
  // Fragments that must all occur in the text; the wording around them is left open.
  QStringList textParts;
};
void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }

class ForeignObject : public ::testing::TestWithParam<ForeignCase> {};

// The caption tells this box from the normal one, which carries the program's title. A
// std::runtime_error thrown by itself lands here, although as the inner part of a chain it
// supplies the normal box's message.
TEST_P(ForeignObject, GetsTheGenericBoxNamingItsType) {
  const SeenModal box = ErrorBoxFor(GetParam().raise);
  EXPECT_EQ(box.caption, QStringLiteral("Anwendungsfehler"));
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  for (const QString& part : GetParam().textParts)
    EXPECT_TRUE(box.text.contains(part)) << part.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Thrown, ForeignObject,
                         ::testing::Values(ForeignCase{"Int", [] { throw 42; }, {"int"}},
                                           ForeignCase{"StandardException",
                                                       [] { throw std::runtime_error("kaputt"); },
                                                       {"std::runtime_error", "kaputt"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ways in which a handler runs inside the event loop; each delivers one event whose handler
// calls `fail`.
struct HandlerCase {
  const char* name;
  std::function<void(const std::function<void()>& fail)> deliver;
};
void PrintTo(const HandlerCase& c, std::ostream* out) { *out << c.name; }

class FailingHandler : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(FailingHandler, ReachesTheErrorBoxAndTheLoopGoesOn) {
  int runs = 0;
  const auto fail = [&runs] {
    // Counted before the throw, since nothing after the throw would run.
    ++runs;
    throw Exception("Fehler im Handler");
  };
  ModalAnswerer answerer;
  GetParam().deliver(fail);
  // The second delivery shows that the first failure did not stop later events from reaching their
  // handlers; two runs must give two boxes.
  GetParam().deliver(fail);
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(answerer.Seen().size(), 2u);
  for (const SeenModal& box : answerer.Seen()) {
    EXPECT_EQ(box.text, QStringLiteral("Fehler im Handler."));
    EXPECT_EQ(box.caption, TApplication::Title());
  }
}

class FailingKeyFilter : public QObject {
 public:
  explicit FailingKeyFilter(std::function<void()> fail) : fail_(std::move(fail)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Reacts to the key press alone, so one keyClick, which sends a press and a release, causes
    // exactly one failure. Showing and focusing the edit box pass through here too and must not
    // throw.
    if (event->type() == QEvent::KeyPress) fail_();
    return false;
  }

 private:
  std::function<void()> fail_;
};

INSTANTIATE_TEST_SUITE_P(Events, FailingHandler,
                         ::testing::Values(HandlerCase{"ClickHandler",
                                                       [](const std::function<void()>& fail) {
                                                         TForm form;
                                                         // Declared after its parent, so it is destroyed
                                                         // first and takes itself off the form's list of
                                                         // children; the form then does not delete an object
                                                         // on the stack.
                                                         TAdvGlowButton button(&form);
                                                         button.resize(100, 41);
                                                         QObject::connect(&button,
                                                                          &TAdvGlowButton::clicked,
                                                                          fail);
                                                         form.show();
                                                         QTest::mouseClick(&button, Qt::LeftButton);
                                                       }},
                                           HandlerCase{"KeyHandler",
                                                       [](const std::function<void()>& fail) {
                                                         TForm form;
                                                         TEdit edit(&form);
                                                         FailingKeyFilter filter(fail);
                                                         edit.installEventFilter(&filter);
                                                         form.show();
                                                         QTest::keyClick(&edit, Qt::Key_A);
                                                       }},
                                           HandlerCase{"TimerInRunningLoop",
                                                       [](const std::function<void()>& fail) {
                                                         QEventLoop loop;
                                                         // Started before the quit timer, because the test
                                                         // expects `fail` to have run before the loop ends.
                                                         // The throw has to be stopped inside the loop,
                                                         // otherwise it would leave exec() and end the test.
                                                         QTimer::singleShot(0, fail);
                                                         QTimer::singleShot(0, &loop,
                                                                            &QEventLoop::quit);
                                                         loop.exec();
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartUpCase {
  const char* name;
  std::function<void()> statements;
  int exitCode;
  QStringList textParts;  // of the generic box; none expected when empty
};
void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class StartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUp, MapsItsEndToTheExitCode) {
  ModalAnswerer answerer;
  EXPECT_EQ(TestApplication().StartUp(GetParam().statements), GetParam().exitCode);
  // `textParts` also decides the number of boxes: none for an empty list, otherwise exactly one.
  ASSERT_EQ(answerer.Seen().size(), GetParam().textParts.isEmpty() ? 0u : 1u);
  if (answerer.Seen().empty()) return;
  EXPECT_EQ(answerer.Seen().front().caption, QStringLiteral("Anwendungsfehler"));
  for (const QString& part : GetParam().textParts) {
    EXPECT_TRUE(answerer.Seen().front().text.contains(part)) << part.toStdString();
  }
}

// At start-up even an EDatabaseError gets the generic box with its type name, and exit code 1,
// whereas HandleException shows just its message.
INSTANTIATE_TEST_SUITE_P(
    Ends, StartUp,
    ::testing::Values(StartUpCase{"Normal", [] {}, 0, {}},
                      StartUpCase{"PlatformError",
                                  [] { throw EDatabaseError("Verbindung fehlt"); },
                                  1,
                                  {"EDatabaseError", "Verbindung fehlt"}},
                      StartUpCase{"ForeignObject", [] { throw 3.5; }, 1, {"double"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Application, RunShowsItsFormAndEndsWhenThatFormCloses) {
  TForm mainForm;
  TForm other;
  bool mainShown = false;
  bool loopOutlivedOther = false;
  // With the main form as their context, the timers die with it whatever happens.
  QTimer::singleShot(0, &mainForm, [&] {
    // The test never shows the main form itself, so visibility at this point, inside the loop,
    // must come from Run.
    mainShown = mainForm.isVisible();
    other.show();
    // The main form is still open here, so closing a second window must not end the loop.
    other.close();
    // Posted after the other form's closing: it runs only while the loop still goes on.
    QTimer::singleShot(0, &mainForm, [&] {
      loopOutlivedOther = true;
      mainForm.close();
    });
  });
  bool timedOut = false;
  // A guard against hanging: if closing the main form does not end Run, the loop is left after 30
  // seconds and `timedOut` makes the test fail.
  QTimer::singleShot(30000, &mainForm, [&timedOut] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  // Blocks until the loop ends. The timers above have to be set up before it, as they do their
  // work from within that loop.
  TestApplication().Run(mainForm);
  EXPECT_TRUE(mainShown);
  EXPECT_TRUE(loopOutlivedOther);
  EXPECT_FALSE(mainForm.isVisible());
  EXPECT_FALSE(timedOut);
}

}  // namespace
