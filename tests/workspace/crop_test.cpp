/*
 * Checks how a rectangle is cut out of a picture, how a picture is turned by a quarter, and how
 * both end up in a WorkingState. ExpectCutOf is the shared yardstick: it works out the expected
 * pixels from the source alone, first for CutRect directly and then for the crops that MakeCrop
 * and InitialCrop leave in CropBitmap. TurnClockwise is checked against explicit coordinates, and
 * TurnCropOnce is then compared with it. Rectangles are half-open: Right and Bottom lie one past
 * the last pixel.
 */
#include "workspace/crop.h"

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
#include "settings/working_state.h"
#include "support/test_support.h"
#include "workspace/selection.h"

namespace zubrelt {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::string Describe(const TRect& r) {
  return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
         std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
}

// Checks every pixel of a cut against the source: the same pixel where the
// place lies on the source, white elsewhere. reference is the source in RGB.
void ExpectCutOf(const QImage& cut, const QImage& reference, const TRect& rect) {
  // A failed ASSERT returns from this helper only, so a caller's loop still goes on to its next
  // rectangle. The size checks come before the pixel loops because those loops run over the cut's
  // own size.
  ASSERT_EQ(cut.format(), QImage::Format_RGB888);
  ASSERT_EQ(cut.width(), rect.Width());
  ASSERT_EQ(cut.height(), rect.Height());
  for (int y = 0; y < cut.height(); ++y) {
    for (int x = 0; x < cut.width(); ++x) {
      // With Left = -4, cut columns 0 to 3 map to source columns -4 to -1 and must be white, while
      // column 4 maps to source column 0.
      const std::int64_t sx = std::int64_t{rect.Left} + x;
      const std::int64_t sy = std::int64_t{rect.Top} + y;
      const bool onSource = sx >= 0 && sy >= 0 && sx < reference.width() && sy < reference.height();
      const QRgb expected = onSource ? reference.pixel(static_cast<int>(sx), static_cast<int>(sy))
                                     : qRgb(255, 255, 255);
      ASSERT_EQ(cut.pixel(x, y), expected) << "at " << x << "," << y;
    }
  }
}

TEST(CutRect, CopiesPixelForPixelAndMakesPlacesOffThePictureWhite) {
  const QImage source = test::MakeTestPicture(20, 15);
  // {14, 10, 26, 19} is 12 x 9 on a 20 x 15 source, so its first 6 columns and 5 rows hold picture
  // and the rest is white.
  const TRect rects[] = {
      {3, 2, 11, 9},     // inside
      {0, 0, 20, 15},    // the whole picture
      {14, 10, 26, 19},  // past the right and bottom edges
      {-4, -3, 5, 6},    // negative corner
      {-5, -5, 25, 20},  // larger than the picture on every side
      {30, 1, 34, 4},    // wholly to the right
      {-9, -9, -1, -2},  // wholly above and left
      {19, 14, 20, 15},  // the last pixel
  };
  for (const TRect& rect : rects) {
    SCOPED_TRACE(Describe(rect));
    ExpectCutOf(CutRect(source, rect), source, rect);
  }
}

TEST(CutRect, RectangleAtTheEndsOfTheIntegerRangeIsWhiteWithoutOverflow) {
  const QImage source = test::MakeTestPicture(8, 8);
  // The places are tiny, 5 x 4 and 2 x 3, so only their coordinates are extreme and creating the
  // cut is no obstacle.
  const TRect rects[] = {
      {kMax - 5, kMin, kMax, kMin + 4},
      {kMin, kMax - 3, kMin + 2, kMax},
  };
  for (const TRect& rect : rects) {
    SCOPED_TRACE(Describe(rect));
    ExpectCutOf(CutRect(source, rect), source, rect);
  }
}

TEST(CutRect, ConvertsOtherPixelFormatsRowByRow) {
  const QImage rgb = test::MakeTestPicture(17, 11, 4);
  // A grey JPEG decodes to 8-bit indexes into 236 grey levels.
  QImage indexed(17, 11, QImage::Format_Indexed8);
  QList<QRgb> greys;
  // The levels drift away from their indexes: index 13 gives 13 * 255 / 235 = 14. A cut that
  // copied index bytes without looking them up in the colour table would therefore not match.
  for (int i = 0; i < 236; ++i) greys.append(qRgb(i * 255 / 235, i * 255 / 235, i * 255 / 235));
  indexed.setColorTable(greys);
  for (int y = 0; y < indexed.height(); ++y) {
    for (int x = 0; x < indexed.width(); ++x) {
      // The remainder keeps each index inside the 236-entry table: x = 16, y = 10 gives 278, which
      // becomes 42.
      indexed.scanLine(y)[x] = static_cast<uchar>((x * 13 + y * 7) % 236);
    }
  }
  const QImage sources[] = {
      indexed,
      rgb.convertToFormat(QImage::Format_Grayscale8),
      rgb.convertToFormat(QImage::Format_RGB32),
      rgb.convertToFormat(QImage::Format_ARGB32),
  };
  // One place inside, one over the top-left corner and one over the bottom-right corner, so
  // conversion is tried together with white filling on either side.
  const TRect rects[] = {{2, 3, 9, 10}, {-3, -2, 6, 5}, {12, 6, 21, 14}};
  for (const QImage& source : sources) {
    // Qt's conversion of the whole picture is the reference, so converting just the cut part must
    // give the same colours.
    const QImage reference = source.convertToFormat(QImage::Format_RGB888);
    for (const TRect& rect : rects) {
      SCOPED_TRACE("format " + std::to_string(source.format()) + " " + Describe(rect));
      ExpectCutOf(CutRect(source, rect), reference, rect);
    }
  }
}

TEST(CutRect, GreyPixelsComeOutAsEqualChannels) {
  QImage indexed(4, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255)});
  // Read through the table these are white, mid grey, black and mid grey. Four pixels of three
  // bytes fill the 12 expected bytes, which are compared raw rather than through pixel().
  const uchar indexes[] = {2, 1, 0, 1};
  std::copy(std::begin(indexes), std::end(indexes), indexed.scanLine(0));
  const QImage cut = CutRect(indexed, TRect{0, 0, 4, 1});
  const uchar expected[] = {255, 255, 255, 128, 128, 128, 0, 0, 0, 128, 128, 128};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), cut.constScanLine(0)));
}

