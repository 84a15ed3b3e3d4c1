// The main window as the user meets it: its controls and their places, the caption, the start
// state, the keyboard (tab stops, Enter, Escape), the fixed size, the icon and "Beenden".
#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "ads_connection.h"
#include "ads_table.h"
#include "adv_glow_button.h"
#include "db_grid.h"
#include "edit.h"
#include "jv_select_directory.h"
#include "label.h"
#include "window_fixture.h"

namespace {

// One row of the expected layout. `name` is the object name that findChild looks up and also ends
// the gtest name, so it must be unique and hold only letters, digits or underscores. `geometry` is
// x, y, width and height in the form's own coordinates.
struct Placement {
  const char* name;
  const char* className;
  QString text;  // labels and buttons; edit boxes start empty
  QRect geometry;
};
// gtest finds this by argument-dependent lookup and prints the row's name in its messages; without
// it the struct would be dumped as raw bytes.
void PrintTo(const Placement& p, std::ostream* out) { *out << p.name; }

// Figures that hang together: the boxes start at x 160 and end at 505, leaving 6 pixels before the
// "Durchsuchen" buttons at 511; DBGrid1 (58 + 559) and "Beenden" (477 + 140) share the right edge
// 617 in a form 625 wide.
const Placement kPlacements[] = {
    {"Label1", "TLabel", "1. Pfad zur vellamor.dbf", {8, 16, 111, 13}},
    {"Label2", "TLabel", "2. Alter Pfad", {8, 59, 61, 13}},
    {"Label3", "TLabel", "4. Auswahl prüfen", {8, 128, 88, 13}},
    {"Label4", "TLabel", "Logbuch:", {8, 192, 44, 13}},
    {"Label5", "TLabel", "3. Neuer Pfad", {8, 91, 67, 13}},
    {"AdvGlowButton5", "TAdvGlowButton", "Beenden", {477, 383, 140, 35}},
    {"Edit1", "TEdit", "", {160, 13, 345, 21}},
    {"AdvGlowButton1", "TAdvGlowButton", "Durchsuchen", {511, 13, 100, 21}},
    {"eneuerpfad", "TEdit", "", {160, 88, 345, 21}},
    {"AdvGlowButton2", "TAdvGlowButton", "Durchsuchen", {511, 88, 100, 21}},
    {"AdvGlowButton3", "TAdvGlowButton", "Prüfung", {160, 128, 100, 41}},
    {"prok", "TAdvGlowButton", "Starten", {266, 128, 100, 41}},
    {"DBGrid1", "TDBGrid", "", {58, 192, 559, 153}},
    {"ealterpfad", "TEdit", "", {160, 56, 345, 21}},
    {"AdvGlowButton4", "TAdvGlowButton", "Durchsuchen", {511, 56, 100, 21}},
};

#ifdef _WIN32
// One pixel above the widest deviation seen under wine, so Label1 passes at 99 to 123 pixels. Even
// at 123 it would end at x 131, clear of Edit1 at 160.
constexpr int kLabelWidthSlack = 12;
#else
constexpr int kLabelWidthSlack = 5;
#endif

// qobject_cast gives null for a control of another kind, so the casts act as a chain of type tests
// that also accept subclasses. The grid matches none and yields a null QString, which compares
// equal to the "" in its row.
QString TextOf(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return {};
}

// Each row runs as a test of its own on a fresh window, so a wrong control fails under its own
// name and does not hide the others.
class PlacementTest : public WindowTest, public testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, ControlHasItsKindTextAndPlace) {
  const Placement& expected = GetParam();
  // findChild searches through all levels, so this alone would also accept a control nested in
  // some container; the parentWidget check below pins it directly on the form, which the
  // coordinates rely on.
  const auto* control = form.findChild<QWidget*>(expected.name);
  ASSERT_NE(control, nullptr);
  // The lookup accepts any QWidget, so the class is checked by its run-time meta-object name.
  // STREQ compares the characters, not the pointers.
  EXPECT_STREQ(control->metaObject()->className(), expected.className);
  EXPECT_EQ(control->parentWidget(), &form);
  EXPECT_EQ(TextOf(control), expected.text);
  if (qobject_cast<const QLabel*>(control) != nullptr) {
    // Labels size themselves to their text; the widths given are those of the texts in
    // Windows' Tahoma, which the metric-compatible face matches within a few pixels (the
    // longest, tableDirectoryLabel's, comes out 4 wider). Drawn by wine's GDI, which rounds
    // every glyph's hinted advance up at 11 pixels, it comes out 11 wider.
    EXPECT_EQ(control->pos(), expected.geometry.topLeft());
    EXPECT_NEAR(control->width(), expected.geometry.width(), kLabelWidthSlack);
    EXPECT_EQ(control->height(), expected.geometry.height());
  } else {
    EXPECT_EQ(control->geometry(), expected.geometry);
  }
}

