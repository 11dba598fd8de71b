/*
 * Checks cutting rectangles out of a picture, turning it clockwise by a quarter, and copying it
 * whole or reading it in place. Most cut tests run a table of rectangles through CutRect and hand
 * each result to ExpectCutOf, which compares it with a reference cut from an RGB version of the
 * source. The turn tests check where single pixels land. The last tests compare buffer addresses
 * as well as pixels, because a shared cut and a copied one look the same by content alone.
 */
#include "imaging/cut_and_turn.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "platform/error.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::string Describe(const PixelRect& r) {
  return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
         std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
}

// Checks a cut against the source: the same pixel where the place lies on
// the source, white elsewhere. reference is the source in RGB.
void ExpectCutOf(const QImage& cut, const QImage& reference, const PixelRect& rect) {
  // A failed ASSERT leaves only this helper, so the calling loop still goes on to its next
  // rectangle.
  ASSERT_EQ(cut.format(), QImage::Format_RGB888);
  ASSERT_EQ(cut.width(), rect.Width());
  ASSERT_EQ(cut.height(), rect.Height());
  EXPECT_EQ(cut, test::ExpectedCut(reference, rect));
}

TEST(CutRect, CopiesPixelForPixelAndMakesPlacesOffThePictureWhite) {
  const QImage source = test::MakeTestPicture(20, 15);
  // Right and Bottom are exclusive: {19, 14, 20, 15} is the single pixel at (19, 14) of the 20 x
  // 15 source.
  const PixelRect rects[] = {
      {3, 2, 11, 9},     // inside
      {0, 0, 20, 15},    // the whole picture
      {14, 10, 26, 19},  // past the right and bottom edges
      {-4, -3, 5, 6},    // negative corner
      {-5, -5, 25, 20},  // larger than the picture on every side
      {30, 1, 34, 4},    // wholly to the right
      {-9, -9, -1, -2},  // wholly above and left
      {19, 14, 20, 15},  // the last pixel
  };
  for (const PixelRect& rect : rects) {
    SCOPED_TRACE(Describe(rect));
    ExpectCutOf(CutRect(source, rect), source, rect);
  }
}

TEST(CutRect, RectangleAtTheEndsOfTheIntegerRangeIsWhiteWithoutOverflow) {
  const QImage source = test::MakeTestPicture(8, 8);
  // The sizes are small, 5 x 4 and 2 x 3, so only the positions are extreme. Working out 0 - kMin
  // in 32 bits would already overflow, since the result is one more than kMax.
  const PixelRect rects[] = {
      {kMax - 5, kMin, kMax, kMin + 4},
      {kMin, kMax - 3, kMin + 2, kMax},
  };
  for (const PixelRect& rect : rects) {
    SCOPED_TRACE(Describe(rect));
    ExpectCutOf(CutRect(source, rect), source, rect);
  }
}

TEST(CutRect, ConvertsOtherPixelFormatsRowByRow) {
  const QImage rgb = test::MakeTestPicture(17, 11, 4);
  // A grey JPEG decodes to 8-bit indexes into 236 grey levels.
  QImage indexed(17, 11, QImage::Format_Indexed8);
  QList<QRgb> greys;
  // Stretches 236 levels over 0 to 255, so index and grey differ: index 12 gives 12 * 255 / 235 =
  // 13. A cut that copied indexes instead of looking up colours would fail.
  for (int i = 0; i < 236; ++i) greys.append(qRgb(i * 255 / 235, i * 255 / 235, i * 255 / 235));
  indexed.setColorTable(greys);
  for (int y = 0; y < indexed.height(); ++y) {
    for (int x = 0; x < indexed.width(); ++x) {
      // The remainder keeps every index inside the colour table: the last pixel gives 16 * 13 + 10
      // * 7 = 278, which becomes 42.
      indexed.scanLine(y)[x] = static_cast<uchar>((x * 13 + y * 7) % 236);
    }
  }
  // Grey cuts stay grey: see grey_sheet_test.cpp.
  const QImage sources[] = {
      indexed,
      rgb.convertToFormat(QImage::Format_RGB32),
      rgb.convertToFormat(QImage::Format_ARGB32),
  };
  const PixelRect rects[] = {{2, 3, 9, 10}, {-3, -2, 6, 5}, {12, 6, 21, 14}};
  for (const QImage& source : sources) {
    // The whole source is converted once by Qt, so the cut's own conversion is measured against an
    // independent result.
    const QImage reference = source.convertToFormat(QImage::Format_RGB888);
    for (const PixelRect& rect : rects) {
      SCOPED_TRACE("format " + std::to_string(source.format()) + " " + Describe(rect));
      ExpectCutOf(CutRect(source, rect), reference, rect);
    }
  }
}

