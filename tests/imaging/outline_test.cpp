#include "imaging/outline.h"

#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace zubrelt {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The outline's pixels from its definition: every border pixel of the ring
// inside the clip whose (x + y) / 4, rounded down, is even.
Pixels Expected(const QRect& ring, const QRect& clip) {
  Pixels pixels;
  for (int y = ring.top(); y <= ring.bottom(); ++y) {
    for (int x = ring.left(); x <= ring.right(); ++x) {
      const bool border =
          x == ring.left() || x == ring.right() || y == ring.top() || y == ring.bottom();
      const int phase = (x + y) >= 0 ? (x + y) / 4 : -((-(x + y) + 3) / 4);
      if (border && phase % 2 == 0 && clip.contains(x, y)) pixels.insert({x, y});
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
      {QRect(QPoint(19, 29), QPoint(170, 200)), QRect(0, 0, 300, 400)},
      {QRect(QPoint(-1, -1), QPoint(144, 192)), QRect(0, 0, 300, 400)},    // off the top-left
      {QRect(QPoint(250, 350), QPoint(320, 420)), QRect(0, 0, 300, 400)},  // off the bottom-right
      {QRect(QPoint(5, 5), QPoint(5, 5)), QRect(0, 0, 10, 10)},            // one pixel
      {QRect(QPoint(3, 4), QPoint(4, 9)), QRect(0, 0, 10, 10)},            // two columns
      {QRect(QPoint(3, 4), QPoint(30, 4)), QRect(0, 0, 40, 10)},           // one row
      {QRect(QPoint(-7, -9), QPoint(2, 3)), QRect(-20, -20, 40, 40)},      // negative places
      {QRect(QPoint(10, 10), QPoint(20, 20)), QRect(40, 40, 5, 5)},        // all clipped away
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

}  // namespace
}  // namespace zubrelt
