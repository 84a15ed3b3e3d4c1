/*
 * Decodes the first 32-bit image of an .ico file into a QImage and gives the application the one
 * held in its resource. The macro at the end registers a function that Qt calls while the
 * application object is being constructed; it reads the resource, hands the bytes to
 * IconImageFromIco and sets the window icon only when an image came back. A program without an
 * application object, such as make_icon_png, can use the decoder alone.
 */
#include "main_icon.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdint>

namespace {

// Little-endian: the bytes 28 00 give 40. The cast to an unsigned byte comes first because a
// signed char of 0x80 or more would spread its sign into the upper bits. Callers check that both
// bytes exist.
std::uint32_t U16(const QByteArray& bytes, qsizetype at) {
  return std::uint8_t(bytes[at]) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
}

std::uint32_t U32(const QByteArray& bytes, qsizetype at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

// Qt's own .ico reader takes the alpha values of a 32-bit image as they stand, which makes an
// icon whose alpha is all 0 wholly invisible; hence this reader.
void UseMainIconAsApplicationIcon() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;  // no GUI
  QFile resource(QStringLiteral(":/MAINICON"));
  if (!resource.open(QIODevice::ReadOnly)) return;
  const QImage image = IconImageFromIco(resource.readAll());
  if (!image.isNull()) QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

}  // namespace

QImage IconImageFromIco(const QByteArray& ico) {
  constexpr qsizetype kDirectoryBytes = 6, kEntryBytes = 16, kInfoHeaderBytes = 40;
  if (ico.size() < kDirectoryBytes || U16(ico, 0) != 0 || U16(ico, 2) != 1) return {};
  const std::uint32_t images = U16(ico, 4);
  for (std::uint32_t entry = 0; entry < images; ++entry) {
    const qsizetype at = kDirectoryBytes + entry * kEntryBytes;
    if (at + kEntryBytes > ico.size()) return {};
    const qsizetype size = U32(ico, at + 8), offset = U32(ico, at + 12);
    // The minimum size keeps the header fields read below inside the data. A bad range ends the
    // search, whereas an entry of another kind is only passed over.
    if (offset + size > ico.size() || size < kInfoHeaderBytes) return {};
    if (U32(ico, offset) != kInfoHeaderBytes || U16(ico, offset + 14) != 32) continue;
    const int width = static_cast<int>(U32(ico, offset + 4));
    const int height = static_cast<int>(U32(ico, offset + 8)) / 2;  // colour rows + mask rows
    const qsizetype colours = offset + kInfoHeaderBytes;
    // Mask rows are padded to 4 bytes: a width of 32 gives 4 bytes, 33 gives 8.
    const qsizetype maskStride = (qsizetype{width} + 31) / 32 * 4;
    const qsizetype mask = colours + qsizetype(width) * height * 4;
    if (width <= 0 || height <= 0 || mask + maskStride * height > offset + size) return {};

    // All pixels are looked at before one is drawn, since a single nonzero alpha makes the mask
    // irrelevant for the whole image.
    bool alphaAllZero = true;
    for (qsizetype pixel = 0; pixel < qsizetype(width) * height; ++pixel) {
      alphaAllZero = alphaAllZero && ico[colours + pixel * 4 + 3] == 0;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      const int row = height - 1 - y;  // both parts are stored bottom-up
      for (int x = 0; x < width; ++x) {
        const qsizetype pixel = colours + (qsizetype(row) * width + x) * 4;
        // The leftmost pixel is the top bit: x = 10 tests 0x20 in the row's second byte.
        const bool masked = std::uint8_t(ico[mask + row * maskStride + x / 8]) & (0x80 >> (x % 8));
        const int alpha = alphaAllZero ? (masked ? 0 : 255) : std::uint8_t(ico[pixel + 3]);
        image.setPixel(x, y,
                       qRgba(std::uint8_t(ico[pixel + 2]), std::uint8_t(ico[pixel + 1]),
                             std::uint8_t(ico[pixel]), alpha));
      }
    }
    return image;
  }
  return {};
}

Q_COREAPP_STARTUP_FUNCTION(UseMainIconAsApplicationIcon)
