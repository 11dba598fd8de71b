#include "imaging/bmp_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <sys/uio.h>

namespace zubrelt::bmp {
namespace {

void PutLe32(uchar* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    p[0] = static_cast<uchar>(v);
    p[1] = static_cast<uchar>(v >> 8);
    p[2] = static_cast<uchar>(v >> 16);
    p[3] = static_cast<uchar>(v >> 24);
  }
}

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits with rounding
// (v * 255 / max), whatever the width of its mask.
class Channel {
 public:
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask_ == 0) return;
    shift_ = std::countr_zero(mask_);
    const int width = std::bit_width(mask_ >> shift_);
    max_ = (std::uint64_t{1} << width) - 1;
    if (width <= 16) {
      table_.resize(max_ + 1);
      for (std::uint64_t v = 0; v <= max_; ++v) table_[v] = Scale(v);
    }
  }

  uchar Of(std::uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const std::uint32_t v = (pixel & mask_) >> shift_;
    return table_.empty() ? Scale(v) : table_[v];
  }

 private:
  uchar Scale(std::uint64_t v) const { return static_cast<uchar>((v * 255 + max_ / 2) / max_); }

  std::uint32_t mask_;
  int shift_ = 0;
  std::uint64_t max_ = 0;
  std::vector<uchar> table_;
};

struct Layout {
  int width = 0;
  int height = 0;
  bool bottomUp = true;
  uchar* bits = nullptr;
  qsizetype bytesPerLine = 0;
  // 1 for a grey picture, whose pixels are the palette's indexes; else 3.
  int pixelBytes = 3;

  uchar* Row(std::int64_t fileRow) const {
    const std::int64_t y = bottomUp ? height - 1 - fileRow : fileRow;
    return bits + y * bytesPerLine;
  }
};

// The rows of an uncompressed bitmap in its file.
struct FileRows {
  Source& source;
  std::int64_t start;     // where the first row begins
  std::int64_t stride;    // from one row to the next, padding included
  std::int64_t rowBytes;  // what a row's pixels take, padding excluded
};

template <typename ConvertRow>
void ForEachRow(const Layout& out, const FileRows& rows, ConvertRow convert) {
  const std::int64_t perRead = std::max<std::int64_t>(1, rows.source.ReadSize() / rows.stride);
  for (std::int64_t first = 0; first < out.height; first += perRead) {
    const std::int64_t count = std::min<std::int64_t>(perRead, out.height - first);
    // The last row's padding may be missing from the file.
    const uchar* block = rows.source.Read(rows.start + first * rows.stride,
                                          (count - 1) * rows.stride + rows.rowBytes);
    for (std::int64_t r = 0; r < count; ++r) convert(block + r * rows.stride, out.Row(first + r));
  }
}

// Rows whose bytes are the picture's as they stand (a grey scan's), laid
// from the file straight into the picture's rows, each row's padding into a
// scrap so the picture's own is left as it was.
void CopyRowsStraight(const Layout& out, const FileRows& rows) {
  const std::int64_t pad = rows.stride - rows.rowBytes;
  std::vector<uchar> scrap(static_cast<std::size_t>(pad));
  const std::int64_t perRead = std::max<std::int64_t>(1, rows.source.ReadSize() / rows.stride);
  std::vector<iovec> spans;
  for (std::int64_t first = 0; first < out.height; first += perRead) {
    const std::int64_t count = std::min<std::int64_t>(perRead, out.height - first);
    spans.clear();
    for (std::int64_t r = first; r < first + count; ++r) {
      spans.push_back({out.Row(r), static_cast<std::size_t>(rows.rowBytes)});
      // The last row's padding may be missing from the file.
      if (pad > 0 && r + 1 < out.height) spans.push_back({scrap.data(), scrap.size()});
    }
    rows.source.ReadInto(rows.start + first * rows.stride, spans);
  }
}

// The row converters below hand `visit` the conversion of one file row into
// one picture row, and `visit` applies it: to every row of the file, or to
// the one row a start-up asks for before the rest.

template <typename Visit>
void ConvertGrey(int width, Visit visit) {
  const auto w = static_cast<std::size_t>(width);
  visit([w](const uchar* src, uchar* dst) { std::memcpy(dst, src, w); });
}

void PutIndex(uchar* dst, const Palette& palette, unsigned index) {
  const Rgb& c = palette[index];
  dst[0] = c.r;
  dst[1] = c.g;
  dst[2] = c.b;
}

