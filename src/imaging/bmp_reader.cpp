#include "imaging/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "imaging/picture_memory.h"
#include "platform/error.h"
#include "platform/files.h"

namespace zubrelt {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kCoreHeaderSize = 12;
constexpr std::int64_t kInfoHeaderSize = 40;

[[noreturn]] void Invalid() { throw Error(QStringLiteral("位图图象无效")); }
[[noreturn]] void Truncated() { throw Error(QStringLiteral("读流发生错误")); }

Error CannotOpen(const QString& displayName) {
  return Error::Format(QStringLiteral("不能打开文件 %s"), displayName);
}

// Enough of the start of a file for every header and the largest palette.
constexpr std::int64_t kHeadWindow = 4096;

// Where the bytes of a bitmap come from.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::int64_t Size() const = 0;
  // How many bytes one Read should fetch at most, when the reader can choose.
  virtual std::int64_t ReadSize() const = 0;
  // Bytes [offset, offset + length), which lie inside Size(); good until the
  // next Read.
  virtual const uchar* Read(std::int64_t offset, std::int64_t length) = 0;
  // The bytes from `offset` on, laid into the spans of `into` in order, each
  // filled whole; they lie inside Size().
  virtual void ReadInto(std::int64_t offset, std::span<const iovec> into) {
    std::int64_t length = 0;
    for (const iovec& span : into) length += static_cast<std::int64_t>(span.iov_len);
    const uchar* from = Read(offset, length);
    for (const iovec& span : into) {
      std::memcpy(span.iov_base, from, span.iov_len);
      from += span.iov_len;
    }
  }
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(const QByteArray& bytes)
      : data_(reinterpret_cast<const uchar*>(bytes.constData())), size_(bytes.size()) {}
  std::int64_t Size() const override { return size_; }
  std::int64_t ReadSize() const override { return std::numeric_limits<std::int64_t>::max(); }
  const uchar* Read(std::int64_t offset, std::int64_t) override { return data_ + offset; }

 private:
  const uchar* data_;
  std::int64_t size_;
};

