#pragma once

#include <cstdint>

#include "imaging/bmp_format.h"
#include "imaging/bmp_source.h"

// A bitmap's headers and palette, read and checked as a plan of where its
// pixels lie and what they are.

namespace zubrelt::bmp {

// What the file and info headers say, as stored.
struct BmpHeader {
  std::int64_t offBits = 0;
  std::int64_t infoSize = 0;
  bool core = false;  // the OS/2 core header: 16-bit sizes, 3-byte palette entries
  std::int64_t width = 0;
  std::int64_t height = 0;
  unsigned planes = 0;
  unsigned bpp = 0;
  std::uint32_t compression = kBiRgb;
  std::int64_t colorsUsed = 0;
  std::int32_t perMetreX = 0, perMetreY = 0;  // the scan's resolution, 0 when not given

  bool Rle() const { return compression == kBiRle8 || compression == kBiRle4; }
};

struct ColourMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};

// What the headers say the pixels are and where they lie, once checked.
struct PixelPlan {
  BmpHeader header;
  int width = 0;
  int rows = 0;
  bool bottomUp = true;
  // An 8-bit bitmap whose palette is the 256 greys in order.
  bool grey = false;
  Palette palette{};
  ColourMasks masks;
  std::int64_t pixelStart = 0;
  // From one file row to the next, padding included; what a row's pixels
  // take, padding excluded (uncompressed bitmaps).
  std::int64_t stride = 0;
  std::int64_t rowBytes = 0;

  bool Empty() const { return width == 0 || rows == 0; }
};

// The headers and the palette from the start of the file, checked against
// the file's size: every later read of an uncompressed bitmap lies inside it.
PixelPlan ReadPlan(Source& source);

}  // namespace zubrelt::bmp