template <typename Visit>
void ConvertIndexed(int w, int bpp, const Palette& palette, Visit visit) {
  switch (bpp) {
    case 1:
      visit([&](const uchar* src, uchar* dst) {
        for (int x = 0; x < w; ++x, dst += 3)
          PutIndex(dst, palette, (src[x >> 3] >> (7 - (x & 7))) & 1);
      });
      break;
    case 4:
      visit([&](const uchar* src, uchar* dst) {
        for (int x = 0; x < w; ++x, dst += 3) {
          const uchar pair = src[x >> 1];
          PutIndex(dst, palette, (x & 1) ? pair & 0x0f : pair >> 4);
        }
      });
      break;
    default: {
      // The colours packed in one word each: one load a pixel instead of three
      // on the path every grey scan takes.
      std::array<std::uint32_t, 256> packed;
      for (std::size_t i = 0; i < packed.size(); ++i) {
        packed[i] = std::uint32_t{palette[i].r} | std::uint32_t{palette[i].g} << 8 |
                    std::uint32_t{palette[i].b} << 16;
      }
      // Captured by value: a byte store could alias anything reached by
      // reference, which would reload it for every pixel.
      visit([w, table = packed.data()](const uchar* src, uchar* dst) {
        int x = 0;
        // Four pixels leave as three words instead of twelve bytes.
        for (; x + 4 <= w; x += 4, dst += 12) {
          const std::uint32_t c0 = table[src[x]];
          const std::uint32_t c1 = table[src[x + 1]];
          const std::uint32_t c2 = table[src[x + 2]];
          const std::uint32_t c3 = table[src[x + 3]];
          PutLe32(dst, c0 | c1 << 24);
          PutLe32(dst + 4, c1 >> 8 | c2 << 16);
          PutLe32(dst + 8, c2 >> 16 | c3 << 8);
        }
        for (; x < w; ++x, dst += 3) {
          const std::uint32_t c = table[src[x]];
          dst[0] = static_cast<uchar>(c);
          dst[1] = static_cast<uchar>(c >> 8);
          dst[2] = static_cast<uchar>(c >> 16);
        }
      });
      break;
    }
  }
}

// One row of 24-bit pixels from blue, green, red to red, green, blue: the
// path every colour scan takes, where a byte at a time costs more than
// reading the sheet's file.
void SwapBlueAndRedBytewise(const uchar* src, uchar* dst, int from, int w) {
  src += 3 * from;
  dst += 3 * from;
  for (int x = from; x < w; ++x, src += 3, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

#if defined(__x86_64__)
// Five pixels a shuffle. Each store writes 16 bytes for 15: the extra byte is
// the next pixel's, written again after, and both rows have room for it as
// long as a sixth pixel follows.
__attribute__((target("ssse3"))) void SwapBlueAndRedSsse3(const uchar* src, uchar* dst, int w) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int x = 0;
  for (; x + 6 <= w; x += 5) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), _mm_shuffle_epi8(pixels, order));
  }
  SwapBlueAndRedBytewise(src, dst, x, w);
}
#endif

void SwapBlueAndRed(const uchar* src, uchar* dst, int w) {
#if defined(__x86_64__)
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) {
    SwapBlueAndRedSsse3(src, dst, w);
    return;
  }
#endif
  SwapBlueAndRedBytewise(src, dst, 0, w);
}

