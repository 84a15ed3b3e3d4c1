// make_icon_png - the program's main icon as a PNG of the given size, for the icon theme of the
// desktop (share/icons/hicolor/<size>x<size>/apps/vellamor.png). The 32-pixel picture of MAINICON
// is scaled by whole pixels where the size is a multiple of 32, so its edges stay sharp, and
// smoothly below.
//
// Usage: make_icon_png <vellamor.ico> <size> <output.png>
#include <QFile>
#include <QImage>
#include <cstdio>

#include "main_icon.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <vellamor.ico> <size> <output.png>\n", argv[0]);
    return 2;
  }
  QFile ico(QString::fromLocal8Bit(argv[1]));
  const int size = QByteArray(argv[2]).toInt();
  if (!ico.open(QIODevice::ReadOnly) || size <= 0) {
    std::fprintf(stderr, "make_icon_png: cannot read %s\n", argv[1]);
    return 1;
  }
  const QImage picture = IconImageFromIco(ico.readAll());
  if (picture.isNull()) {
    std::fprintf(stderr, "make_icon_png: %s holds no icon image\n", argv[1]);
    return 1;
  }
  const Qt::TransformationMode mode =
      size % picture.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
  if (!picture.scaled(size, size, Qt::IgnoreAspectRatio, mode)
           .save(QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "make_icon_png: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