TEST(CutRect, PictureTooLargeToCreateIsOutOfMemory) {
  const QImage source = test::MakeTestPicture(4, 4);
  // The source is only 4 x 4, so the error must come from the size asked for. The first place is
  // 4294967295 wide, more than 32 bits signed can hold; the second has sides of moderate length
  // but 400 million pixels.
  const TRect rects[] = {
      {kMin, kMin, kMax, kMax},
      {0, 0, 20000, 20000},
      {0, 0, kMax, 1},
      {-1, 0, 1 << 28, 1},  // one pixel over the limit
  };
  for (const TRect& rect : rects) {
    SCOPED_TRACE(Describe(rect));
    try {
      CutRect(source, rect);
      // Reached only when CutRect returns normally. It records the failure without leaving the
      // loop, so the remaining places are still tried.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), QStringLiteral("内存不足"));
    }
  }
}

// Builds a two-row picture as wide as the top list. Both lists must have the same length, since
// the new image's pixels start out uninitialised and a shorter bottom row would leave some of them
// unset.
QImage Row(std::initializer_list<QRgb> top, std::initializer_list<QRgb> bottom) {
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
  // Indexed as [y][x]. The bottom row d, e, f becomes the left column and the top row a, b, c the
  // right one, both read downwards.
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
        // Source row y becomes column h - 1 - y, and source column x becomes row x. In the 65 x
        // 130 picture, (0, 0) lands at (129, 0) and (64, 129) at (0, 64).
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
    // Equality must hold after the fourth turn and not earlier, so a turn that did nothing would
    // fail at once. Turns one and three swap the sides to 91 x 37; turn two restores the size but
    // leaves the picture upside down.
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

TEST(MakeCrop, CutsTheSelectionAndSetsTheCropRectangle) {
  const QImage source = test::MakeTestPicture(30, 40);
  WorkingState state;
  // Sticks out above the top and past the right edge of the 30-wide source. CropRect keeps only
  // the size, 10 x 15, moved to the origin.
  state.SelRect = TRect{25, -3, 35, 12};
  MakeCrop(state, source);
  EXPECT_EQ(state.CropRect, (TRect{0, 0, 10, 15}));
  ASSERT_TRUE(state.CropBitmap.has_value());
  ExpectCutOf(*state.CropBitmap, source, state.SelRect);
}

TEST(InitialCrop, SavedRectangleIsCutAsStored) {
  const QImage source = test::MakeTestPicture(400, 300);
  struct Case {
    TRect saved;
    const char* what;
  } cases[] = {
      {{0, 0, 144, 192}, "the default rectangle: the 144 x 192 top-left"},
      {{350, 250, 450, 330}, "past the edge: the saved size"},
      {{-20, -10, 30, 40}, "before the edge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingState state;
    state.SavedLeft = c.saved.Left;
    state.SavedTop = c.saved.Top;
    state.SavedRight = c.saved.Right;
    state.SavedBottom = c.saved.Bottom;
    InitialCrop(state, source);
    // The selection takes the saved corners unclamped, even where they lie outside the 400 x 300
    // picture.
    EXPECT_EQ(state.SelRect, c.saved);
    EXPECT_EQ(state.CropRect,
              (TRect{0, 0, c.saved.Right - c.saved.Left, c.saved.Bottom - c.saved.Top}));
    ASSERT_TRUE(state.CropBitmap.has_value());
    ExpectCutOf(*state.CropBitmap, source, c.saved);
  }
}

TEST(InitialCrop, EmptySavedRectangleGivesAnIndependentCopyOfTheWholePicture) {
  const TRect cases[] = {
      {50, 0, 10, 20},   // right before left: corners are not put in order
      {0, 30, 144, 30},  // no height
      {7, 0, 7, 192},    // no width
      {0, 192, 144, 0},  // bottom above top
      {kMax, kMax, kMin, kMin},
  };
  const QImage original = test::MakeTestPicture(60, 45, 2);
  for (const TRect& saved : cases) {
    SCOPED_TRACE(Describe(saved));
    QImage source = original;
    // Assignment shares pixels with original. Without this detach, the first write by DrawFrame
    // would make source copy itself, and the address check below would fail whatever the crop did.
    source.detach();
    WorkingState state;
    state.SavedLeft = saved.Left;
    state.SavedTop = saved.Top;
    state.SavedRight = saved.Right;
    state.SavedBottom = saved.Bottom;
    InitialCrop(state, source);
    EXPECT_EQ(state.SelRect, saved);
    // The size is carried over even when negative: {50, 0, 10, 20} gives {0, 0, -40, 20}, although
    // the bitmap holds the whole picture.
    EXPECT_EQ(state.CropRect, (TRect{0, 0, static_cast<std::int32_t>(saved.Width()),
                                     static_cast<std::int32_t>(saved.Height())}));
    ASSERT_TRUE(state.CropBitmap.has_value());
    ASSERT_EQ(state.CropBitmap->format(), QImage::Format_RGB888);
    EXPECT_EQ(*state.CropBitmap, original);
    // The crop holds its own pixels: the frame later drawn into the picture
    // must neither reach it nor make the picture copy itself.
    EXPECT_NE(state.CropBitmap->constBits(), source.constBits());
    // constBits gives the address without detaching, whereas bits() could itself cause the copy
    // being looked for.
    const uchar* before = source.constBits();
    DrawFrame(source, 1, 1, 40, 30, 3);
    EXPECT_EQ(source.constBits(), before);
    // Proves that the frame really changed pixels; otherwise the unchanged crop below would show
    // nothing.
    EXPECT_NE(source, original);
    EXPECT_EQ(*state.CropBitmap, original);
  }
}

TEST(InitialCrop, WholePictureFallbackConvertsAGreySource) {
  const QImage grey = test::MakeTestPicture(9, 5).convertToFormat(QImage::Format_Grayscale8);
  WorkingState state;
  // Setting the right edge alone is enough to make the saved rectangle empty and lead to the
  // whole-picture path.
  state.SavedRight = -1;
  InitialCrop(state, grey);
  ASSERT_TRUE(state.CropBitmap.has_value());
  EXPECT_EQ(*state.CropBitmap, grey.convertToFormat(QImage::Format_RGB888));
}

TEST(TurnCropOnce, TurnsTheCropAndReleasesTheScratchPicture) {
  WorkingState state;
  const QImage crop = test::MakeTestPicture(5, 3, 8);
  state.CropBitmap = crop;
  TurnCropOnce(state);
  EXPECT_FALSE(state.TurnBitmap.has_value());
  ASSERT_TRUE(state.CropBitmap.has_value());
  EXPECT_EQ(*state.CropBitmap, TurnClockwise(crop));
  // Three more turns make four in all, so the crop must be back to its first state, with the
  // scratch picture released again.
  for (int i = 0; i < 3; ++i) TurnCropOnce(state);
  EXPECT_EQ(*state.CropBitmap, crop);
  EXPECT_FALSE(state.TurnBitmap.has_value());
}

}  // namespace
}  // namespace zubrelt
