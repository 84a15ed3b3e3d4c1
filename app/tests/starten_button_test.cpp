// "Starten" is wired to the rewrite run with the old text from ealterpfad and the new one from
// eneuerpfad, and reports "fertig" in a box captioned with the application's title.
#include <QTemporaryDir>
#include <iterator>

#include "application.h"
#include "dbf_test_support.h"
#include "demo_table.h"
#include "edit.h"
#include "modal_answerer.h"
#include "window_fixture.h"

namespace {

class StartenButtonTest : public WindowTest {};

TEST_F(StartenButtonTest, RewritesWithTheTextsOfTheirBoxesAndSaysFertig) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  WriteDemoTable(directory.path().toStdString(), 3);
  form.Edit1->setText(directory.path());
  {
    ModalAnswerer noBox;
    Click(form.AdvGlowButton3);
    ASSERT_TRUE(noBox.Seen().empty());
  }
  form.ealterpfad->setText(R"(C:\Daten\Büro)");
  form.eneuerpfad->setText(R"(D:\Ablage\Büro)");

  ModalAnswerer answerer;
  Click(form.prok);
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].caption, Application->Title());
  EXPECT_EQ(answerer.Seen()[0].text, "fertig");

  const dbf_test::ReadTable read =
      dbf_test::ReadWithIndependentReader(directory.filePath("vellamor.dbf").toStdString());
  const char* const expected[] = {
      R"(D:\Ablage\Büro\Rechnung März.pdf)",
      R"(D:\Ablage\Büro\Angebot Müller GmbH.docx)",
      R"(C:\Daten\Personal\Überstunden 2023.xlsx)",
  };
  ASSERT_EQ(read.records.size(), std::size(expected));
  for (std::size_t r = 0; r < std::size(expected); ++r) {
    EXPECT_FALSE(read.records[r].Deleted()) << "record " << r + 1;
    EXPECT_EQ(dbf_test::Trimmed(read.records[r].fields[0]), dbf_test::EncodeOem850(expected[r]))
        << "record " << r + 1;
  }
}

}  // namespace