TEST(CutRect, GreyPixelsComeOutAsEqualChannels) {
  QImage indexed(4, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255)});
  const uchar indexes[] = {2, 1, 0, 1};
  std::copy(std::begin(indexes), std::end(indexes), indexed.scanLine(0));
  const QImage cut = CutRect(indexed, PixelRect{0, 0, 4, 1});
  // Three bytes for each pixel: index 2 is white, 1 is mid grey and 0 is black, in the order 2, 1,
  // 0, 1.
  const uchar expected[] = {255, 255, 255, 128, 128, 128, 0, 0, 0, 128, 128, 128};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), cut.constScanLine(0)));
}

TEST(CutRect, PictureTooLargeToCreateIsOutOfMemory) {
  const QImage source = test::MakeTestPicture(4, 4);
  // The first rectangle is 2^32 - 1 wide, more than 32 bits can hold signed. The second has
  // 400,000,000 pixels, above the 1 << 28 = 268,435,456 that the last one passes by a single
  // pixel.
  const PixelRect rects[] = {
      {kMin, kMin, kMax, kMax},
      {0, 0, 20000, 20000},
      {0, 0, kMax, 1},
      {-1, 0, 1 << 28, 1},  // one pixel over the limit
  };
  for (const PixelRect& rect : rects) {
    SCOPED_TRACE(Describe(rect));
    try {
      CutRect(source, rect);
      // Reached only when the cut returns normally. An exception of another type is not caught
      // here and fails the test through the framework.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), QStringLiteral("内存不足"));
    }
  }
}

QImage Row(std::initializer_list<QRgb> top, std::initializer_list<QRgb> bottom) {
  // The width comes from the top row alone, so both lists must have the same length: a shorter
  // bottom row would leave pixels unset, a longer one would write outside the picture.
  QImage picture(static_cast<int>(top.size()), 2, QImage::Format_RGB888);
  int x = 0;
  for (QRgb c : top) picture.setPixel(x++, 0, c);
  x = 0;
  for (QRgb c : bottom) picture.setPixel(x++, 1, c);
  return picture;
}

TEST(TurnClockwise, TopRowBecomesTheRightmostColumn) {
  const QRgb a = qRgb(1, 2, 3), b = qRgb(40, 50, 60), c = qRgb(70, 80, 90);
  const QRgb d = qRgb(100, 110, 120), e = qRgb(130, 140, 150), f = qRgb(200, 210, 220);
  const QImage turned = TurnClockwise(Row({a, b, c}, {d, e, f}));
  ASSERT_EQ(turned.format(), QImage::Format_RGB888);
  ASSERT_EQ(turned.size(), QSize(2, 3));
  // Indexed as [y][x], the way the picture reads on screen. With a height of 2, a at (0, 0) moves
  // to (2 - 1 - 0, 0) = (1, 0), the top right corner.
  const QRgb expected[3][2] = {{d, a}, {e, b}, {f, c}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(turned.pixel(x, y), expected[y][x]) << x << "," << y;
  }
}

