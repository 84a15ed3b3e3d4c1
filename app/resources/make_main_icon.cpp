// make_main_icon - writes the program's main icon MAINICON as a Windows .ico file: one image of
// 32 x 32 pixels at 32 bits per pixel whose alpha values are all 0, so that its transparency
// comes from the 1-bit mask alone (what older icon readers, which ignore alpha, also show).
// The picture: a folder with an arrow, for "stored paths move to another place".
//
// Usage: make_main_icon <output.ico>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kOutline{120, 84, 20};
constexpr Rgb kFolder{244, 196, 76};
constexpr Rgb kFolderTab{226, 170, 52};
constexpr Rgb kArrow{32, 96, 200};

// The colour of pixel (x, y), y from the top, or nothing where the icon is transparent.
bool PixelAt(int x, int y, Rgb& colour) {
  const bool inArrowShaft = y >= 15 && y <= 19 && x >= 9 && x <= 19;
  const int headDistance = y < 17 ? 17 - y : y - 17;
  const bool inArrowHead = x >= 19 && x <= 25 && x - 19 + headDistance <= 6;
  if (inArrowShaft || inArrowHead) {
    colour = kArrow;
    return true;
  }
  const bool inBody = x >= 2 && x <= 29 && y >= 9 && y <= 27;
  const bool inTab = x >= 2 && x <= 13 && y >= 5 && y <= 8;
  if (!inBody && !inTab) return false;
  const bool onBodyEdge = inBody && (x == 2 || x == 29 || y == 9 || y == 27);
  const bool onTabEdge = inTab && (x == 2 || x == 13 || y == 5);
  colour = (onBodyEdge || onTabEdge) ? kOutline : inTab ? kFolderTab : kFolder;
  return true;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back((value >> shift) & 0xFF);
}

std::vector<std::uint8_t> IconFile() {
  constexpr std::uint32_t kColourBytes = kSize * kSize * 4;
  constexpr std::uint32_t kMaskRowBytes = kSize / 8;  // 32 bits: already 4-byte aligned
  constexpr std::uint32_t kMaskBytes = kMaskRowBytes * kSize;
  constexpr std::uint32_t kInfoHeaderBytes = 40;
  constexpr std::uint32_t kImageBytes = kInfoHeaderBytes + kColourBytes + kMaskBytes;
  constexpr std::uint32_t kImageOffset = 6 + 16;

  std::vector<std::uint8_t> out;
  // ICONDIR: reserved, type 1 (icon), one image.
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, 1);
  // ICONDIRENTRY: width, height, no palette, reserved, planes, bits, size, offset.
  out.push_back(kSize);
  out.push_back(kSize);
  out.push_back(0);
  out.push_back(0);
  PutU16(out, 1);
  PutU16(out, 32);
  PutU32(out, kImageBytes);
  PutU32(out, kImageOffset);
  // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
  PutU32(out, kInfoHeaderBytes);
  PutU32(out, kSize);
  PutU32(out, kSize * 2);
  PutU16(out, 1);
  PutU16(out, 32);
  PutU32(out, 0);  // BI_RGB
  PutU32(out, kColourBytes + kMaskBytes);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  // Colour rows, bottom-up, blue-green-red-alpha with alpha 0.
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x) {
      Rgb colour{0, 0, 0};
      PixelAt(x, y, colour);
      out.push_back(colour.b);
      out.push_back(colour.g);
      out.push_back(colour.r);
      out.push_back(0);
    }
  }
  // Mask rows, bottom-up, a set bit where the icon is transparent, leftmost pixel in the top bit.
  for (int y = kSize - 1; y >= 0; --y) {
    for (std::uint32_t byte = 0; byte < kMaskRowBytes; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        Rgb unused{0, 0, 0};
        if (!PixelAt(static_cast<int>(byte) * 8 + bit, y, unused)) bits |= 0x80 >> bit;
      }
      out.push_back(bits);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.ico>\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> icon = IconFile();
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_main_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
