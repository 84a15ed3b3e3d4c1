// Message boxes: German button texts in the order given, icon per type, the chosen result.
#include <gtest/gtest.h>

#include <vector>

#include "core_qt_printers.h"
#include "message_box.h"
#include "modal_answerer.h"

namespace {

// MessageDlg takes its buttons as an initializer list, whose array would not outlive a case
// table's row; the rows hold a vector and this spells the list out.
TModalResult ShowBox(TMsgDlgType type, const std::vector<TMsgDlgBtn>& b, TMsgDlgBtn defaultButton) {
  const QString caption = QStringLiteral("Titel");
  const QString text = QStringLiteral("Text");
  // The length of a braced list is fixed when the code is compiled, so each number of buttons
  // needs a call of its own.
  switch (b.size()) {
    case 1:
      // The array behind the braces lives until the end of this full expression, which covers the
      // whole time the box is open.
      return MessageDlg(nullptr, caption, text, type, {b[0]}, defaultButton);
    case 2:
      return MessageDlg(nullptr, caption, text, type, {b[0], b[1]}, defaultButton);
    // Meant for exactly three buttons. A row with none would read past the end of its vector, and
    // a fourth button would be left out without a word.
    default:
      return MessageDlg(nullptr, caption, text, type, {b[0], b[1], b[2]}, defaultButton);
  }
}

// One row describes a call and everything expected of it: the first fields go into MessageDlg, the
// answer drives the box, and the rest is compared with what was seen and returned.
struct BoxCase {
  const char* name;
  TMsgDlgType type;
  std::vector<TMsgDlgBtn> buttons;  // one to three
  // Has to be passed explicitly and need not be the first button: the YesNo row makes mbNo the
  // default although mbYes stands before it.
  TMsgDlgBtn defaultButton;
  // Either the caption of the button to click, exactly as the box shows it and in UTF-8, or one of
  // the answerer's constants for Escape and for closing the box.
  const char* answer;
  // The German captions in the order in which the box shows them, so a row checks the translation
  // and the order together.
  QStringList shownButtons;
  QString shownDefault;
  QMessageBox::Icon icon;
  // Depends on the answer and not on the default button: YesNo has "Nein" as its default, but the
  // click on "Ja" makes it mrYes.
  TModalResult result;
};
// The name alone identifies a row in the report; the lists and enum values would only make it hard
// to read.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageDlgBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageDlgBox, ShowsGermanButtonsAndReturnsTheChoice) {
  const BoxCase& c = GetParam();
  // Set up before the box opens, because ShowBox returns only after the box has been answered.
  ModalAnswerer answerer(QString::fromUtf8(c.answer));
  // Compares the result once the box is gone. What the box looked like is checked afterwards from
  // the record, since the box itself no longer exists by then.
  EXPECT_EQ(ShowBox(c.type, c.buttons, c.defaultButton), c.result);
  // Stops the test if there was no box, because front() below needs an entry. A second box would
  // also end it here, so the checks below speak of the only one.
  ASSERT_EQ(answerer.Seen().size(), 1u);
  const SeenModal& box = answerer.Seen().front();
  EXPECT_EQ(box.caption, QStringLiteral("Titel"));
  EXPECT_EQ(box.text, QStringLiteral("Text"));
  // Comparing whole lists covers the number, the captions and the order of the buttons at once.
  EXPECT_EQ(box.buttons, c.shownButtons);
  // Compared by caption, so it shows that the requested default reached the right button even
  // where the order is unusual.
  EXPECT_EQ(box.defaultButton, c.shownDefault);
  // The icon follows from the type alone: a confirmation shows the question mark, an error the
  // critical sign, and mtCustom none.
  EXPECT_EQ(box.icon, c.icon);
}

using enum TMsgDlgBtn;