TEST(TurnClockwise, EveryPixelLandsAtItsTurnedPlace) {
  // Sizes that cross the tile edges of the turn in both directions.
  const QSize sizes[] = {{1, 1}, {1, 7}, {7, 1}, {64, 64}, {65, 130}, {200, 67}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    const QImage picture = test::MakeTestPicture(size.width(), size.height(), 9);
    const QImage turned = TurnClockwise(picture);
    ASSERT_EQ(turned.size(), size.transposed());
    const int h = picture.height();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        // Old row y becomes column h - 1 - y, and old column x becomes row x. ASSERT stops at the
        // first wrong pixel instead of reporting thousands.
        ASSERT_EQ(turned.pixel(h - 1 - y, x), picture.pixel(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(TurnClockwise, FourTurnsGiveBackTheSamePicture) {
  const QImage picture = test::MakeTestPicture(37, 91, 5);
  QImage turned = picture;
  for (int i = 0; i < 4; ++i) {
    turned = TurnClockwise(turned);
    // Only the fourth turn may match. After one and three turns the size is 91 x 37, and after two
    // the size is right again but the picture is upside down.
    EXPECT_EQ(turned == picture, i == 3) << "after turn " << i + 1;
  }
}

TEST(TurnClockwise, OnePixelStaysAsItIs) {
  QImage pixel(1, 1, QImage::Format_RGB888);
  pixel.setPixel(0, 0, qRgb(12, 34, 56));
  const QImage turned = TurnClockwise(pixel);
  EXPECT_EQ(turned.size(), QSize(1, 1));
  EXPECT_EQ(turned.pixel(0, 0), qRgb(12, 34, 56));
}

TEST(CutRect, RectangleAcrossTheEdgeKeepsItsSize) {
  const QImage source = test::MakeTestPicture(30, 40);
  // Ten columns by fifteen rows, of which the five columns from 30 on and the three rows above 0
  // lie off the source and must come out white.
  const PixelRect rect{25, -3, 35, 12};
  const QImage cut = CutRect(source, rect);
  EXPECT_EQ(cut.size(), QSize(10, 15));
  ExpectCutOf(cut, source, rect);
}

TEST(WholePictureCopy, IsAnIndependentRgbCopy) {
  const QImage original = test::MakeTestPicture(60, 45, 2);
  QImage source = original;
  // Gives source a buffer of its own, so the fill below writes in place. While still shared with
  // original, fill would move source to new memory first, and a copy pointing at the old pixels
  // would go unnoticed.
  source.detach();
  const QImage copy = WholePictureCopy(source);
  ASSERT_EQ(copy.format(), QImage::Format_RGB888);
  EXPECT_EQ(copy, original);
  // The copy holds its own pixels: nothing done to the sheet later reaches it.
  EXPECT_NE(copy.constBits(), source.constBits());
  source.fill(Qt::black);
  EXPECT_EQ(copy, original);
}

TEST(WholePictureCopy, ConvertsAnIndexedSourceAndKeepsAGreyOneGrey) {
  const QImage rgb = test::MakeTestPicture(9, 5);
  const QImage grey = rgb.convertToFormat(QImage::Format_Grayscale8);
  // QImage's comparison includes the format, so this also requires the result to stay 8-bit grey.
  EXPECT_EQ(WholePictureCopy(grey), grey);
  const QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
  // The reference is made from indexed, not from rgb, so colours changed by the reduction to a
  // palette don't count as errors.
  EXPECT_EQ(WholePictureCopy(indexed), indexed.convertToFormat(QImage::Format_RGB888));
  EXPECT_TRUE(WholePictureCopy(QImage()).isNull());
}

TEST(SharedCutRect, IsCutRectsPixelsReadInPlaceAndOutlivesTheSheet) {
  // The refused cases near an edge miss by one step: right 61 on a sheet 60 wide, and top -1. The
  // empty one has equal left and right.
  const struct {
    const char* name;
    QImage sheet;
    PixelRect rect;
    bool shared;
  } cases[] = {
      {.name = "24-bit, inside",
       .sheet = test::MakeTestPicture(60, 40, 3),
       .rect = {7, 5, 37, 33},
       .shared = true},
      {.name = "grey, inside",
       .sheet = test::MakeGreyPicture(60, 40, 4),
       .rect = {0, 0, 60, 40},
       .shared = true},
      {.name = "24-bit, off the right edge",
       .sheet = test::MakeTestPicture(60, 40, 3),
       .rect = {30, 5, 61, 33},
       .shared = false},
      {.name = "24-bit, above the top",
       .sheet = test::MakeTestPicture(60, 40, 3),
       .rect = {7, -1, 37, 33},
       .shared = false},
      {.name = "32-bit, needs converting",
       .sheet = test::MakeTestPicture(60, 40, 3).convertToFormat(QImage::Format_RGB32),
       .rect = {7, 5, 37, 33},
       .shared = false},
      {.name = "empty",
       .sheet = test::MakeTestPicture(60, 40, 3),
       .rect = {7, 5, 7, 33},
       .shared = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage sheet = c.sheet;
    const QImage shared = SharedCutRect(sheet, c.rect);
    // A null image is how SharedCutRect says that it cannot read in place.
    ASSERT_EQ(!shared.isNull(), c.shared);
    if (!c.shared) continue;
    const QImage expected = CutRect(sheet, c.rect);
    // The cut must start inside the sheet's own buffer, at row Top plus Left pixels of 1 or 3
    // bytes: for {7, 5, 37, 33} in colour, 21 bytes into row 5.
    EXPECT_EQ(shared.constBits(), sheet.constScanLine(c.rect.Top) +
                                      (sheet.format() == QImage::Format_Grayscale8 ? 1 : 3) *
                                          std::int64_t{c.rect.Left});
    sheet = QImage();  // the sheet let go: the cut keeps its pixels
    EXPECT_EQ(shared, expected);
    // Written into, it becomes a picture of its own.
    QImage written = shared;
    written.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_EQ(shared, expected);
  }
}

// The shared cut where SharedCutRect gives one, CutTurnedRect's copy
// elsewhere; and PointsInto tells the two apart.
TEST(CutTurnedRectShared, ReadsInPlaceOnlyWhatLiesUprightOnTheSheet) {
  const QImage sheet = test::MakeTestPicture(60, 40, 3);
  // The turned case uses the same rectangle as the first one, so the angle alone decides that it
  // is copied.
  const struct {
    const char* name;
    TurnedCut cut;
    bool inPlace;
  } cases[] = {
      {.name = "upright, inside", .cut = {{7, 5, 37, 33}, 0}, .inPlace = true},
      {.name = "upright, the whole sheet", .cut = {{0, 0, 60, 40}, 0}, .inPlace = true},
      {.name = "upright, off the left edge", .cut = {{-3, 5, 37, 33}, 0}, .inPlace = false},
      {.name = "turned", .cut = {{7, 5, 37, 33}, 1.5}, .inPlace = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage cut = CutTurnedRectShared(sheet, c.cut);
    EXPECT_EQ(cut, CutTurnedRect(sheet, c.cut));
    EXPECT_EQ(PointsInto(cut, sheet), c.inPlace);
  }
  // Equal pixels in another buffer don't count: PointsInto goes by address.
  EXPECT_FALSE(PointsInto(sheet.copy(), sheet));
  EXPECT_FALSE(PointsInto(QImage(), sheet));
  // Past the sheet's last byte by one row is not inside it.
  const QImage below(sheet.constScanLine(1), 60, 40, sheet.bytesPerLine(), sheet.format());
  // This image starts inside the sheet, at row 1, but its 40 rows end one row too far, so checking
  // the start address alone would not be enough.
  EXPECT_FALSE(PointsInto(below, sheet));
}

}  // namespace
}  // namespace zubrelt
