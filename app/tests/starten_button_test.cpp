// "Starten" is wired to the rewrite run with the old text from ealterpfad and the new one from
// eneuerpfad, and reports "fertig" in a box captioned with the application's title.
#include <QTemporaryDir>

#include "application.h"
#include "demo_table.h"
#include "edit.h"
#include "independent_reader.h"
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

  const IndependentRead read = ReadIndependently(directory.filePath("vellamor.dbf"));
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_EQ(read.records[0][0], R"(D:\Ablage\Büro\Rechnung März.pdf)");
  EXPECT_EQ(read.records[1][0], R"(D:\Ablage\Büro\Angebot Müller GmbH.docx)");
  EXPECT_EQ(read.records[2][0], R"(C:\Daten\Personal\Überstunden 2023.xlsx)");
}

}  // namespace
