/*
 * Keeps the press point in view pixels and maps it to the sheet again on every move and on
 * release. Both ends of a drag therefore go through the same viewport.
 */
#include "session/cut/drag_gesture.h"

#include "session/cut/selection.h"

namespace zubrelt {

void DragGesture::Press(QPoint view) {
  frame_.reset();
  start_ = view;
}

void DragGesture::Move(QPoint view, const SheetViewport& viewport) {
  if (!start_) return;
  const QPoint from = viewport.ToSheet(*start_);
  const QPoint to = viewport.ToSheet(view);
  frame_ = SelectionFrame{from.x(), from.y(), to.x(), to.y(), viewport.FramePenWidth()};
}

PixelRect DragGesture::Release(QPoint view, const SheetViewport& viewport,
                               std::optional<LockRatio> ratio) {
  if (!start_) return PixelRect{};
  const QPoint from = viewport.ToSheet(*start_);
  const QPoint to = viewport.ToSheet(view);
  // `from` and `to` are already taken, so start_ can be emptied here.
  Cancel();
  return NormalizeSelection(from.x(), from.y(), to.x(), to.y(), ratio.has_value(),
                            ratio.value_or(LockRatio{}));
}

void DragGesture::Cancel() {
  start_.reset();
  frame_.reset();
}

}  // namespace zubrelt
