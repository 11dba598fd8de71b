#pragma once

#include <optional>

#include <QPoint>

#include "imaging/frame.h"
#include "platform/pixel_rect.h"
#include "session/cut/sheet_mapping.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

// The clerk's drag over the sheet, from press to release: where it began, the
// frame drawn while it lasts, and the rectangle it selects. Positions are view
// pixels relative to the sheet's top-left, possibly outside it; every button
// counts. It never touches the sheet's pixels.
class DragGesture {
 public:
  // A press while a drag is still on (its release never came) starts anew.
  void Press(QPoint view);
  // Nothing unless a drag is on.
  void Move(QPoint view, const SheetViewport& viewport);
  // Ends the drag and gives the rectangle it selects: the corners in order,
  // the lock's ratio held when `ratio` is given. Empty when no drag was on, or
  // when it selects less than a pixel.
  PixelRect Release(QPoint view, const SheetViewport& viewport, std::optional<LockRatio> ratio);
  // The pointer was taken away mid-drag: the drag ends and selects nothing.
  void Cancel();

  bool Active() const { return start_.has_value(); }
  // The frame to draw over the sheet while the drag is on.
  const std::optional<SelectionFrame>& Frame() const { return frame_; }

 private:
  std::optional<QPoint> start_;  // view pixels
  std::optional<SelectionFrame> frame_;
};

}  // namespace zubrelt
