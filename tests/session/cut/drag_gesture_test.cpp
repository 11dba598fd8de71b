// The drag on its own: the rectangle it selects and the frame it draws.

#include <optional>

#include <gtest/gtest.h>

#include "session/cut/drag_gesture.h"

namespace zubrelt {
namespace {

// At actual size a view point is its own sheet point, so the expected rectangles can be read
// straight from the mouse positions.
SheetViewport ActualSize() {
  SheetViewport viewport;
  viewport.actualSize = true;
  return viewport;
}

TEST(DragGestureTest, ARectangleOnlyFromAPressedDragAndTheFrameOnlyWhileItLasts) {
  DragGesture drag;
  // Without a press there is no first corner, so a release gives an empty rectangle and a move
  // draws no frame.
  EXPECT_TRUE(drag.Release(QPoint(50, 50), ActualSize(), std::nullopt).IsEmpty());
  drag.Move(QPoint(10, 10), ActualSize());
  EXPECT_FALSE(drag.Frame().has_value());

  drag.Press(QPoint(200, 300));
  EXPECT_TRUE(drag.Active());
  drag.Move(QPoint(50, 100), ActualSize());
  ASSERT_TRUE(drag.Frame().has_value());
  // The frame keeps the corners as dragged, press point first, while the released rectangle has
  // them in order: 200,300 to 50,100 becomes 50,100,200,300.
  EXPECT_EQ(*drag.Frame(), (SelectionFrame{200, 300, 50, 100, 1}));
  EXPECT_EQ(drag.Release(QPoint(50, 100), ActualSize(), std::nullopt),
            (PixelRect{50, 100, 200, 300}));
  EXPECT_FALSE(drag.Active());
  EXPECT_FALSE(drag.Frame().has_value());
}

TEST(DragGestureTest, TheLockHoldsTheRatioAndACancelledDragSelectsNothing) {
  DragGesture drag;
  drag.Press(QPoint(0, 0));
  // The default ratio is 3:4. The drag is wider than high, so its width of 200 stands and the
  // height becomes 150.
  EXPECT_EQ(drag.Release(QPoint(200, 100), ActualSize(), LockRatio{}), (PixelRect{0, 0, 200, 150}));
  drag.Press(QPoint(0, 0));
  drag.Move(QPoint(40, 40), ActualSize());
  drag.Cancel();
  EXPECT_FALSE(drag.Frame().has_value());
  // The release that follows a cancel finds no press, so it must not bring the dropped drag back.
  EXPECT_TRUE(drag.Release(QPoint(80, 80), ActualSize(), std::nullopt).IsEmpty());
}

TEST(DragGestureTest, FitViewMapsBothCornersAndDrawsAThickerFrame) {
  SheetViewport fitted;
  fitted.mapping = SheetMapping{2.0, 3.0};
  DragGesture drag;
  drag.Press(QPoint(10, 10));
  drag.Move(QPoint(20, 30), fitted);
  // Each axis has its own factor: the press at 10,10 maps to 20,30 and the pointer at 20,30 to
  // 40,90. The last number, the frame's thickness, is 3 here and 1 at actual size.
  EXPECT_EQ(*drag.Frame(), (SelectionFrame{20, 30, 40, 90, 3}));
  EXPECT_EQ(drag.Release(QPoint(20, 30), fitted, std::nullopt), (PixelRect{20, 30, 40, 90}));
}

}  // namespace
}  // namespace zubrelt
