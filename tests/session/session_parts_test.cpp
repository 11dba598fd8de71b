// The session's parts on their own: the drag, the cut's two counts of turns,
// the found photos' stepping, and the background job they run on.

#include <atomic>
#include <cstdint>
#include <future>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>

#include "platform/background_job.h"
#include "session/current_cut.h"
#include "session/drag_gesture.h"
#include "session/sheet_photos.h"

namespace zubrelt {
namespace {

// With this viewport a pointer position is taken as the same sheet pixel, so the rectangles
// expected below can be read straight off the pointer positions.
SheetViewport ActualSize() {
  SheetViewport viewport;
  viewport.actualSize = true;
  return viewport;
}

TEST(DragGestureTest, ARectangleOnlyFromAPressedDragAndTheFrameOnlyWhileItLasts) {
  DragGesture drag;
  // Without a press there is no starting corner: a release gives an empty rectangle, and a move
  // alone must not start a frame.
  EXPECT_TRUE(drag.Release(QPoint(50, 50), ActualSize(), std::nullopt).IsEmpty());
  drag.Move(QPoint(10, 10), ActualSize());
  EXPECT_FALSE(drag.Frame().has_value());

  drag.Press(QPoint(200, 300));
  EXPECT_TRUE(drag.Active());
  drag.Move(QPoint(50, 100), ActualSize());
  ASSERT_TRUE(drag.Frame().has_value());
  // The frame keeps the pressed corner first and the pointer second, unsorted, even when the drag
  // goes up and to the left. The release sorts the same two corners into left, top, right, bottom.
  EXPECT_EQ(*drag.Frame(), (SelectionFrame{200, 300, 50, 100, 1}));
  EXPECT_EQ(drag.Release(QPoint(50, 100), ActualSize(), std::nullopt),
            (PixelRect{50, 100, 200, 300}));
  EXPECT_FALSE(drag.Active());
  EXPECT_FALSE(drag.Frame().has_value());
}

TEST(DragGestureTest, TheLockHoldsTheRatioAndACancelledDragSelectsNothing) {
  DragGesture drag;
  drag.Press(QPoint(0, 0));
  // The lock keeps the dragged width and derives the height from it: 200 wide at 4:3 gives 150,
  // although the pointer stopped at 100. No move comes first, so the release has to use its own
  // position.
  EXPECT_EQ(drag.Release(QPoint(200, 100), ActualSize(), LockRatio{}), (PixelRect{0, 0, 200, 150}));
  drag.Press(QPoint(0, 0));
  drag.Move(QPoint(40, 40), ActualSize());
  drag.Cancel();
  EXPECT_FALSE(drag.Frame().has_value());
  EXPECT_TRUE(drag.Release(QPoint(80, 80), ActualSize(), std::nullopt).IsEmpty());
}

TEST(DragGestureTest, FitViewMapsBothCornersAndDrawsAThickerFrame) {
  SheetViewport fitted;
  // The mapping multiplies x by 2 and y by 3, so the press at (10, 10) becomes (20, 30) and the
  // pointer at (20, 30) becomes (40, 90). The frame is thus already in sheet pixels.
  fitted.mapping = SheetMapping{2.0, 3.0};
  DragGesture drag;
  drag.Press(QPoint(10, 10));
  drag.Move(QPoint(20, 30), fitted);
  EXPECT_EQ(*drag.Frame(), (SelectionFrame{20, 30, 40, 90, 3}));
  EXPECT_EQ(drag.Release(QPoint(20, 30), fitted, std::nullopt), (PixelRect{20, 30, 40, 90}));
}

// Red grows by 6 per column (at most 39 * 6 = 234) and green by 8 per row (at most 29 * 8 = 232).
// Nothing passes 255, so each pixel has its own colour and a shifted or wrongly turned cut cannot
// compare equal.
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
  // The stored count behaves like C++'s remainder by 4, which keeps the sign: -3 + 1 gives -2, not
  // 2. The given count starts at 0 whatever was stored, so {3, 1} ends with stored 0 but given 1.
  const TurnCase cases[] = {
      {0, 1, 1, 1},
      {0, 4, 0, 0},
      {3, 1, 0, 1},
      // A negative stored count stays negative, and the pixels still turn.
      {-3, 1, -2, 1},
      {-3, 3, 0, 3},
      {-1, 2, 1, 2},
  };
  const QImage sheet = Sheet();
  for (const TurnCase& c : cases) {
    // Start times ten plus turns gives each case its own number, for example -3 and 1 give -29.
    SCOPED_TRACE(c.storedAtStart * 10 + c.clerkTurns);
    CurrentCut cut;
    cut.Restore(sheet, PixelRect{2, 3, 12, 23}, c.storedAtStart);
    EXPECT_EQ(cut.Turns().given, 0);
    for (int i = 0; i < c.clerkTurns; ++i) {
      // One turn by the clerk is this pair of calls; the expectations below hold for both made
      // equally often.
      cut.TurnPixels();
      cut.CountTurn();
    }
    EXPECT_EQ(cut.Turns().stored, c.storedAfter);
    EXPECT_EQ(cut.Turns().given, c.givenAfter);
    // The cut is 10 wide and 20 high, since right and bottom are exclusive; an odd number of
    // quarter turns swaps the sides.
    EXPECT_EQ(cut.Pixels().size(), c.givenAfter % 2 ? QSize(20, 10) : QSize(10, 20));
  }
}

TEST(CurrentCutTest, ANewCutKeepsTheStoredCountAndGivesThePixelsTheTurnsAsked) {
  const QImage sheet = Sheet();
  CurrentCut cut;
  // An empty rectangle restores the whole sheet, and a stored count of 5 is kept as it is, not
  // reduced below 4.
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
      // The left edge alternates between 2 and 3, so each step needs other pixels than the one
      // before and a stale picture would fail the comparison.
      const int left = 2 + i % 2;
      cut.Take(sheet, PixelRect{left, 3, left + 10, 23}, turns);
      QImage expected = sheet.copy(left, 3, 10, 20);
      for (int t = 0; t < turns; ++t) expected = expected.transformed(QTransform().rotate(90));
      ASSERT_EQ(cut.Pixels(), expected);
      // The first two steps may still create pictures and are not counted. Only the key is kept: a
      // held QImage copy would share the data, and Qt detaches shared data into a new picture when
      // it is written.
      if (i >= 2) pictures.insert(cut.Pixels().cacheKey() >> 32);
    }
    EXPECT_LE(pictures.size(), 2u);
  }
}

