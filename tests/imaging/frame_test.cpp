/*
 * Checks that a selection frame is drawn by inverting red and green under it, and that drawing it
 * a second time gives the picture back. FrameAreas turns two corners and a pen width into
 * rectangles clipped to the picture, and InvertFrameAreas flips the pixels inside them; the
 * DrawFrame helper runs both in that order. CheckFrame judges the result pixel by pixel for long
 * lists of frames, while the later tests pin exact colours, pixel counts, empty pictures and a
 * tile cut from a larger sheet.
 */
#include "imaging/frame.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include "support/test_support.h"

namespace zubrelt {
namespace {

// From kMin to kMax is 2^32 - 1, more than 32 bits with a sign can hold, so a width or height
// worked out in std::int32_t would overflow.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::string Describe(const SelectionFrame& f) {
  return "(" + std::to_string(f.a) + ", " + std::to_string(f.b) + ")-(" + std::to_string(f.c) +
         ", " + std::to_string(f.d) + ") pen " + std::to_string(f.penWidth);
}

// Blue is kept, so white (255, 255, 255) becomes blue (0, 0, 255) and black becomes yellow (255,
// 255, 0). Applying it twice returns the same colour, since 255 - (255 - v) is v.
QRgb Inverted(QRgb c) { return qRgb(255 - qRed(c), 255 - qGreen(c), qBlue(c)); }

// The frame as a view shows it over the picture: its areas inverted in a copy.
QVector<QRect> DrawFrame(QImage& picture, std::int32_t a, std::int32_t b, std::int32_t c,
                         std::int32_t d, int pen) {
  const QVector<QRect> areas = FrameAreas(SelectionFrame{a, b, c, d, pen}, picture.size());
  InvertFrameAreas(picture, QPoint(0, 0), areas);
  return areas;
}

// Draws the frame once and checks each pixel against the walked expectation,
// that every changed pixel lies in the returned rectangles, and that a second
// drawing gives every pixel back.
void CheckFrame(const QImage& original, const SelectionFrame& f, bool walk) {
  QImage picture = original;
  // Copies of a QImage share their pixels until one of them changes; with its own pixels the drawn
  // picture cannot alter the original it is compared with.
  picture.detach();
  const QVector<QRect> rects = DrawFrame(picture, f.a, f.b, f.c, f.d, f.penWidth);
  // One rectangle a side at most; clipping or a frame without size may leave fewer.
  EXPECT_LE(rects.size(), 4);
  QRegion covered;
  for (const QRect& r : rects) {
    EXPECT_FALSE(r.isEmpty());
    EXPECT_TRUE(original.rect().contains(r))
        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // The region merges overlapping rectangles, so an overlap does not show here. It shows as a
    // pixel inverted twice, which looks unchanged and only the walked expectation can tell.
    covered += r;
  }
  // One flag a pixel, row by row: in a picture 40 wide, pixel (5, 6) has index 6 * 40 + 5 = 245.
  // Without the walk the vector stays empty and is not read.
  const std::vector<bool> expected =
      walk ? test::FrameInversions(original.size(), f) : std::vector<bool>();
  for (int y = 0; y < original.height(); ++y) {
    for (int x = 0; x < original.width(); ++x) {
      const QRgb before = original.pixel(x, y);
      const QRgb after = picture.pixel(x, y);
      if (after != before) {
        // A failed ASSERT leaves CheckFrame at the first bad pixel, so one wrong frame does not
        // report thousands; the caller goes on with the next frame.
        ASSERT_EQ(after, Inverted(before)) << "at " << x << "," << y;
        ASSERT_TRUE(covered.contains(QPoint(x, y))) << "not repainted: " << x << "," << y;
      }
      if (walk) {
        ASSERT_EQ(after != before, expected[static_cast<std::size_t>(y * original.width() + x)])
            << "at " << x << "," << y;
      }
    }
  }
  // Drawn on the already inverted picture, so the same areas must come out again and each pixel
  // must be flipped back.
  DrawFrame(picture, f.a, f.b, f.c, f.d, f.penWidth);
  EXPECT_EQ(picture, original);
}

TEST(DrawFrame, InvertsTheFramesPixelsAndADrawingAgainRestoresThem) {
  // Pixels whose red and green are never 128 on both, so every inversion shows.
  const QImage original = test::MakeTestPicture(40, 30, 3);
  // The picture is 40 x 30, so 39 and 29 are its last column and row. Either corner may come
  // first, in each axis on its own.
  const SelectionFrame frames[] = {
      // inside
      {.a = 5, .b = 6, .c = 20, .d = 25, .penWidth = 1},
      {.a = 5, .b = 6, .c = 20, .d = 25, .penWidth = 3},
      // reversed corners
      {.a = 20, .b = 25, .c = 5, .d = 6, .penWidth = 1},
      {.a = 20, .b = 25, .c = 5, .d = 6, .penWidth = 3},
      // reversed in one axis
      {.a = 30, .b = 4, .c = 8, .d = 22, .penWidth = 3},
      {.a = 8, .b = 22, .c = 30, .d = 4, .penWidth = 1},
      // on the edges
      {.a = 0, .b = 0, .c = 39, .d = 29, .penWidth = 1},
      {.a = 0, .b = 0, .c = 39, .d = 29, .penWidth = 3},
      // partly outside
      {.a = -5, .b = -4, .c = 10, .d = 12, .penWidth = 1},
      {.a = -5, .b = -4, .c = 10, .d = 12, .penWidth = 3},
      // across the picture
      {.a = 30, .b = 20, .c = 55, .d = 45, .penWidth = 3},
      {.a = -10, .b = 5, .c = 50, .d = 25, .penWidth = 3},
      // just around it
      {.a = -1, .b = -1, .c = 40, .d = 30, .penWidth = 3},
      {.a = -2, .b = -2, .c = 41, .d = 31, .penWidth = 3},
      // wholly outside
      {.a = -20, .b = -20, .c = -5, .d = -8, .penWidth = 3},
      {.a = 45, .b = 35, .c = 60, .d = 50, .penWidth = 1},
      // no size
      {.a = 7, .b = 7, .c = 7, .d = 7, .penWidth = 1},
      {.a = 7, .b = 7, .c = 7, .d = 7, .penWidth = 3},
      // no width
      {.a = 7, .b = 3, .c = 7, .d = 20, .penWidth = 1},
      {.a = 7, .b = 3, .c = 7, .d = 20, .penWidth = 3},
      // no height
      {.a = 3, .b = 9, .c = 25, .d = 9, .penWidth = 1},
      {.a = 25, .b = 9, .c = 3, .d = 9, .penWidth = 3},
      // the smallest
      {.a = 0, .b = 0, .c = 1, .d = 1, .penWidth = 1},
      {.a = 0, .b = 0, .c = 1, .d = 1, .penWidth = 3},
      // the smallest, in the far corner
      {.a = 38, .b = 28, .c = 39, .d = 29, .penWidth = 3},
      {.a = 39, .b = 29, .c = 38, .d = 28, .penWidth = 1},
  };
  for (const SelectionFrame& f : frames) {
    SCOPED_TRACE(Describe(f));
    CheckFrame(original, f, true);
  }
}

TEST(DrawFrame, CornersAnywhereInTheIntegerPlaneAreClipped) {
  const QImage original = test::MakeTestPicture(25, 20, 6);
  const SelectionFrame frames[] = {
      {.a = kMin, .b = kMin, .c = kMax, .d = kMax, .penWidth = 1},
      {.a = kMin, .b = kMin, .c = kMax, .d = kMax, .penWidth = 3},
      {.a = kMax, .b = kMax, .c = kMin, .d = kMin, .penWidth = 3},
      {.a = kMin, .b = 5, .c = kMax, .d = 12, .penWidth = 3},
      {.a = 4, .b = kMin, .c = 18, .d = kMax, .penWidth = 1},
      {.a = kMax, .b = kMax, .c = kMax, .d = kMax, .penWidth = 3},
      {.a = kMin, .b = kMin, .c = 10, .d = 10, .penWidth = 3},
      {.a = 12, .b = 8, .c = kMax, .d = kMin, .penWidth = 1},
  };
  for (const SelectionFrame& f : frames) {
    SCOPED_TRACE(Describe(f));
    // No walked expectation here, as a side can be over four billion pixels long. Clipping, the
    // inverted colour, the covering rectangles and the restoring second drawing are still checked.
    CheckFrame(original, f, false);
  }
}

TEST(DrawFrame, ThinPenChangesEachCornerOnce) {
  QImage picture(12, 14, QImage::Format_RGB888);
  picture.fill(Qt::white);
  // If two sides both held a corner, it would be inverted twice and stay white.
  const QVector<QRect> rects = DrawFrame(picture, 2, 3, 8, 9, 1);
  EXPECT_EQ(rects.size(), 4);
  const QRgb blue = qRgb(0, 0, 255);
  for (const QPoint corner : {QPoint(2, 3), QPoint(8, 3), QPoint(8, 9), QPoint(2, 9)}) {
    EXPECT_EQ(picture.pixel(corner), blue) << corner.x() << "," << corner.y();
  }
  int changed = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) changed += picture.pixel(x, y) == blue;
  }
  // Columns 2 to 8 and rows 3 to 9 give two sides of 7 pixels and two of 5 between them: 24, the
  // same as 2 * (6 + 6).
  EXPECT_EQ(changed, 2 * (6 + 6));
}