// Escape and the close box act alike: they give mrCancel if mbCancel is among the buttons and
// mrNone otherwise, even when OK is the only button, so a caller must not take mrNone for consent.
// The row with mbNo, mbYes, mbCancel expects "Nein", "Ja", "Abbrechen" in just that order, where
// Qt would by default arrange standard buttons by their role and the platform's habits. Between
// them the rows cover all three branches of ShowBox.
INSTANTIATE_TEST_SUITE_P(Boxes, MessageDlgBox,
                         ::testing::Values(BoxCase{"ErrorOk",
                                                   TMsgDlgType::mtError,
                                                   {mbOK},
                                                   mbOK,
                                                   "OK",
                                                   {"OK"},
                                                   "OK",
                                                   QMessageBox::Critical,
                                                   TModalResult::mrOk},
                                           BoxCase{"ConfirmCancel",
                                                   TMsgDlgType::mtConfirmation,
                                                   {mbOK, mbCancel},
                                                   mbOK,
                                                   "Abbrechen",
                                                   {"OK", "Abbrechen"},
                                                   "OK",
                                                   QMessageBox::Question,
                                                   TModalResult::mrCancel},
                                           BoxCase{"EscapeIsCancel",
                                                   TMsgDlgType::mtWarning,
                                                   {mbOK, mbCancel},
                                                   mbOK,
                                                   ModalAnswerer::kEscape,
                                                   {"OK", "Abbrechen"},
                                                   "OK",
                                                   QMessageBox::Warning,
                                                   TModalResult::mrCancel},
                                           BoxCase{"YesNo",
                                                   TMsgDlgType::mtConfirmation,
                                                   {mbYes, mbNo},
                                                   mbNo,
                                                   "Ja",
                                                   {"Ja", "Nein"},
                                                   "Nein",
                                                   QMessageBox::Question,
                                                   TModalResult::mrYes},
                                           BoxCase{"NoInGivenOrder",
                                                   TMsgDlgType::mtInformation,
                                                   {mbNo, mbYes, mbCancel},
                                                   mbYes,
                                                   "Nein",
                                                   {"Nein", "Ja", "Abbrechen"},
                                                   "Ja",
                                                   QMessageBox::Information,
                                                   TModalResult::mrNo},
                                           BoxCase{"EscapeWithoutCancelChoosesNothing",
                                                   TMsgDlgType::mtConfirmation,
                                                   {mbYes, mbNo},
                                                   mbYes,
                                                   ModalAnswerer::kEscape,
                                                   {"Ja", "Nein"},
                                                   "Ja",
                                                   QMessageBox::Question,
                                                   TModalResult::mrNone},
                                           BoxCase{"EscapeOnTheOnlyButtonChoosesNothing",
                                                   TMsgDlgType::mtError,
                                                   {mbOK},
                                                   mbOK,
                                                   ModalAnswerer::kEscape,
                                                   {"OK"},
                                                   "OK",
                                                   QMessageBox::Critical,
                                                   TModalResult::mrNone},
                                           BoxCase{"CloseBoxIsCancel",
                                                   TMsgDlgType::mtConfirmation,
                                                   {mbOK, mbCancel},
                                                   mbOK,
                                                   ModalAnswerer::kClose,
                                                   {"OK", "Abbrechen"},
                                                   "OK",
                                                   QMessageBox::Question,
                                                   TModalResult::mrCancel},
                                           BoxCase{"CloseBoxWithoutCancelChoosesNothing",
                                                   TMsgDlgType::mtWarning,
                                                   {mbYes, mbNo},
                                                   mbNo,
                                                   ModalAnswerer::kClose,
                                                   {"Ja", "Nein"},
                                                   "Nein",
                                                   QMessageBox::Warning,
                                                   TModalResult::mrNone},
                                           BoxCase{"CustomHasNoIcon",
                                                   TMsgDlgType::mtCustom,
                                                   {mbOK},
                                                   mbOK,
                                                   "OK",
                                                   {"OK"},
                                                   "OK",
                                                   QMessageBox::NoIcon,
                                                   TModalResult::mrOk}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
