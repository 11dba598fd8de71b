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

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Frame {
  std::int32_t a, b, c, d;
  int pen;
};

std::string Describe(const Frame& f) {
  return "(" + std::to_string(f.a) + ", " + std::to_string(f.b) + ")-(" + std::to_string(f.c) +
         ", " + std::to_string(f.d) + ") pen " + std::to_string(f.pen);
}

// Which pixels the frame should invert: walks each segment point by point from
// its start up to, not including, its end, stamps the pen's square on every
// point, and toggles each pixel of the segment's stamp once. Only for frames
// near the picture, where walking is cheap.
std::vector<bool> ExpectedInversions(const QSize& size, const Frame& f) {
  std::vector<bool> odd(static_cast<std::size_t>(size.width() * size.height()), false);
  const int half = f.pen / 2;
  const int corners[5][2] = {{f.a, f.b}, {f.c, f.b}, {f.c, f.d}, {f.a, f.d}, {f.a, f.b}};
  for (int s = 0; s < 4; ++s) {
    std::vector<bool> stamp(odd.size(), false);
    int x = corners[s][0], y = corners[s][1];
    const int ex = corners[s + 1][0], ey = corners[s + 1][1];
    const int sx = ex > x ? 1 : ex < x ? -1 : 0;
    const int sy = ey > y ? 1 : ey < y ? -1 : 0;
    for (; x != ex || y != ey; x += sx, y += sy) {
      for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
          const int px = x + dx, py = y + dy;
          if (px >= 0 && py >= 0 && px < size.width() && py < size.height()) {
            stamp[static_cast<std::size_t>(py * size.width() + px)] = true;
          }
        }
      }
    }
    for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = odd[i] != stamp[i];
  }
  return odd;
}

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
void CheckFrame(const QImage& original, const Frame& f, bool walk) {
  QImage picture = original;
  picture.detach();
  const QVector<QRect> rects = DrawFrame(picture, f.a, f.b, f.c, f.d, f.pen);
  EXPECT_LE(rects.size(), 4);
  QRegion covered;
  for (const QRect& r : rects) {
    EXPECT_FALSE(r.isEmpty());
    EXPECT_TRUE(original.rect().contains(r))
        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    covered += r;
  }
  const std::vector<bool> expected =
      walk ? ExpectedInversions(original.size(), f) : std::vector<bool>();
  for (int y = 0; y < original.height(); ++y) {
    for (int x = 0; x < original.width(); ++x) {
      const QRgb before = original.pixel(x, y);
      const QRgb after = picture.pixel(x, y);
      if (after != before) {
        ASSERT_EQ(after, Inverted(before)) << "at " << x << "," << y;
        ASSERT_TRUE(covered.contains(QPoint(x, y))) << "not repainted: " << x << "," << y;
      }
      if (walk) {
        ASSERT_EQ(after != before, expected[static_cast<std::size_t>(y * original.width() + x)])
            << "at " << x << "," << y;
      }
    }
  }
  DrawFrame(picture, f.a, f.b, f.c, f.d, f.pen);
  EXPECT_EQ(picture, original);
}

TEST(DrawFrame, InvertsTheFramesPixelsAndADrawingAgainRestoresThem) {
  // Pixels whose red and green are never 128 on both, so every inversion shows.
  const QImage original = test::MakeTestPicture(40, 30, 3);
  const Frame frames[] = {
      {5, 6, 20, 25, 1},     {5, 6, 20, 25, 3},    // inside
      {20, 25, 5, 6, 1},     {20, 25, 5, 6, 3},    // reversed corners
      {30, 4, 8, 22, 3},     {8, 22, 30, 4, 1},    // reversed in one axis
      {0, 0, 39, 29, 1},     {0, 0, 39, 29, 3},    // on the edges
      {-5, -4, 10, 12, 1},   {-5, -4, 10, 12, 3},  // partly outside
      {30, 20, 55, 45, 3},   {-10, 5, 50, 25, 3},  // across the picture
      {-1, -1, 40, 30, 3},   {-2, -2, 41, 31, 3},  // just around it
      {-20, -20, -5, -8, 3}, {45, 35, 60, 50, 1},  // wholly outside
      {7, 7, 7, 7, 1},       {7, 7, 7, 7, 3},      // no size
      {7, 3, 7, 20, 1},      {7, 3, 7, 20, 3},     // no width
      {3, 9, 25, 9, 1},      {25, 9, 3, 9, 3},     // no height
      {0, 0, 1, 1, 1},       {0, 0, 1, 1, 3},      // the smallest
      {38, 28, 39, 29, 3},   {39, 29, 38, 28, 1},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(Describe(f));
    CheckFrame(original, f, true);
  }
}

TEST(DrawFrame, CornersAnywhereInTheIntegerPlaneAreClipped) {
  const QImage original = test::MakeTestPicture(25, 20, 6);
  const Frame frames[] = {
      {kMin, kMin, kMax, kMax, 1}, {kMin, kMin, kMax, kMax, 3}, {kMax, kMax, kMin, kMin, 3},
      {kMin, 5, kMax, 12, 3},      {4, kMin, 18, kMax, 1},      {kMax, kMax, kMax, kMax, 3},
      {kMin, kMin, 10, 10, 3},     {12, 8, kMax, kMin, 1},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(Describe(f));
    CheckFrame(original, f, false);
  }
}

TEST(DrawFrame, ThinPenChangesEachCornerOnce) {
  QImage picture(12, 14, QImage::Format_RGB888);
  picture.fill(Qt::white);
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
    EXPECT_EQ(picture.pixel(4, 1), c.drawn);
    EXPECT_EQ(picture.pixel(7, 5), c.drawn);
    EXPECT_EQ(picture.pixel(4, 4), QColor(c.ground).rgb());
  }
}

TEST(DrawFrame, PictureWithoutPixelsHasNoFrameAreas) {
  QImage none;
  EXPECT_TRUE(DrawFrame(none, 0, 0, 10, 10, 3).isEmpty());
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
  InvertFrameAreas(tile, tileRect.topLeft(), areas);
  EXPECT_EQ(tile, whole.copy(tileRect));
  // A picture in another layout is left as it is rather than misread.
  QImage rgb32(10, 10, QImage::Format_RGB32);
  rgb32.fill(Qt::white);
  const QImage before = rgb32;
  InvertFrameAreas(rgb32, QPoint(0, 0), FrameAreas(SelectionFrame{0, 0, 5, 5, 1}, rgb32.size()));
  EXPECT_EQ(rgb32, before);
}

}  // namespace
}  // namespace zubrelt
