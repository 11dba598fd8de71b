#include "imaging/outline.h"

#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include <QImage>

#include "imaging/cut_and_turn.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The outline's pixels from its definition, inside the clip.
Pixels Expected(const QRect& ring, const QRect& clip) {
  Pixels pixels;
  for (int y = ring.top(); y <= ring.bottom(); ++y) {
    for (int x = ring.left(); x <= ring.right(); ++x) {
      if (test::OnOutline(ring, x, y) && clip.contains(x, y)) pixels.insert({x, y});
    }
  }
  return pixels;
}

// The dashes' pixels; a pixel drawn twice would show in the count.
Pixels Drawn(const QVector<QRect>& dashes, int* count) {
  Pixels pixels;
  *count = 0;
  for (const QRect& dash : dashes) {
    EXPECT_TRUE(dash.width() == 1 || dash.height() == 1) << "a dash is one pixel wide";
    for (int y = dash.top(); y <= dash.bottom(); ++y) {
      for (int x = dash.left(); x <= dash.right(); ++x, ++*count) pixels.insert({x, y});
    }
  }
  return pixels;
}

TEST(OutlineDashes, FollowTheBorderInDashesOfFourWithinTheClip) {
  const struct {
    QRect ring;
    QRect clip;
  } cases[] = {
      {.ring = QRect(QPoint(19, 29), QPoint(170, 200)), .clip = QRect(0, 0, 300, 400)},
      // off the top-left
      {.ring = QRect(QPoint(-1, -1), QPoint(144, 192)), .clip = QRect(0, 0, 300, 400)},
      // off the bottom-right
      {.ring = QRect(QPoint(250, 350), QPoint(320, 420)), .clip = QRect(0, 0, 300, 400)},
      // one pixel
      {.ring = QRect(QPoint(5, 5), QPoint(5, 5)), .clip = QRect(0, 0, 10, 10)},
      // two columns
      {.ring = QRect(QPoint(3, 4), QPoint(4, 9)), .clip = QRect(0, 0, 10, 10)},
      // one row
      {.ring = QRect(QPoint(3, 4), QPoint(30, 4)), .clip = QRect(0, 0, 40, 10)},
      // negative places
      {.ring = QRect(QPoint(-7, -9), QPoint(2, 3)), .clip = QRect(-20, -20, 40, 40)},
      // all clipped away
      {.ring = QRect(QPoint(10, 10), QPoint(20, 20)), .clip = QRect(40, 40, 5, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ring.left() * 1000 + c.ring.top());
    int count = 0;
    const Pixels drawn = Drawn(OutlineDashes(c.ring, c.clip), &count);
    EXPECT_EQ(drawn, Expected(c.ring, c.clip));
    EXPECT_EQ(count, static_cast<int>(drawn.size()));
  }
}

TEST(OutlineDashes, RunFourOnAndFourOffAlongASide) {
  const QVector<QRect> dashes =
      OutlineDashes(QRect(QPoint(0, 0), QPoint(40, 40)), QRect(0, 0, 50, 50));
  // The top side starts with a whole dash at the corner.
  EXPECT_TRUE(dashes.contains(QRect(0, 0, 4, 1)));
  EXPECT_TRUE(dashes.contains(QRect(8, 0, 4, 1)));
}

// The turned cut's corners are where its sampler takes its corner pixels
// from: a dot on the sheet just inside each corner comes out at that corner
// of the cut, whichever way the cut is turned.
TEST(CutCornersOnSheet, LieWhereTheTurnedCutTakesItsCorners) {
  for (const double angle : {-7.0, 0.0, 3.5, 20.0}) {
    SCOPED_TRACE(angle);
    const TurnedCut cut{PixelRect{100, 80, 260, 300}, angle};
    const std::array<QPointF, 4> corners = CutCornersOnSheet(cut);
    // Four pixels in from each corner along both sides, in the cut's pixels.
    const QPointF inset[4] = {{4, 4}, {-4, 4}, {-4, -4}, {4, -4}};
    const QPoint inCut[4] = {{4, 4}, {155, 4}, {155, 215}, {4, 215}};
    const double a = angle * std::numbers::pi / 180;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      QImage sheet(400, 400, QImage::Format_RGB888);
      sheet.fill(Qt::white);
      const QPointF d = inset[i];
      const QPointF dot = corners[i] + QPointF(d.x() * std::cos(a) - d.y() * std::sin(a),
                                               d.x() * std::sin(a) + d.y() * std::cos(a));
      for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
          sheet.setPixel(int(std::floor(dot.x())) + x, int(std::floor(dot.y())) + y, 0);
        }
      }
      const QImage taken = CutTurnedRect(sheet, cut);
      ASSERT_EQ(taken.size(), QSize(160, 220));
      EXPECT_LT(qRed(taken.pixel(inCut[i])), 128);
    }
  }
}

}  // namespace
}  // namespace zubrelt