// The suffix comes from the row, giving for example
// Controls/PlacementTest.ControlHasItsKindTextAndPlace/Edit1.
INSTANTIATE_TEST_SUITE_P(Controls, PlacementTest, testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// Measures the live geometry, not the table's, because labels grow with the font drawn and could
// run into a neighbour while still within their slack.
TEST_F(WindowTest, ControlsOverlapNowhere) {
  std::vector<QRect> places;
  for (const Placement& p : kPlacements) {
    places.push_back(form.findChild<QWidget*>(p.name)->geometry());
  }
  // j starts after i, so each pair is tested once and no control against itself: 15 controls make
  // 105 pairs. places[i] belongs to kPlacements[i], which the message depends on.
  for (std::size_t i = 0; i < places.size(); ++i) {
    for (std::size_t j = i + 1; j < places.size(); ++j) {
      EXPECT_FALSE(places[i].intersects(places[j]))
          << kPlacements[i].name << " overlaps " << kPlacements[j].name;
    }
  }
}

TEST_F(WindowTest, WindowHasCaptionSizeColourAndFont) {
  EXPECT_EQ(form.windowTitle(), "Diagnosefenster übernhemen");
  EXPECT_EQ(form.size(), QSize(625, 427));
  EXPECT_EQ(form.Color(), QColor(Qt::white));
  EXPECT_EQ(form.font().family(), "Tahoma");
  EXPECT_EQ(QFontInfo(form.font()).family(), "Tahoma")
      << "the face drawn, not only the one asked for";
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(TableDirectoryEdit(form)->font(), form.font());
  EXPECT_EQ(RecordGrid(form)->font(), form.font());
  // The frame, title bar included, is compared with the screen area left free by task bars.
  // Halving whole pixels can shift either centre by one, so an offset of (1, 1), length 2, still
  // passes.
  const QPoint offCentre =
      form.frameGeometry().center() - form.screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 2) << "centred on the screen when first shown";
}

TEST_F(WindowTest, OwnsItsComponentsAndBindsThemToEachOther) {
  EXPECT_EQ(DirectoryDialog(form)->parent(), &form);
  // Table() goes from the grid through its data source to the data set, so reaching the table here
  // already uses the links between those three.
  const TAdsTable& table = Table(form);
  ASSERT_NE(table.AdsConnection, nullptr);
  EXPECT_EQ(table.TableName, "vellamor");
}

TEST_F(WindowTest, StartsEmptyClosedWithTheFocusInTheDirectoryBox) {
  EXPECT_EQ(Focused(), TableDirectoryEdit(form));
  EXPECT_FALSE(Table(form).AdsConnection->IsConnected());
  EXPECT_FALSE(Table(form).Active());
  EXPECT_EQ(RecordGrid(form)->model()->columnCount(), 0);
  EXPECT_EQ(RecordGrid(form)->model()->rowCount(), 0);
  for (const TEdit* edit : {TableDirectoryEdit(form), NewPathEdit(form), OldPathEdit(form)}) {
    EXPECT_TRUE(edit->text().isEmpty());
  }
  // The keys go to whichever widget the application says has the focus, not to the box by name, so
  // this shows that typing right after the start lands there. It comes last because it ends the
  // empty state checked above.
  QTest::keyClicks(QApplication::focusWidget(), "abc");
  EXPECT_EQ(TableDirectoryEdit(form)->text(), "abc");
}

