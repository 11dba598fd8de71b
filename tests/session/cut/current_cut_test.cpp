// The cut's two counts of turns, and the rectangle a stored cut gives.

#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "session/cut/current_cut.h"
#include "support/test_support.h"

namespace zubrelt {
namespace {

QImage Sheet() {
  QImage sheet(40, 30, QImage::Format_RGB888);
  for (int y = 0; y < sheet.height(); ++y) {
    for (int x = 0; x < sheet.width(); ++x) sheet.setPixelColor(x, y, QColor(x * 6, y * 8, 0));
  }
  return sheet;
}

struct TurnCase {
  std::int32_t storedAtStart;
  int clerkTurns;
  std::int32_t storedAfter;
  int givenAfter;
};

TEST(CurrentCutTest, TheStoredCountKeepsTheRecordsArithmeticWhileThePixelsCountTheirOwn) {
  const TurnCase cases[] = {
      {.storedAtStart = 0, .clerkTurns = 1, .storedAfter = 1, .givenAfter = 1},
      {.storedAtStart = 0, .clerkTurns = 4, .storedAfter = 0, .givenAfter = 0},
      {.storedAtStart = 3, .clerkTurns = 1, .storedAfter = 0, .givenAfter = 1},
      // A negative stored count stays negative, and the pixels still turn.
      {.storedAtStart = -3, .clerkTurns = 1, .storedAfter = -2, .givenAfter = 1},
      {.storedAtStart = -3, .clerkTurns = 3, .storedAfter = 0, .givenAfter = 3},
      {.storedAtStart = -1, .clerkTurns = 2, .storedAfter = 1, .givenAfter = 2},
  };
  const QImage sheet = Sheet();
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.storedAtStart * 10 + c.clerkTurns);
    CurrentCut cut;
    cut.Restore(sheet, PixelRect{2, 3, 12, 23}, c.storedAtStart);
    EXPECT_EQ(cut.Turns().given, 0);
    for (int i = 0; i < c.clerkTurns; ++i) {
      cut.TurnPixels();
      cut.CountTurn();
    }
    EXPECT_EQ(cut.Turns().stored, c.storedAfter);
    EXPECT_EQ(cut.Turns().given, c.givenAfter);
    EXPECT_EQ(cut.Pixels().size(), c.givenAfter % 2 ? QSize(20, 10) : QSize(10, 20));
  }
}

TEST(CurrentCutTest, ANewCutKeepsTheStoredCountAndGivesThePixelsTheTurnsAsked) {
  const QImage sheet = Sheet();
  CurrentCut cut;
  cut.Restore(sheet, PixelRect{}, 5);
  EXPECT_EQ(cut.Rect(), (PixelRect{0, 0, 40, 30}));
  EXPECT_EQ(cut.Pixels(), sheet);
  cut.Take(sheet, PixelRect{1, 1, 5, 3}, 1);
  EXPECT_EQ(cut.Pixels().size(), QSize(2, 4));
  // The top-left pixel of the rectangle ends at the top-right after a turn.
  EXPECT_EQ(cut.Pixels().pixelColor(1, 0), sheet.pixelColor(1, 1));
  EXPECT_EQ(cut.Turns().given, 1);
  EXPECT_EQ(cut.Turns().stored, 5);
  cut.ClearStoredTurns();
  EXPECT_EQ(cut.Turns().stored, 0);
}

// A keyboard step of a quarter-turned cut writes over pictures it made
// before instead of taking fresh ones: after the first steps, the pixels are
// one of the same few pictures (a picture's serial, the upper half of its
// cache key, is new only for a new picture).
TEST(CurrentCutTest, StepsOfAQuarterTurnedCutTakeNoFreshPicture) {
  const QImage sheet = Sheet();
  for (const int turns : {1, 2, 3}) {
    SCOPED_TRACE(turns);
    CurrentCut cut;
    cut.Restore(sheet, PixelRect{2, 3, 12, 23}, 0);
    std::set<qint64> pictures;
    for (int i = 0; i < 12; ++i) {
      const int left = 2 + i % 2;
      cut.Take(sheet, PixelRect{left, 3, left + 10, 23}, turns);
      ASSERT_EQ(
          cut.Pixels(),
          test::ExpectedTurn(test::ExpectedCut(sheet, PixelRect{left, 3, left + 10, 23}), turns));
      if (i >= 2) pictures.insert(cut.Pixels().cacheKey() >> 32);
    }
    EXPECT_LE(pictures.size(), 2u);
  }
}

TEST(SavedCutRectTest, AnEmptySavedRectangleMeansTheWholeSheet) {
  EXPECT_EQ(SavedCutRect(PixelRect{5, 5, 5, 9}, QSize(8, 6)), (PixelRect{0, 0, 8, 6}));
  EXPECT_EQ(SavedCutRect(PixelRect{9, 9, 1, 1}, QSize(8, 6)), (PixelRect{0, 0, 8, 6}));
  EXPECT_EQ(SavedCutRect(PixelRect{-4, 2, 90, 3}, QSize(8, 6)), (PixelRect{-4, 2, 90, 3}));
}

}  // namespace
}  // namespace zubrelt
