/*
 * Checks the bitmap reader against files assembled byte by byte. A test fills a Fixture, Build
 * turns it into file bytes, and ExpectPicture or DecodeError compares the outcome with pixels or
 * an error text worked out by hand. ExpectRowsAsDecoded then reads the same bytes row by row and
 * compares them with the whole decode, so it shows agreement and leaves correctness to
 * ExpectPicture. Expected pixels are listed top row first, while pixel bytes stand in file order,
 * which is bottom row first unless the height is negative. Filler such as 0xee marks bytes that
 * must not show up in the picture.
 */
#include "imaging/bmp_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

// The two texts separate the kinds of refusal: kInvalid for headers that say something unsupported
// or impossible, kReadError for data that ends before what the headers promise.
const QString kInvalid = QStringLiteral("位图图象无效");
const QString kReadError = QStringLiteral("读流发生错误");

// The values as they stand in the compression field of the bitmap header.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitfields = 3;

// Ints rather than bytes, so that a failed comparison prints numbers and not characters.
struct Px {
  int r, g, b;
  bool operator==(const Px&) const = default;
};
constexpr Px kBlack{0, 0, 0};

// GoogleTest finds this operator when it prints a vector of Px; without it a mismatch would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// Low byte first, as the format stores its numbers. Bits above the sixteenth are dropped, and
// Put32 relies on this order: 0x00123456 comes out as 56 34 12 00.
void Put16(QByteArray& b, std::uint32_t v) {
  b.append(static_cast<char>(v & 0xff));
  b.append(static_cast<char>((v >> 8) & 0xff));
}
void Put32(QByteArray& b, std::uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

// Everything that goes into a bitmap file, laid out exactly as given: the
// pixel bytes are written by each test by hand, padding included.
struct Fixture {
  // Chooses the header version: 12 is the core header with its own short layout, 40 the plain info
  // header, and larger ones carry the masks inside.
  int infoSize = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  int planes = 1;
  int bpp = 24;
  std::uint32_t compression = kRgb;
  std::vector<std::uint32_t> masks;  // written after a 40-byte header, or inside a larger one
  std::vector<Px> palette;
  // Can be set apart from the palette, so that a header may claim more or fewer entries than the
  // file holds.
  std::optional<std::uint32_t> colorsUsed;  // default: palette.size()
  std::optional<std::uint32_t> offBits;     // default: right after the palette
  QByteArray gap;                           // bytes between palette and pixels
  QByteArray pixels;
  std::int32_t perMetreX = 2835, perMetreY = 2835;  // the scan's resolution
};

// Nothing is checked for consistency here, so tests can describe contradictory files. The header
// and palette are built before the 14-byte file header, because the pixel offset written there
// depends on their sizes.
QByteArray Build(const Fixture& f) {
  QByteArray info;
  if (f.infoSize == 12) {
    // The core header has 16-bit sizes and no fields for compression, resolution or number of
    // colours, so those members of the Fixture have no effect with it.
    Put32(info, 12);
    Put16(info, static_cast<std::uint32_t>(f.width));
    Put16(info, static_cast<std::uint32_t>(f.height));
    Put16(info, static_cast<std::uint32_t>(f.planes));
    Put16(info, static_cast<std::uint32_t>(f.bpp));
  } else {
    Put32(info, static_cast<std::uint32_t>(f.infoSize));
    Put32(info, static_cast<std::uint32_t>(f.width));
    // A negative height is stored as two's complement: -3 becomes 0xfffffffd.
    Put32(info, static_cast<std::uint32_t>(f.height));
    Put16(info, static_cast<std::uint32_t>(f.planes));
    Put16(info, static_cast<std::uint32_t>(f.bpp));
    Put32(info, f.compression);
    Put32(info, static_cast<std::uint32_t>(f.pixels.size()));
    Put32(info, static_cast<std::uint32_t>(f.perMetreX));
    Put32(info, static_cast<std::uint32_t>(f.perMetreY));
    Put32(info, f.colorsUsed.value_or(static_cast<std::uint32_t>(f.palette.size())));
    Put32(info, 0);
    if (f.infoSize > 40) {
      // A 52-byte header has room for three masks, (52 - 40) / 4, and larger ones get four. Where
      // the test lists only three, the fourth is written as 0.
      const int maskCount = std::min(4, (f.infoSize - 40) / 4);
      for (int i = 0; i < maskCount; ++i) {
        Put32(info, i < static_cast<int>(f.masks.size()) ? f.masks[i] : 0);
      }
    }
    // At 40 bytes the header is already complete and nothing is added; at 108 the fields and four
    // masks make 56 bytes, leaving 52 of filler.
    info.append(QByteArray(f.infoSize - info.size(), '\x5a'));  // filler: never read
    // After a 40-byte header the masks are a separate block. Appending them to info makes them
    // count towards the default pixel offset: 14 + 40 + 12 = 66.
    if (f.infoSize == 40) {
      for (std::uint32_t m : f.masks) Put32(info, m);
    }
  }
  QByteArray palette;
  for (const Px& p : f.palette) {
    palette.append(static_cast<char>(p.b));
    palette.append(static_cast<char>(p.g));
    palette.append(static_cast<char>(p.r));
    // Palette entries are blue, green, red and a spare byte, but the core header's entries have
    // only the three colours.
    if (f.infoSize != 12) palette.append('\0');
  }
  const auto defaultOffset =
      static_cast<std::uint32_t>(14 + info.size() + palette.size() + f.gap.size());
  QByteArray file("BM");
  // The size field gives the true length of the file even when offBits overrides the offset, since
  // it is worked out from the default one.
  Put32(file, static_cast<std::uint32_t>(defaultOffset + f.pixels.size()));
  Put32(file, 0);
  Put32(file, f.offBits.value_or(defaultOffset));
  return file + info + palette + f.gap + f.pixels;
}

// Reads three bytes a pixel, so the image has to be Format_RGB888. Rows are fetched with
// constScanLine because Qt pads them to four bytes, and a straight walk through the memory would
// drift.
std::vector<Px> PixelsOf(const QImage& image) {
  std::vector<Px> out;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
      out.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  return out;
}

// Decodes and checks size, format and every pixel (top row first).
void ExpectPicture(const QByteArray& bmp, int width, int height, const std::vector<Px>& expected) {
  QImage image;
  try {
    image = DecodeBmp(bmp);
  } catch (const Error& e) {
    // FAIL, like the ASSERTs below, leaves only this helper; the calling test carries on after it.
    FAIL() << "unexpected error: " << e.what();
  }
  ASSERT_EQ(image.format(), QImage::Format_RGB888);
  ASSERT_EQ(image.width(), width);
  ASSERT_EQ(image.height(), height);
  EXPECT_EQ(PixelsOf(image), expected);
}

// Read a row at a time before the whole is decoded, the rows are the decoded
// picture's; a run-length coded bitmap has no rows to read.
void ExpectRowsAsDecoded(const QByteArray& bmp) {
  // Throws for a bitmap that is refused, so this helper is for files that decode.
  const QImage decoded = DecodeBmp(bmp);
  BmpFile file = BmpFile::FromBytes(bmp);
  ASSERT_EQ(file.Picture().size(), decoded.size());
  ASSERT_EQ(file.Picture().format(), decoded.format());
  // Byte 30 is the low byte of the compression field: 14 bytes of file header and 16 of info
  // header come before it. A core header has no such field, and the core header tests do not call
  // this helper.
  const bool rle = bmp.size() > 30 && (bmp[30] == 1 || bmp[30] == 2);
  ASSERT_EQ(file.ReadsRows(), !rle);
  if (!rle) {
    const int depth = decoded.format() == QImage::Format_Grayscale8 ? 1 : 3;
    const auto rowBytes = static_cast<std::size_t>(decoded.width() * depth);
    // Last row first: the file's order is not the picture's.
    for (int y = decoded.height() - 1; y >= 0; --y) {
      // The buffer starts out as 0xab, so a byte that ReadRow leaves unwritten shows as a
      // difference unless the picture happens to hold that value there.
      std::vector<uchar> row(rowBytes + 16, 0xab);
      file.ReadRow(y, row.data());
      EXPECT_EQ(std::memcmp(row.data(), decoded.constScanLine(y), rowBytes), 0) << "row " << y;
      // A span of it: from the second pixel on, all but the last.
      const int first = std::min(1, decoded.width() - 1);
      // A width of 10 gives first 1 and count 8, pixels 1 to 8. A width of 1 gives first 0 and
      // count 1, so the span is never empty. Below eight bits a pixel, starting at pixel 1 means
      // starting inside a byte.
      const int count = std::max(1, decoded.width() - first - 1);
      std::vector<uchar> span(static_cast<std::size_t>(count * depth) + 16, 0xab);
      file.ReadRow(y, first, count, span.data());
      EXPECT_EQ(std::memcmp(span.data(), decoded.constScanLine(y) + first * depth,
                            static_cast<std::size_t>(count * depth)),
                0)
          << "span of row " << y;
    }
  }
  // Comes after the row reads on purpose: they must leave the file in a state from which the whole
  // can still be decoded. For run-length coded files this is the only comparison of pixels.
  file.DecodeAll();
  EXPECT_EQ(file.Picture(), decoded);
}

// A successful decode gives a text too, so a case that should have failed shows up as a plain
// mismatch of strings.
QString DecodeError(const QByteArray& bmp) {
  try {
    DecodeBmp(bmp);
  } catch (const Error& e) {
    return e.text();
  }
  return QStringLiteral("<no error>");
}

// Within each of these colours the three channels differ, so swapped red and blue cannot go
// unnoticed.
const Px kA{10, 20, 30};
const Px kB{200, 100, 50};
const Px kC{1, 2, 3};
const Px kD{255, 254, 253};

TEST(DecodeBmp, OneBitPaletteUnpacksBitsFromTheHighEnd) {
  Fixture f;
  f.width = 10;  // two bytes of bits per row, padded to four
  f.height = 2;
  f.bpp = 1;
  f.palette = {kA, kB};
  f.pixels = Bytes({0b10100000, 0b01000000, 0xee, 0xee,                    // bottom row
                    0b01100001, 0b10000000, 0xee, 0xee});                  // top row
  // The top row's bytes read 0 1 1 0 0 0 0 1 and then 1 0, with 0 for kA and 1 for kB. The last
  // six bits of the second byte lie past the width and are ignored.
  ExpectPicture(Build(f), 10, 2, {kA, kB, kB, kA, kA, kA, kA, kB, kB, kA,  //
                                  kB, kA, kB, kA, kA, kA, kA, kA, kA, kB});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, FourBitPaletteWithIndexPastThePaletteGivesBlack) {
  Fixture f;
  f.width = 3;
  f.height = 2;
  f.bpp = 4;
  f.palette = {kA, kB, kC, kD};                // four entries of sixteen possible
  f.pixels = Bytes({0x05, 0x2f, 0xee, 0xee,    // bottom: 0 5 2
                    0x13, 0x2e, 0xee, 0xee});  // top: 1 3 2
  // The high half of a byte is the left pixel: 0x13, 0x2e gives 1 3 2, and the final e is padding.
  // Index 5 in the bottom row lies past the four entries and comes out black.
  ExpectPicture(Build(f), 3, 2, {kB, kD, kC, kA, kBlack, kC});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, EightBitPaletteWithRowPadding) {
  Fixture f;
  f.width = 5;
  f.height = 2;
  f.bpp = 8;
  f.palette = {kA, kB, kC};
  f.colorsUsed = 0;  // means 256 entries; the file holds only three before the pixels
  // The offset 14 + 40 + 12 = 66 leaves room for three entries of four bytes, whatever the count
  // claims. Index 200 therefore has no entry and becomes black.
  f.offBits = 14 + 40 + 3 * 4;
  f.pixels = Bytes({2, 1, 0, 200, 2, 0xee, 0xee, 0xee,  //
                    0, 0, 1, 1, 2, 0xee, 0xee, 0xee});
  ExpectPicture(Build(f), 5, 2, {kA, kA, kB, kB, kC, kC, kB, kA, kBlack, kC});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, TwentyFourBitSwapsBlueAndRedAndSkipsPadding) {
  Fixture f;
  f.width = 3;
  f.height = 2;
  // Three pixels take 9 bytes and a row is filled up to a multiple of four, 12. The bytes 1 2 3
  // are blue, green, red and give the pixel {3, 2, 1}.
  f.pixels = Bytes({1,  2,  3,  4,  5,  6,  7,  8,  9,  0xee, 0xee, 0xee,  //
                    11, 12, 13, 14, 15, 16, 17, 18, 19, 0xee, 0xee, 0xee});
  ExpectPicture(Build(f), 3, 2,
                {{13, 12, 11}, {16, 15, 14}, {19, 18, 17}, {3, 2, 1}, {6, 5, 4}, {9, 8, 7}});
  ExpectRowsAsDecoded(Build(f));
}

// The header's pixels per metre travel on the picture (the photo finder
// reads the scan's resolution there); where the header gives none, the
// picture keeps Qt's own default.
TEST(DecodeBmp, KeepsTheScansResolutionOnThePicture) {
  // Asked of Qt instead of written as a number, so the test holds for whatever default Qt uses.
  const int qtDefault = QImage(1, 1, QImage::Format_RGB888).dotsPerMeterX();
  struct Case {
    int infoSize;
    std::int32_t x, y;
    int expectX, expectY;
  };
  // The first case has different values for x and y, so mixed-up axes would show; 11811 pixels per
  // metre are 300 per inch. In the last case the resolution never reaches the file, as Build
  // writes none into a core header.
  for (const Case& c :
       {Case{.infoSize = 40, .x = 11811, .y = 7874, .expectX = 11811, .expectY = 7874},
        Case{.infoSize = 124, .x = 5906, .y = 5906, .expectX = 5906, .expectY = 5906},
        Case{.infoSize = 40, .x = 0, .y = 0, .expectX = qtDefault, .expectY = qtDefault},
        Case{.infoSize = 12, .x = 11811, .y = 11811, .expectX = qtDefault, .expectY = qtDefault}}) {
    Fixture f;
    f.infoSize = c.infoSize;
    f.width = 1;
    f.height = 1;
    f.perMetreX = c.x;
    f.perMetreY = c.y;
    f.pixels = Bytes({1, 2, 3, 0});
    const QImage image = DecodeBmp(Build(f));
    ASSERT_FALSE(image.isNull()) << c.infoSize;
    EXPECT_EQ(image.dotsPerMeterX(), c.expectX) << c.infoSize << " " << c.x;
    EXPECT_EQ(image.dotsPerMeterY(), c.expectY) << c.infoSize << " " << c.y;
  }
}

TEST(DecodeBmp, TopDownRowsComeInFileOrder) {
  Fixture f;
  f.width = 1;
  f.height = -3;
  f.pixels = Bytes({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0});
  ExpectPicture(Build(f), 1, 3, {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, LastRowWithoutItsPaddingIsAccepted) {
  Fixture f;
  f.width = 1;
  f.height = 2;
  // Two full rows would take 8 bytes. The one left out is only padding of the last row in the
  // file, which is the top row of the picture.
  f.pixels = Bytes({1, 2, 3, 0, 4, 5, 6});
  ExpectPicture(Build(f), 1, 2, {{6, 5, 4}, {3, 2, 1}});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, ThirtyTwoBitIgnoresTheFourthByte) {
  Fixture f;
  f.width = 2;
  f.height = 1;
  f.bpp = 32;
  f.pixels = Bytes({1, 2, 3, 0xff, 4, 5, 6, 0x7f});
  ExpectPicture(Build(f), 2, 1, {{3, 2, 1}, {6, 5, 4}});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, SixteenBitDefaultsToFiveFiveFive) {
  Fixture f;
  f.width = 5;
  f.height = 1;
  f.bpp = 16;
  f.pixels.clear();
  // The top bit is unused in 5-5-5 and must not leak into red.
  for (std::uint32_t v : {0x7c00u, 0x03e0u, 0x001fu, 0x8000u | 0x4210u, 0x0421u})
    Put16(f.pixels, v);
  // Five pixels of two bytes make 10, so two bytes of padding bring the row to 12.
  f.pixels.append(QByteArray(2, '\xee'));
  // 16 of 31 -> 132, 1 of 31 -> 8
  ExpectPicture(Build(f), 5, 1,
                {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 132, 132}, {8, 8, 8}});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, SixteenBitFiveSixFiveMasksInEveryHeaderVersion) {
  // The masks begin at byte 14 + 40 = 54 in every one of these versions, whether they follow the
  // header or belong to it. What changes is where the pixels start: byte 66 for sizes 40 and 52,
  // byte 70 for 56.
  for (int infoSize : {40, 52, 56, 108, 124}) {
    SCOPED_TRACE(infoSize);
    Fixture f;
    f.infoSize = infoSize;
    f.width = 4;
    f.height = 1;
    f.bpp = 16;
    f.compression = kBitfields;
    f.masks = {0xf800, 0x07e0, 0x001f};
    // 0x0400 is green 32, and 32 * 255 / 63 = 129.5 is rounded up. 0x0841 holds red 1, green 2 and
    // blue 1.
    for (std::uint32_t v : {0xf800u, 0x07e0u, 0x0400u, 0x0841u}) Put16(f.pixels, v);
    // 32 of 63 -> 130; 1 of 31 -> 8, 2 of 63 -> 8
    ExpectPicture(Build(f), 4, 1, {{255, 0, 0}, {0, 255, 0}, {0, 130, 0}, {8, 8, 8}});
  }
}

TEST(DecodeBmp, ThirtyTwoBitMasksOfAnyWidthScaleToEightBits) {
  struct Case {
    std::uint32_t red, green, blue;
    std::uint32_t pixel;
    Px expected;
  };
  // A channel is scaled as value * 255 / largest value and rounded: 512 of 1023 gives 127.6, so
  // 128; 3 of 7 gives 109.3, so 109; 1 of 1023 gives 0. A channel whose mask is 0 has no bits and
  // stays 0.
  const Case cases[] = {
      {.red = 0xff0000,
       .green = 0xff00,
       .blue = 0xff,
       .pixel = 0x00123456,
       .expected = {0x12, 0x34, 0x56}},
      // swapped order
      {.red = 0xff,
       .green = 0xff00,
       .blue = 0xff0000,
       .pixel = 0x00123456,
       .expected = {0x56, 0x34, 0x12}},
      {.red = 0x3ff00000,
       .green = 0x000ffc00,
       .blue = 0x000003ff,
       .pixel = (1023u << 20) | (512u << 10) | 1u,
       .expected = {255, 128, 0}},
      // one-bit channels
      {.red = 0x1, .green = 0x2, .blue = 0x4, .pixel = 0x5, .expected = {255, 0, 255}},
      // three bits
      {.red = 0x7,
       .green = 0x38,
       .blue = 0x1c0,
       .pixel = 3u | (7u << 3) | (1u << 6),
       .expected = {109, 255, 36}},
      // sixteen bits, no blue
      {.red = 0xffff0000,
       .green = 0x0000ff00,
       .blue = 0,
       .pixel = 0x8000ff00,
       .expected = {128, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.red);
    Fixture f;
    f.width = 1;
    f.height = 1;
    f.bpp = 32;
    f.compression = kBitfields;
    f.masks = {c.red, c.green, c.blue};
    Put32(f.pixels, c.pixel);
    ExpectPicture(Build(f), 1, 1, {c.expected});
  }
}

TEST(DecodeBmp, CoreHeaderWithThreeBytePalette) {
  Fixture f;
  f.infoSize = 12;
  f.width = 2;
  f.height = 2;
  f.bpp = 8;
  // A core header cannot state a number of colours, so eight bits mean the full 256 entries.
  // Indices 7 and 255 would pick wrong colours if entries were read as four bytes instead of
  // three.
  f.palette = std::vector<Px>(256, kBlack);
  f.palette[0] = kA;
  f.palette[7] = kB;
  f.palette[255] = kC;
  f.pixels = Bytes({7, 0, 0xee, 0xee, 255, 7, 0xee, 0xee});
  ExpectPicture(Build(f), 2, 2, {kC, kB, kB, kA});

  Fixture rgb;
  rgb.infoSize = 12;
  rgb.width = 1;
  rgb.height = 1;
  rgb.pixels = Bytes({1, 2, 3, 0});
  ExpectPicture(Build(rgb), 1, 1, {{3, 2, 1}});
}

TEST(DecodeBmp, CorePaletteCutShortByThePixelOffset) {
  Fixture f;
  f.infoSize = 12;
  f.width = 2;
  f.height = 1;
  f.bpp = 8;
  f.palette = {kA, kB};  // the pixel offset says: two entries only
  // The offset Build writes is 14 + 12 + 2 * 3 = 32, which ends the palette after two entries.
  // Index 2 is then past it and black.
  f.pixels = Bytes({1, 2, 0xee, 0xee});
  ExpectPicture(Build(f), 2, 1, {kB, kBlack});
}

TEST(DecodeBmp, PixelOffsetIsHonouredOrDerived) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> offBits;
    QByteArray gap;
  };
  // Headers and palette end at 14 + 40 + 8 = 62. An offset of 68 beyond that is followed, while 0
  // and 20 point before it and the pixels are taken from 62.
  const Case cases[] = {
      {.name = "gap before the pixels", .offBits = 14 + 40 + 8 + 6, .gap = QByteArray(6, '\x11')},
      {.name = "zero offset", .offBits = 0u, .gap = {}},
      {.name = "offset inside the headers", .offBits = 20u, .gap = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.width = 2;
    f.height = 1;
    f.bpp = 8;
    f.palette = {kA, kB};
    f.offBits = c.offBits;
    f.gap = c.gap;
    f.pixels = Bytes({1, 0, 0xee, 0xee});
    ExpectPicture(Build(f), 2, 1, {kB, kA});
  }
}

TEST(DecodeBmp, Rle8WithRunsDeltaEndOfLineAndAbsoluteRun) {
  Fixture f;
  f.width = 4;
  f.height = 3;
  f.bpp = 8;
  f.compression = kRle8;
  // Entry 0 is black, so pixels that a delta skips are expected black whether they count as index
  // 0 or as never written.
  f.palette = {kBlack, kA, kB, kC, kD};
  // Row numbers count from the bottom, so row 0 is the last line of the expected pixels. In row 2
  // the skip leads from column 1 to column 3, where just one of the five 4s still fits.
  f.pixels = Bytes({
      3, 1, 0, 0,              // row 0: three of 1, end of line
      0, 2, 1, 0,              // delta one to the right
      0, 3, 2, 3, 2, 0,        // absolute 2 3 2, padded to a word
      0, 0,                    // end of line
      1, 3, 0, 2, 2, 0, 5, 4,  // row 2: one 3, skip two, a run of five 4s cut at the edge
      0, 1,                    // end of bitmap
      9, 1,                    // after the end: ignored
  });
  ExpectPicture(Build(f), 4, 3,
                {kC, kBlack, kBlack, kD,  //
                 kBlack, kB, kC, kB,      //
                 kA, kA, kA, kBlack});
  ExpectRowsAsDecoded(Build(f));
}

TEST(DecodeBmp, Rle4WithAlternatingRunsAndOddAbsoluteRun) {
  Fixture f;
  f.width = 5;
  f.height = 2;
  f.bpp = 4;
  f.compression = kRle4;
  f.palette = {kBlack, kA, kB, kC, kD, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
  // A run alternates between the two halves of its byte, the high one first, and an absolute run
  // takes one pixel from each half. In the second row three pixels and a delta of one lead to
  // column 4, where 0x80 supplies its high half, 8.
  f.pixels = Bytes({
      0,
      5,
      0x12,
      0x34,
      0x50,
      0,  // absolute 1 2 3 4 5: three bytes, padded to four
      0,
      0,  // end of line
      3,
      0x67,  // 6 7 6
      0,
      2,
      1,
      0,  // delta one to the right
      1,
      0x80,  // 8
      0,
      1,
  });
  ExpectPicture(Build(f), 5, 2,
                {{6, 6, 6},
                 {7, 7, 7},
                 {6, 6, 6},
                 kBlack,
                 {8, 8, 8},  //
                 kA,
                 kB,
                 kC,
                 kD,
                 {5, 5, 5}});
}

TEST(DecodeBmp, RleRunsAndDeltasPastThePictureAreCut) {
  struct Case {
    const char* name;
    std::uint32_t compression;
    QByteArray stream;
    std::vector<Px> expected;  // 3 x 2
  };
  // The first three expected pixels are the top row, the last three the bottom row, where the
  // stream starts. Pixels beyond an edge are dropped and the position stays outside until an end
  // of line, so the 1, 2 after the run of 200 draws nothing. A stream that ends early is no error
  // here, unlike uncompressed rows: what was decoded stays and the rest is black.
  const Case cases[] = {
      {.name = "run longer than the row does not wrap",
       .compression = kRle8,
       .stream = Bytes({200, 1, 1, 2, 0, 1}),
       .expected = {kBlack, kBlack, kBlack, kA, kA, kA}},
      {.name = "absolute run longer than the row",
       .compression = kRle8,
       .stream = Bytes({0, 5, 1, 1, 1, 1, 1, 0, 1, 2}),
       .expected = {kBlack, kBlack, kBlack, kA, kA, kA}},
      {.name = "delta past the right edge",
       .compression = kRle8,
       .stream = Bytes({0, 2, 250, 0, 2, 1, 0, 0, 1, 2}),
       .expected = {kB, kBlack, kBlack, kBlack, kBlack, kBlack}},
      {.name = "delta past the top then more runs",
       .compression = kRle8,
       .stream = Bytes({1, 2, 0, 2, 0, 255, 3, 1, 0, 0, 3, 1}),
       .expected = {kBlack, kBlack, kBlack, kB, kBlack, kBlack}},
      {.name = "end of line past the top",
       .compression = kRle8,
       .stream = Bytes({0, 0, 0, 0, 0, 0, 3, 1}),
       .expected = {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
      {.name = "stream ends without its end mark",
       .compression = kRle8,
       .stream = Bytes({2, 1}),
       .expected = {kBlack, kBlack, kBlack, kA, kA, kBlack}},
      {.name = "stream ends inside an absolute run",
       .compression = kRle8,
       .stream = Bytes({0, 3, 2}),
       .expected = {kBlack, kBlack, kBlack, kB, kBlack, kBlack}},
      {.name = "stream ends inside a delta",
       .compression = kRle8,
       .stream = Bytes({1, 1, 0, 2, 1}),
       .expected = {kBlack, kBlack, kBlack, kA, kBlack, kBlack}},
      {.name = "four-bit run past the row",
       .compression = kRle4,
       .stream = Bytes({9, 0x12, 0, 1}),
       .expected = {kBlack, kBlack, kBlack, kA, kB, kA}},
      {.name = "four-bit absolute run cut by the end",
       .compression = kRle4,
       .stream = Bytes({0, 6, 0x21}),
       .expected = {kBlack, kBlack, kBlack, kB, kA, kBlack}},
      {.name = "index past the palette",
       .compression = kRle8,
       .stream = Bytes({1, 200, 1, 1, 0, 1}),
       .expected = {kBlack, kBlack, kBlack, kBlack, kA, kBlack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.width = 3;
    f.height = 2;
    // The depth has to match the coding, as RLE8 on four bits and RLE4 on eight are refused.
    f.bpp = c.compression == kRle4 ? 4 : 8;
    f.compression = c.compression;
    f.palette = {kBlack, kA, kB};
    f.pixels = c.stream;
    ExpectPicture(Build(f), 3, 2, c.expected);
  }
}

TEST(DecodeBmp, MatchesAnIndependentWriterOnALargerPicture) {
  // Rows end before, at and after the five-pixel steps of the fast path.
  for (int width : {1, 2, 3, 5, 6, 7, 10, 11, 16, 37, 64}) {
    SCOPED_TRACE(width);
    // The widths also meet every length of padding: 16 pixels make 48 bytes and need none, while
    // 1, 2 and 3 pixels make 3, 6 and 9 bytes and need 1, 2 and 3.
    const QImage picture = test::MakeTestPicture(width, 23, static_cast<unsigned>(width));
    const QImage decoded = DecodeBmp(test::MakeBmp24(picture));
    ASSERT_EQ(decoded.format(), QImage::Format_RGB888);
    EXPECT_EQ(PixelsOf(decoded), PixelsOf(picture));
  }
}

TEST(DecodeBmp, EmptyInputOrEmptyPictureIsTheEmptyPicture) {
  EXPECT_TRUE(DecodeBmp(QByteArray()).isNull());
  // A height of 0 means an empty picture, with or without a width. A width of 0 with rows to fill
  // is an error instead, as ErrorTexts checks.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{4, 0}}) {
    Fixture f;
    f.width = w;
    f.height = h;
    EXPECT_TRUE(DecodeBmp(Build(f)).isNull()) << w << "x" << h;
  }
}

TEST(DecodeBmp, ErrorTexts) {
  Fixture good;
  good.width = 2;
  good.height = 2;
  good.bpp = 8;
  good.palette = {kA, kB};
  good.pixels = Bytes({0, 1, 0, 0, 1, 0, 0, 0});
  const QByteArray goodFile = Build(good);
  // The unchanged file has to decode, otherwise the cases below could fail for a reason other than
  // their own change.
  ASSERT_EQ(DecodeError(goodFile), QStringLiteral("<no error>"));

  // Changes a copy of the Fixture and builds it anew, so sizes and offsets follow the change.
  auto with = [&](auto change) {
    Fixture f = good;
    change(f);
    return Build(f);
  };
  // Overwrites bytes in the finished file and leaves the rest as it was, so the headers can
  // contradict the contents: an offset patched to 256 points past the end of a 70-byte file.
  auto patched = [&](int at, QByteArray bytes) {
    QByteArray b = goodFile;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // Offsets of the palette and pixels in the good file.
  const int paletteAt = 14 + 40;
  // The pixels start at 62 in rows of four bytes, two of them used. As the last row may lack its
  // padding, 62 + 4 + 2 = 68 bytes are enough, and the case cut to 67 is one short.
  const int pixelsAt = paletteAt + 8;

  struct Case {
    const char* name;
    QByteArray bytes;
    QString text;
  };
  const Case cases[] = {
      {.name = "wrong magic", .bytes = patched(0, "BA"), .text = kInvalid},
      {.name = "text file",
       .bytes = QByteArray("hello, world, this is no bitmap at all"),
       .text = kInvalid},
      {.name = "unknown header size", .bytes = patched(14, Bytes({64, 0, 0, 0})), .text = kInvalid},
      {.name = "two planes", .bytes = with([](Fixture& f) { f.planes = 2; }), .text = kInvalid},
      {.name = "two bits a pixel", .bytes = with([](Fixture& f) { f.bpp = 2; }), .text = kInvalid},
      {.name = "sixteen bits in a core header",
       .bytes = with([](Fixture& f) {
         // The core header is accepted with 8 and 24 bits in the tests above, but not with 16.
         f.infoSize = 12;
         f.bpp = 16;
       }),
       .text = kInvalid},
      {.name = "embedded JPEG",
       .bytes = with([](Fixture& f) { f.compression = 4; }),
       .text = kInvalid},
      {.name = "RLE8 on four bits",
       .bytes = with([](Fixture& f) {
         f.compression = kRle8;
         f.bpp = 4;
       }),
       .text = kInvalid},
      {.name = "RLE4 on eight bits",
       .bytes = with([](Fixture& f) { f.compression = kRle4; }),
       .text = kInvalid},
      {.name = "bit fields on 24 bits",
       .bytes = with([](Fixture& f) {
         f.compression = kBitfields;
         f.bpp = 24;
         f.masks = {1, 2, 4};
       }),
       .text = kInvalid},
      {.name = "zero width", .bytes = with([](Fixture& f) { f.width = 0; }), .text = kInvalid},
      {.name = "negative width", .bytes = with([](Fixture& f) { f.width = -2; }), .text = kInvalid},
      {.name = "top-down RLE",
       .bytes = with([](Fixture& f) {
         f.compression = kRle8;
         f.height = -2;
         f.pixels = Bytes({0, 1});
       }),
       .text = kInvalid},
      {.name = "one byte", .bytes = QByteArray("B"), .text = kReadError},
      {.name = "file header only", .bytes = goodFile.left(14), .text = kReadError},
      {.name = "header cut", .bytes = goodFile.left(14 + 20), .text = kReadError},
      {.name = "palette cut", .bytes = goodFile.left(paletteAt + 5), .text = kReadError},
      {.name = "pixels cut by one byte",
       .bytes = goodFile.left(pixelsAt + 4 + 1),
       .text = kReadError},
      {.name = "no pixels", .bytes = goodFile.left(pixelsAt), .text = kReadError},
      {.name = "bit field masks missing",
       .bytes = with([](Fixture& f) {
                  // The three masks take 12 bytes; cutting the file at 14 + 40 + 8 keeps two of
                  // them.
                  f.bpp = 16;
                  f.compression = kBitfields;
                  f.palette.clear();
                  f.pixels.clear();
                }).left(14 + 40 + 8),
       .text = kReadError},
      {.name = "pixel offset past the end",
       .bytes = patched(10, Bytes({0, 1, 0, 0})),
       .text = kReadError},
      {.name = "palette claims four billion entries",
       .bytes = with([](Fixture& f) {
         // At four bytes each the claimed entries come to almost 16 GB, a size that does not fit
         // in 32 bits. The offset of 0 takes away the bound that otherwise shortens a palette, so
         // the reader has to notice that the file ends first.
         f.colorsUsed = 0xffffffffu;
         f.offBits = 0;
       }),
       .text = kReadError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeError(c.bytes), c.text) << c.name;
  }
}

TEST(DecodeBmp, HugeHeadersAreRefusedBeforeAllocating) {
  struct Case {
    std::int32_t width, height;
    int bpp;
    std::uint32_t compression;
    QString text;
  };
  // The budget is 16384 * 16384 = 268,435,456 pixels: exactly that many pass it and one more row
  // does not. The width 134217727 stays two pixels below with two rows. Since a short run-length
  // stream is valid, only the header can give those cases away. The lowest 32-bit height has no
  // positive counterpart, so turning its sign would overflow.
  const Case cases[] = {
      {.width = 60000, .height = 60000, .bpp = 24, .compression = kRgb, .text = kInvalid},
      {.width = 60000, .height = 60000, .bpp = 8, .compression = kRle8, .text = kInvalid},
      // one row past the budget
      {.width = 16384, .height = 16385, .bpp = 4, .compression = kRle4, .text = kInvalid},
      {.width = 2147483647, .height = 1, .bpp = 1, .compression = kRgb, .text = kInvalid},
      // Within the pixel budget, but a row wider than a picture can hold.
      {.width = 134217727, .height = 2, .bpp = 8, .compression = kRle8, .text = kInvalid},
      {.width = 1, .height = -2147483647 - 1, .bpp = 24, .compression = kRgb, .text = kInvalid},
      // Within the budget, but the pixel rows are missing: refused before allocating too.
      {.width = 16384, .height = 16384, .bpp = 32, .compression = kRgb, .text = kReadError},
      {.width = 16384, .height = -16384, .bpp = 1, .compression = kRgb, .text = kReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Fixture f;
    f.width = c.width;
    f.height = c.height;
    f.bpp = c.bpp;
    f.compression = c.compression;
    if (c.bpp <= 8) f.palette = {kA, kB};
    // Far fewer bytes than the rows need: even at one bit a pixel, 16384 rows of 2048 bytes are
    // over 33 million.
    f.pixels = QByteArray(300, '\0');
    EXPECT_EQ(DecodeError(Build(f)), c.text);
  }
}

TEST(LoadBmpFile, ReadsAFileAndNamesAFileThatCannotBeOpened) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage picture = test::MakeTestPicture(5, 3);
  const QString path = dir.filePath(QStringLiteral("sheet.bmp"));
  test::WriteFileBytes(path, test::MakeBmp24(picture));
  // The second argument is the name that goes into error texts, not the path, so any word will do
  // where no error is expected.
  EXPECT_EQ(PixelsOf(LoadBmpFile(QFile::encodeName(path).toStdString(), QStringLiteral("x"))),
            PixelsOf(picture));

  const QString empty = dir.filePath(QStringLiteral("empty.bmp"));
  test::WriteFileBytes(empty, QByteArray());
  // A file of no bytes gives the null picture without an error, just as DecodeBmp does for an
  // empty array.
  EXPECT_TRUE(LoadBmpFile(QFile::encodeName(empty).toStdString(), QStringLiteral("x")).isNull());

  // The second path is the directory itself: it exists, yet has to be reported like a file that is
  // not there.
  for (const QString& missing : {dir.filePath(QStringLiteral("missing.bmp")), dir.path()}) {
    try {
      LoadBmpFile(QFile::encodeName(missing).toStdString(), QStringLiteral("tempyy.bmp"));
      // ADD_FAILURE notes the failure without leaving the test, so the second path is tried as
      // well.
      ADD_FAILURE() << "no error for " << missing.toStdString();
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), QStringLiteral("不能打开文件 tempyy.bmp"));
    }
  }

  const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
  // Starts with the right two letters but ends inside the 14-byte file header, so the text is the
  // read error, which does not name the file.
  test::WriteFileBytes(broken, QByteArray("BMxx"));
  try {
    LoadBmpFile(QFile::encodeName(broken).toStdString(), QStringLiteral("broken.bmp"));
    ADD_FAILURE() << "no error for a cut-off file";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), kReadError);
  }
}

}  // namespace
}  // namespace zubrelt