// One press of Tab: the focus starts in `from` and must end in `to`. ShiftModifier makes it a step
// backwards.
struct TabCase {
  const char* name;
  const char* from;
  Qt::KeyboardModifiers modifiers;
  const char* to;
};
void PrintTo(const TabCase& c, std::ostream* out) { *out << c.name; }

// The ring does not run from top to bottom: Edit1 (y 13) leads to eneuerpfad (y 88) and on to
// DBGrid1, while ealterpfad (y 56) leads round to Edit1.
const TabCase kTabCases[] = {
    {"Edit1ToEneuerpfad", "Edit1", Qt::NoModifier, "eneuerpfad"},
    {"EneuerpfadToGrid", "eneuerpfad", Qt::NoModifier, "DBGrid1"},
    {"EalterpfadRoundToEdit1", "ealterpfad", Qt::NoModifier, "Edit1"},
    {"BackFromEdit1ToEalterpfad", "Edit1", Qt::ShiftModifier, "ealterpfad"},
    {"BackFromEneuerpfadToEdit1", "eneuerpfad", Qt::ShiftModifier, "Edit1"},
    {"BackFromGridToEneuerpfad", "DBGrid1", Qt::ShiftModifier, "eneuerpfad"},
};

class TabOrderTest : public WindowTest, public testing::WithParamInterface<TabCase> {};

TEST_P(TabOrderTest, TabMovesToTheNextStopAndSkipsTheButtons) {
  const TabCase& c = GetParam();
  // focusWidget() on the next line is null unless the window is active, which SetUp has waited
  // for.
  form.findChild<QWidget*>(c.from)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, c.modifiers);
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->objectName(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, TabOrderTest, testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, NoGlowButtonTakesTheFocus) {
  for (auto* button : form.findChildren<TAdvGlowButton*>()) {
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
  }
}

TEST_F(WindowTest, EnterAndEscapePressNoButtonAndKeepTheWindowOpen) {
  // A QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers. The
  // spies must be connected before the first key is sent, or a click would go uncounted.
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (auto* button : form.findChildren<TAdvGlowButton*>()) {
    spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
  }
  for (QWidget* from :
       {static_cast<QWidget*>(TableDirectoryEdit(form)), static_cast<QWidget*>(RecordGrid(form))}) {
    from->setFocus();
    // Return and the keypad's Enter are separate keys in Qt, and either could press a default
    // button; Escape is the key that would close a dialog. Two starting widgets and three keys
    // make six presses.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(from, key);
    }
  }
  for (const auto& spy : spies) EXPECT_EQ(spy->count(), 0);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(WindowTest, ClickingAGlowButtonLeavesTheFocusWhereItWas) {
  NewPathEdit(form)->setFocus();
  Click(CheckButton(form));  // "Prüfung" with an empty tableDirectoryEdit: does nothing
  EXPECT_EQ(Focused(), NewPathEdit(form));
}

TEST_F(WindowTest, ClientAreaStaysFixedAndOnlyMinimiseIsOffered) {
  // Equal minimum and maximum sizes make Qt clamp the request, so the window stays at 625 by 427.
  form.resize(800, 600);
  EXPECT_EQ(form.size(), QSize(625, 427));
  EXPECT_EQ(form.minimumSize(), QSize(625, 427));
  EXPECT_EQ(form.maximumSize(), QSize(625, 427));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
}

TEST_F(WindowTest, TitleBarShowsTheMainIcon) {
  const QPixmap icon = form.windowIcon().pixmap(32, 32);
  ASSERT_FALSE(icon.isNull());
  // QIcon does not scale an image up, so a full 32 by 32 pixmap means the icon holds one at least
  // that large.
  EXPECT_EQ(icon.size(), QSize(32, 32));
  // Equal cache keys mean that both icons share the same data, which is stricter than looking
  // alike.
  EXPECT_EQ(form.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

TEST_F(WindowTest, BeendenClosesTheWindow) {
  Click(QuitButton(form));
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