TEST(DrawFrame, BlueOnWhiteAndYellowOnBlack) {
  const struct {
    Qt::GlobalColor ground;
    QRgb drawn;
  } cases[] = {{Qt::white, qRgb(0, 0, 255)}, {Qt::black, qRgb(255, 255, 0)}};
  for (const auto& c : cases) {
    QImage picture(10, 10, QImage::Format_RGB888);
    picture.fill(c.ground);
    DrawFrame(picture, 2, 2, 7, 7, 3);
    EXPECT_EQ(picture.pixel(4, 2), c.drawn);
    // The wide pen also reaches the row outside the line at y = 2, while (4, 4), two rows inside
    // it, keeps the ground colour.
    EXPECT_EQ(picture.pixel(4, 1), c.drawn);
    EXPECT_EQ(picture.pixel(7, 5), c.drawn);
    EXPECT_EQ(picture.pixel(4, 4), QColor(c.ground).rgb());
  }
}

TEST(DrawFrame, PictureWithoutPixelsHasNoFrameAreas) {
  QImage none;
  EXPECT_TRUE(DrawFrame(none, 0, 0, 10, 10, 3).isEmpty());
  // One side of zero is enough to leave no areas, whatever the other side is.
  EXPECT_TRUE(FrameAreas(SelectionFrame{0, 0, 10, 10, 1}, QSize(0, 7)).isEmpty());
}