// A regular file read a block of rows at a time: an A4 sheet is never held
// in memory a second time beside its decoded picture.
class FileSource final : public Source {
 public:
  FileSource(const std::string& fsPath, const QString& displayName) : displayName_(displayName) {
    fd_ = open(fsPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = info.st_size;
  }
  ~FileSource() override {
    if (fd_ >= 0) close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool Opened() const { return fd_ >= 0; }
  bool Regular() const { return size_ >= 0; }
  std::int64_t Size() const override { return size_; }
  std::int64_t ReadSize() const override { return std::int64_t{1} << 20; }
  const uchar* Read(std::int64_t offset, std::int64_t length) override {
    buffer_.resize(static_cast<std::size_t>(length));
    std::int64_t got = 0;
    while (got < length) {
      const ssize_t n = pread(fd_, buffer_.data() + got, static_cast<std::size_t>(length - got),
                              static_cast<off_t>(offset + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw CannotOpen(displayName_);
      }
      // The file became shorter than it was when opened.
      if (n == 0) Truncated();
      got += n;
    }
    return buffer_.data();
  }
  // Straight from the file into the spans: the bytes are copied once, not
  // into a buffer first and from there again.
  void ReadInto(std::int64_t offset, std::span<const iovec> into) override {
    std::vector<iovec> left(into.begin(), into.end());
    std::size_t first = 0;
    while (first < left.size()) {
      const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
      const ssize_t n = preadv(fd_, left.data() + first, count, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw CannotOpen(displayName_);
      }
      if (n == 0) Truncated();
      offset += n;
      // Past the spans the read filled, into the one it stopped inside.
      auto done = static_cast<std::size_t>(n);
      while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
      if (done > 0) {
        left[first].iov_base = static_cast<uchar*>(left[first].iov_base) + done;
        left[first].iov_len -= done;
      }
    }
  }

 private:
  QString displayName_;
  int fd_ = -1;
  std::int64_t size_ = -1;
  std::vector<uchar> buffer_;
};

std::uint32_t Le16(const uchar* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }

std::uint32_t Le32(const uchar* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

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

struct Rgb {
  uchar r = 0;
  uchar g = 0;
  uchar b = 0;
};

// Every possible index has an entry; those the file's palette does not reach
// stay black, so a stray index can never read past the palette.
using Palette = std::array<Rgb, 256>;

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

struct ColourMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};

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

// The picture the plan's pixels go into, not yet written.
QImage NewPictureFor(const PixelPlan& plan) {
  if (plan.Empty()) return QImage();
  QImage image = NewPicture(plan.width, plan.rows,
                            plan.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (image.isNull()) throw std::bad_alloc();
  // Kept on the picture for whoever needs the scan's size on paper (the
  // photo finder); Qt keeps its own default when a value is 0.
  image.setDotsPerMeterX(plan.header.perMetreX);
  image.setDotsPerMeterY(plan.header.perMetreY);
  return image;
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

// Writes every pixel of the plan into `image`, which NewPictureFor made and
// nobody else writes.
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

}  // namespace

struct BmpFile::State {
  std::unique_ptr<Source> source;
  // A file that is not a regular one (a pipe), read whole, as it comes.
  QByteArray whole;
  PixelPlan plan;
  QImage picture;
  uchar* bits = nullptr;
  bool decoded = false;
  // A packed row converted whole, for ReadRow's span of it.
  std::vector<uchar> row;
};

BmpFile::BmpFile(std::unique_ptr<State> state) : state_(std::move(state)) {
  State& st = *state_;
  st.plan = ReadPlan(*st.source);
  st.picture = NewPictureFor(st.plan);
  // Taken while the picture is nobody else's, so no copy is ever written.
  if (!st.picture.isNull()) st.bits = st.picture.bits();
}

BmpFile::~BmpFile() = default;
BmpFile::BmpFile(BmpFile&&) noexcept = default;

BmpFile BmpFile::Open(const std::string& fsPath, const QString& displayName) {
  auto state = std::make_unique<State>();
  auto file = std::make_unique<FileSource>(fsPath, displayName);
  if (!file->Opened()) throw CannotOpen(displayName);
  if (file->Regular()) {
    state->source = std::move(file);
  } else {
    if (!ReadWholeFile(fsPath, state->whole)) throw CannotOpen(displayName);
    state->source = std::make_unique<MemorySource>(state->whole);
  }
  return BmpFile(std::move(state));
}

BmpFile BmpFile::FromBytes(const QByteArray& bytes) {
  auto state = std::make_unique<State>();
  state->whole = bytes;
  state->source = std::make_unique<MemorySource>(state->whole);
  return BmpFile(std::move(state));
}

const QImage& BmpFile::Picture() const { return state_->picture; }

bool BmpFile::ReadsRows() const { return !state_->picture.isNull() && !state_->plan.header.Rle(); }

void BmpFile::ReadRow(int y, uchar* out) { ReadRow(y, 0, state_->plan.width, out); }

void BmpFile::ReadRow(int y, int first, int count, uchar* out) {
  State& st = *state_;
  const PixelPlan& plan = st.plan;
  const std::int64_t fileRow = plan.bottomUp ? plan.rows - 1 - y : y;
  const std::int64_t rowStart = plan.pixelStart + fileRow * plan.stride;
  const unsigned bpp = plan.header.bpp;
  const int outBytes = plan.grey ? 1 : 3;
  if (bpp >= 8) {
    // Whole bytes a pixel: the span alone, converted as a row that narrow.
    PixelPlan span = plan;
    span.width = count;
    const std::int64_t pixelBytes = bpp / 8;
    const uchar* src = st.source->Read(rowStart + first * pixelBytes, count * pixelBytes);
    ConvertRows(span, [&](auto convert) { convert(src, out); });
    return;
  }
  // Pixels packed into bytes: the whole row, then the span of it.
  st.row.resize(static_cast<std::size_t>(plan.width) * outBytes);
  const uchar* src = st.source->Read(rowStart, plan.rowBytes);
  ConvertRows(plan, [&](auto convert) { convert(src, st.row.data()); });
  std::memcpy(out, st.row.data() + static_cast<std::size_t>(first) * outBytes,
              static_cast<std::size_t>(count) * outBytes);
}

void BmpFile::DecodeAll() {
  State& st = *state_;
  if (st.decoded) return;
  st.decoded = true;
  try {
    DecodePixels(st.plan, *st.source, st.bits, st.picture.bytesPerLine());
  } catch (...) {
    // Whatever the memory held before must never be shown as the sheet.
    if (st.bits != nullptr) {
      std::memset(st.bits, 0xff, static_cast<std::size_t>(st.picture.sizeInBytes()));
    }
    throw;
  }
}

QImage DecodeBmp(const QByteArray& bytes) {
  BmpFile file = BmpFile::FromBytes(bytes);
  file.DecodeAll();
  return file.Picture();
}

QImage LoadBmpFile(const std::string& fsPath, const QString& displayName) {
  BmpFile file = BmpFile::Open(fsPath, displayName);
  file.DecodeAll();
  return file.Picture();
}

}  // namespace zubrelt