template <typename Visit>
void ConvertTrueColour(int w, int bpp, std::uint32_t redMask, std::uint32_t greenMask,
                       std::uint32_t blueMask, Visit visit) {
  if (bpp == 24 || (bpp == 32 && redMask == 0xff0000 && greenMask == 0xff00 && blueMask == 0xff)) {
    // Blue, green, red in the file; the fourth byte of a 32-bit pixel is unused.
    if (bpp == 24) {
      visit([w](const uchar* src, uchar* dst) { SwapBlueAndRed(src, dst, w); });
      return;
    }
    visit([w](const uchar* src, uchar* dst) {
      for (int x = 0; x < w; ++x, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    });
    return;
  }
  const Channel red(redMask);
  const Channel green(greenMask);
  const Channel blue(blueMask);
  if (bpp == 16) {
    visit([&](const uchar* src, uchar* dst) {
      for (int x = 0; x < w; ++x, src += 2, dst += 3) {
        const std::uint32_t v = Le16(src);
        dst[0] = red.Of(v);
        dst[1] = green.Of(v);
        dst[2] = blue.Of(v);
      }
    });
  } else {
    visit([&](const uchar* src, uchar* dst) {
      for (int x = 0; x < w; ++x, src += 4, dst += 3) {
        const std::uint32_t v = Le32(src);
        dst[0] = red.Of(v);
        dst[1] = green.Of(v);
        dst[2] = blue.Of(v);
      }
    });
  }
}

// Run-length coded pixels (bottom-up only). The format leaves pixels that the
// stream skips (by a delta, an early end of line or an early end of the
// bitmap) undefined; they are black here, and so is everything after a stream
// that ends without its end-of-bitmap mark. Runs reaching past the right edge
// are cut at the edge rather than wrapped into the next row, and nothing is
// written once the position has left the picture.
void DecodeRle(const Layout& out, const uchar* p, const uchar* end, bool fourBit,
               const Palette& palette) {
  const std::int64_t width = out.width;
  std::int64_t x = 0;
  std::int64_t y = 0;
  // Index of the n-th pixel of a run whose bytes are `data`.
  auto indexAt = [fourBit](const uchar* data, std::int64_t n) -> unsigned {
    if (!fourBit) return data[n];
    const uchar pair = data[n >> 1];
    return (n & 1) ? pair & 0x0f : pair >> 4;
  };
  const int step = out.pixelBytes;
  auto put = [&out, &palette, step](std::int64_t px, std::int64_t py, unsigned index) {
    uchar* dst = out.Row(py) + step * px;
    if (step == 1) {
      *dst = static_cast<uchar>(index);
    } else {
      PutIndex(dst, palette, index);
    }
  };
  while (y < out.height && end - p >= 2) {
    const unsigned count = p[0];
    const unsigned code = p[1];
    p += 2;
    if (count > 0) {
      // Encoded run: `code` holds one index (8-bit) or two alternating ones (4-bit).
      const std::int64_t visible = std::clamp<std::int64_t>(width - x, 0, count);
      for (std::int64_t i = 0; i < visible; ++i) {
        put(x + i, y, fourBit ? ((i & 1) ? code & 0x0f : code >> 4) : code);
      }
      x += count;
      continue;
    }
    if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of bitmap
      return;
    } else if (code == 2) {  // delta
      if (end - p < 2) return;
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // absolute run of `code` pixels, padded to a 16-bit boundary
      const std::int64_t bytes = fourBit ? (code + 1) / 2 : code;
      const std::int64_t padded = bytes + (bytes & 1);
      const std::int64_t available = std::min<std::int64_t>(bytes, end - p);
      const std::int64_t pixels = fourBit ? std::min<std::int64_t>(code, 2 * available) : available;
      const std::int64_t visible = std::clamp<std::int64_t>(width - x, 0, pixels);
      for (std::int64_t i = 0; i < visible; ++i) put(x + i, y, indexAt(p, i));
      if (available < bytes) return;
      x += code;
      p += std::min<std::int64_t>(padded, end - p);
    }
  }
}

// Hands `visit` the conversion of an uncompressed bitmap's rows.
template <typename Visit>
void ConvertRows(const PixelPlan& plan, Visit visit) {
  const unsigned bpp = plan.header.bpp;
  if (plan.grey) {
    ConvertGrey(plan.width, visit);
  } else if (bpp <= 8) {
    ConvertIndexed(plan.width, static_cast<int>(bpp), plan.palette, visit);
  } else {
    ConvertTrueColour(plan.width, static_cast<int>(bpp), plan.masks.red, plan.masks.green,
                      plan.masks.blue, visit);
  }
}

}  // namespace

void DecodePixels(const PixelPlan& plan, Source& source, uchar* bits, qsizetype bytesPerLine) {
  if (plan.Empty()) return;
  const Layout out{plan.width, plan.rows, plan.bottomUp, bits, bytesPerLine, plan.grey ? 1 : 3};
  if (plan.header.Rle()) {
    std::memset(out.bits, 0, static_cast<std::size_t>(bytesPerLine) * plan.rows);
    const std::int64_t size = source.Size();
    const uchar* codes = source.Read(plan.pixelStart, size - plan.pixelStart);
    DecodeRle(out, codes, codes + (size - plan.pixelStart), plan.header.compression == kBiRle4,
              plan.palette);
    return;
  }
  const FileRows fileRows{source, plan.pixelStart, plan.stride, plan.rowBytes};
  if (plan.grey) {
    CopyRowsStraight(out, fileRows);
    return;
  }
  ConvertRows(plan, [&](auto convert) { ForEachRow(out, fileRows, convert); });
}

void ConvertRow(const PixelPlan& plan, const uchar* src, uchar* out) {
  ConvertRows(plan, [&](auto convert) { convert(src, out); });
}

}  // namespace zubrelt::bmp