TEST(InvertFrameAreas, InvertsOnlyThePartOfEachAreaThatTheTileShows) {
  const QImage sheet = test::MakeTestPicture(30, 20, 4);
  const QVector<QRect> areas = FrameAreas(SelectionFrame{2, 3, 25, 17, 3}, sheet.size());
  QImage whole = sheet;
  InvertFrameAreas(whole, QPoint(0, 0), areas);
  // A tile of the sheet from (11, 5) on shows the same pixels as the whole.
  const QRect tileRect(11, 5, 12, 14);
  QImage tile = sheet.copy(tileRect);
  // The areas are in sheet coordinates, so the tile's own corner must be passed along: its pixel
  // (0, 0) is the sheet's (11, 5).
  InvertFrameAreas(tile, tileRect.topLeft(), areas);
  EXPECT_EQ(tile, whole.copy(tileRect));
  // A picture in another layout is left as it is rather than misread.
  QImage rgb32(10, 10, QImage::Format_RGB32);
  rgb32.fill(Qt::white);
  const QImage before = rgb32;
  // FrameAreas is given a size and no format, so it does return areas here; it is InvertFrameAreas
  // that must turn the four-byte pixels down.
  InvertFrameAreas(rgb32, QPoint(0, 0), FrameAreas(SelectionFrame{0, 0, 5, 5, 1}, rgb32.size()));
  EXPECT_EQ(rgb32, before);
}

}  // namespace
}  // namespace zubrelt