TEST(SavedCutRectTest, AnEmptySavedRectangleMeansTheWholeSheet) {
  // Zero width (5 to 5) and reversed edges (9 to 1) both count as empty. The third rectangle
  // reaches outside the sheet but is not empty, so it comes back unclipped.
  EXPECT_EQ(SavedCutRect(PixelRect{5, 5, 5, 9}, QSize(8, 6)), (PixelRect{0, 0, 8, 6}));
  EXPECT_EQ(SavedCutRect(PixelRect{9, 9, 1, 1}, QSize(8, 6)), (PixelRect{0, 0, 8, 6}));
  EXPECT_EQ(SavedCutRect(PixelRect{-4, 2, 90, 3}, QSize(8, 6)), (PixelRect{-4, 2, 90, 3}));
}

std::vector<FoundPhoto> Photos(int count) {
  std::vector<FoundPhoto> photos(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) photos[static_cast<std::size_t>(i)].Box = {i, 0, i + 1, 1};
  return photos;
}

TEST(SheetPhotosTest, StepsGoRoundAndTheFirstStepStartsAtItsEnd) {
  const QImage sheet = Sheet();
  SheetPhotos forward;
  forward.Set(Photos(3));
  std::vector<std::size_t> taken;
  // With nothing stepped to yet, +1 lands on 0; the fourth step wraps from 2 to 0, and -1 from 0
  // wraps back to 2.
  for (int step : {1, 1, 1, 1, -1, -1}) taken.push_back(*forward.Step(sheet, step));
  EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 0, 2, 1}));

  SheetPhotos backward;
  backward.Set(Photos(3));
  EXPECT_EQ(backward.Step(sheet, -1), std::optional<std::size_t>(2));
  EXPECT_FALSE(backward.Shown());

  SheetPhotos none;
  none.Set({});
  EXPECT_FALSE(none.Step(sheet, 1).has_value());
}

TEST(BackgroundJobTest, GivesTheResultAndTellsWhenItIsInPlace) {
  std::atomic<bool> finishedSawResult = false;
  std::atomic<BackgroundJob<int>*> self = nullptr;
  std::promise<void> named;
  // The work waits on this until the job's address is stored in self; otherwise the callback could
  // run first and load a null pointer. A shared_future can be copied into the lambda, which a
  // plain future cannot.
  std::shared_future<void> nameKnown = named.get_future().share();
  BackgroundJob<int> job(
      [nameKnown] {
        nameKnown.wait();
        return 42;
      },
      [&] { finishedSawResult = self.load()->Finished(); });
  self = &job;
  named.set_value();
  job.Wait();
  // This is read right after Wait, so Wait may return only once the callback has run, and the
  // callback must already find the job finished.
  EXPECT_TRUE(finishedSawResult);
  EXPECT_TRUE(job.Finished());
  EXPECT_FALSE(job.Failed());
  EXPECT_EQ(job.Take(), 42);
}

TEST(BackgroundJobTest, KeepsTheErrorForWhoeverTakesTheResult) {
  // The return type is spelled out because a lambda that only throws would be deduced as void.
  BackgroundJob<int> job([]() -> int { throw std::runtime_error("nope"); });
  job.Wait();
  EXPECT_TRUE(job.Failed());
  EXPECT_THROW(job.Take(), std::runtime_error);
}

}  // namespace
}  // namespace zubrelt
