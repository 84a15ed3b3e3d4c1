// What the program carries and makes: the main icon MAINICON in its format (32 x 32, 32 bits,
// alpha all 0, transparency from the 1-bit mask) and the demo table, read back independently.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "demo_table.h"
#include "main_icon.h"

namespace {

std::uint32_t U16(const QByteArray& bytes, int at) {
  return std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8;
}
std::uint32_t U32(const QByteArray& bytes, int at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

QByteArray ReadAll(const QString& name) {
  QFile file(name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

TEST(MainIconTest, IsOne32BitImageWithoutAlphaAndWithAMask) {
  const QByteArray icon = ReadAll(MAIN_ICON_FILE);
  ASSERT_GE(icon.size(), 22);
  EXPECT_EQ(U16(icon, 0), 0u);
  EXPECT_EQ(U16(icon, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(U16(icon, 4), 1u);  // one image
  EXPECT_EQ(std::uint8_t(icon[6]), 32);
  EXPECT_EQ(std::uint8_t(icon[7]), 32);
  EXPECT_EQ(U16(icon, 12), 32u);
  const std::uint32_t size = U32(icon, 14);
  const std::uint32_t offset = U32(icon, 18);
  ASSERT_EQ(offset + size, std::uint32_t(icon.size()));

  const int header = static_cast<int>(offset);
  EXPECT_EQ(U32(icon, header), 40u);       // BITMAPINFOHEADER
  EXPECT_EQ(U32(icon, header + 4), 32u);   // width
  EXPECT_EQ(U32(icon, header + 8), 64u);   // colour rows and mask rows
  EXPECT_EQ(U16(icon, header + 14), 32u);  // bits per pixel
  EXPECT_EQ(U32(icon, header + 16), 0u);   // uncompressed
  const int colours = header + 40;
  const int mask = colours + 32 * 32 * 4;
  ASSERT_EQ(mask + 32 * 4, icon.size());
  for (int pixel = 0; pixel < 32 * 32; ++pixel) {
    ASSERT_EQ(icon[colours + pixel * 4 + 3], 0) << "alpha of pixel " << pixel;
  }
  int transparent = 0;
  for (int byte = mask; byte < icon.size(); ++byte) {
    transparent += std::popcount(std::uint8_t(icon[byte]));
  }
  EXPECT_GT(transparent, 0);
  EXPECT_LT(transparent, 32 * 32);
}

TEST(MainIconTest, IsTheApplicationsIconAndItsMaskMakesTheTransparency) {
  EXPECT_EQ(ReadAll(":/MAINICON"), ReadAll(MAIN_ICON_FILE));
  const QImage image = QApplication::windowIcon().pixmap(32, 32).toImage();
  ASSERT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);      // outside the folder: masked
  EXPECT_EQ(qAlpha(image.pixel(16, 24)), 255);  // inside the folder: shown
}

TEST(DemoTableTest, HoldsTheGermanPathsInOem850) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const std::uint32_t records = static_cast<std::uint32_t>(DemoTablePaths().size()) + 3;
  WriteDemoTable(directory.path().toStdString(), records);

  const dbf_test::ReadTable read =
      dbf_test::ReadWithIndependentReader(directory.filePath("vellamor.dbf").toStdString());
  EXPECT_EQ(read.declaredEncoding, "cp850");
  EXPECT_EQ(read.fieldNames, std::vector<std::string>({"DATEI", "NR", "DATUM", "GEPRUEFT"}));
  ASSERT_EQ(read.records.size(), records);
  for (std::uint32_t recno = 1; recno <= records; ++recno) {
    const dbf_test::ReadRecord& record = read.records[recno - 1];
    EXPECT_FALSE(record.Deleted()) << "record " << recno;
    EXPECT_EQ(dbf_test::Trimmed(record.fields[0]), dbf_test::EncodeOem850(DemoTablePathOf(recno)));
    const std::string number = std::to_string(recno);  // right-aligned in NR
    EXPECT_EQ(record.fields[1], std::string(read.fieldWidths[1] - number.size(), ' ') + number);
  }
  // "ü" and "ä" in code page 850, written out rather than converted by our own tables.
  EXPECT_EQ(dbf_test::Trimmed(read.records[0].fields[0]),
            "C:\\Daten\\B\x81ro\\Rechnung M\x84rz.pdf");
}

// The reader follows the alpha values wherever any of them is set.
TEST(MainIconTest, AlphaCountsWhereTheImageHasSome) {
  QByteArray icon = ReadAll(MAIN_ICON_FILE);
  const int firstAlpha = 6 + 16 + 40 + 3;
  icon[firstAlpha] = char(0x80);
  const QImage image = IconImageFromIco(icon);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(qAlpha(image.pixel(0, 31)), 0x80);  // the first stored row is the bottom one
  EXPECT_EQ(qAlpha(image.pixel(16, 24)), 0);
}

}  // namespace
