#include "imaging/bmp_headers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "imaging/picture_memory.h"

namespace zubrelt::bmp {
namespace {

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kCoreHeaderSize = 12;
constexpr std::int64_t kInfoHeaderSize = 40;

// Enough of the start of a file for every header and the largest palette.
constexpr std::int64_t kHeadWindow = 4096;

// A palette of the 256 greys in order, as scanners in grey mode write it:
// each index is its own grey, so the pixels can stay one byte each. Any
// other palette, a shorter one included, is widened to its colours.
bool IsGreyRamp(const Palette& palette) {
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = palette[static_cast<std::size_t>(i)];
    if (c.r != i || c.g != i || c.b != i) return false;
  }
  return true;
}

// The headers from the start of the file (`data`, `size` bytes in all).
BmpHeader ReadHeader(const uchar* data, std::int64_t size) {
  if (size >= 2 && (data[0] != 'B' || data[1] != 'M')) Invalid();
  if (size < kFileHeaderSize + 4) Truncated();
  BmpHeader h;
  h.offBits = Le32(data + 10);
  h.infoSize = Le32(data + 14);
  switch (h.infoSize) {
    case 12:   // OS/2 core header
    case 40:   // info header
    case 52:   // info header with colour masks
    case 56:   // ... and an alpha mask
    case 108:  // version 4
    case 124:  // version 5
      break;
    default:
      Invalid();
  }
  if (size < kFileHeaderSize + h.infoSize) Truncated();
  const uchar* info = data + kFileHeaderSize;
  h.core = h.infoSize == kCoreHeaderSize;
  if (h.core) {
    h.width = Le16(info + 4);
    h.height = Le16(info + 6);
    h.planes = Le16(info + 8);
    h.bpp = Le16(info + 10);
  } else {
    h.width = static_cast<std::int32_t>(Le32(info + 4));
    h.height = static_cast<std::int32_t>(Le32(info + 8));
    h.planes = Le16(info + 12);
    h.bpp = Le16(info + 14);
    h.compression = Le32(info + 16);
    h.colorsUsed = Le32(info + 32);
    h.perMetreX = static_cast<std::int32_t>(Le32(info + 24));
    h.perMetreY = static_cast<std::int32_t>(Le32(info + 28));
  }
  return h;
}

// Refuses a depth or a compression this header cannot have.
void CheckFormat(const BmpHeader& h) {
  const unsigned bpp = h.bpp;
  if (h.planes != 1) Invalid();
  const bool knownDepth =
      h.core ? (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24)
             : (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
  if (!knownDepth) Invalid();
  switch (h.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
      if (bpp != 8) Invalid();
      break;
    case kBiRle4:
      if (bpp != 4) Invalid();
      break;
    case kBiBitfields:
      if (bpp != 16 && bpp != 32) Invalid();
      break;
    default:
      Invalid();
  }
}

// The true-colour masks, and where the headers (masks included) end.
std::int64_t ReadMasks(const BmpHeader& h, const uchar* data, std::int64_t size,
                       ColourMasks* masks) {
  std::int64_t headersEnd = kFileHeaderSize + h.infoSize;
  *masks = h.bpp == 16 ? ColourMasks{0x7c00, 0x03e0, 0x001f} : ColourMasks{0xff0000, 0xff00, 0xff};
  if (h.compression == kBiBitfields) {
    // A plain info header is followed by the three masks; the later headers hold them.
    const uchar* stored = data + kFileHeaderSize + kInfoHeaderSize;
    if (h.infoSize == kInfoHeaderSize) {
      if (size < headersEnd + 12) Truncated();
      headersEnd += 12;
    }
    *masks = ColourMasks{Le32(stored), Le32(stored + 4), Le32(stored + 8)};
  }
  return headersEnd;
}

// The palette after the headers, and where the pixels begin.
std::int64_t ReadPalette(const BmpHeader& h, const uchar* data, std::int64_t headersEnd,
                         std::int64_t size, Palette* palette) {
  // A true-colour bitmap may still carry a palette (a hint for display); it
  // only moves where the pixels begin.
  const std::int64_t entrySize = h.core ? 3 : 4;
  const std::int64_t indexCount = h.bpp <= 8 ? std::int64_t{1} << h.bpp : 0;
  const std::int64_t declaredEntries = h.colorsUsed != 0 ? h.colorsUsed : indexCount;
  const std::int64_t paletteEnd = headersEnd + declaredEntries * entrySize;
  const bool offsetGiven = h.offBits >= headersEnd;
  const std::int64_t pixelStart = offsetGiven ? h.offBits : paletteEnd;
  std::int64_t entries = std::min(declaredEntries, indexCount);
  // Pixels that begin inside the declared palette cut it short (old writers
  // stored only the entries they used).
  if (offsetGiven) entries = std::min(entries, (h.offBits - headersEnd) / entrySize);
  if (headersEnd + entries * entrySize > size) Truncated();
  for (std::int64_t i = 0; i < entries; ++i) {
    const uchar* e = data + headersEnd + i * entrySize;
    (*palette)[i] = Rgb{e[2], e[1], e[0]};
  }
  if (pixelStart > size) Truncated();
  return pixelStart;
}

}  // namespace

PixelPlan ReadPlan(Source& source) {
  PixelPlan plan;
  const std::int64_t size = source.Size();
  if (size == 0) return plan;
  const uchar* data = source.Read(0, std::min(size, kHeadWindow));
  const BmpHeader h = ReadHeader(data, size);
  CheckFormat(h);
  plan.header = h;
  const std::int64_t width = h.width;
  const unsigned bpp = h.bpp;

  if (width < 0 || (width == 0 && h.height != 0)) Invalid();
  const bool bottomUp = h.height >= 0;
  const std::int64_t rows = bottomUp ? h.height : -h.height;
  // Run-length coding is defined for bottom-up bitmaps only.
  if (h.Rle() && !bottomUp) Invalid();
  if (width == 0 || rows == 0) return plan;
  if (width * rows > kMaxPicturePixels) Invalid();
  // A picture row must also fit QImage's own limit (its bits per row are an
  // int); a wider header is refused here rather than as a failed allocation.
  if (width * 32 > std::numeric_limits<int>::max() - 31) Invalid();

  const std::int64_t headersEnd = ReadMasks(h, data, size, &plan.masks);
  plan.pixelStart = ReadPalette(h, data, headersEnd, size, &plan.palette);
  plan.stride = (width * bpp + 31) / 32 * 4;
  plan.rowBytes = (width * bpp + 7) / 8;
  if (!h.Rle()) {
    // The last row's padding is not required: some writers leave it out.
    const std::int64_t needed = plan.stride * (rows - 1) + plan.rowBytes;
    if (size - plan.pixelStart < needed) Truncated();
  }
  plan.width = static_cast<int>(width);
  plan.rows = static_cast<int>(rows);
  plan.bottomUp = bottomUp;
  // A grey scan stays a byte a pixel: a third of the memory, and nothing to
  // widen until a cut of it is encoded.
  plan.grey = bpp == 8 && IsGreyRamp(plan.palette);
  return plan;
}

}  // namespace zubrelt::bmp
