/*
 * Chooses the rectangle of the sheet to cut for a found print, placed by the head in it. The head
 * is measured in an image cut to the print's frame, and the placement works out the same frame
 * again, so both must get the same photo and sheet size. The placement comes in fractions, is
 * brought to whole pixels, and is then carried back to the sheet.
 */
#include "session/found/placed_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/cut_and_turn.h"
#include "session/cut/cut_steps.h"
#include "session/found/found_cut.h"
#include "session/found/head_placement.h"

namespace zubrelt {

namespace {

// The negated comparison makes an angle that is not a number count as level.
bool LiesLevel(const FoundPhoto& photo) {
  return !(std::abs(photo.AngleDegrees) > kLevelTurnDegrees);
}

std::int64_t Nearest(double value) { return static_cast<std::int64_t>(std::llround(value)); }

// The head as a cut whose top-left corner lies at (left, top) sees it.
HeadMeasure HeadMovedBy(const HeadMeasure& head, double left, double top) {
  HeadMeasure moved = head;
  moved.FaceLeft -= left;
  moved.FaceRight -= left;
  // A crown trimmed off by the cut stays at its edge: crown 30 with top 40 gives 0, not -10.
  moved.Crown = std::max(0.0, head.Crown - top);
  moved.Chin -= top;
  // A negative eye line stays untouched, as the placement reads it as none.
  if (head.EyeLine >= 0) moved.EyeLine = head.EyeLine - top;
  return moved;
}

// The placed rectangle on whole pixels inside a frame of fw x fh: its height
// to the nearest pixel and, with a ratio, its width from the height rounded
// down, as every cut of the lock's ratio is.
RectInPrint WholeRect(const QRectF& placed, std::int64_t fw, std::int64_t fh,
                      std::optional<LockRatio> ratio, bool landscape) {
  std::int64_t height = std::clamp<std::int64_t>(Nearest(placed.height()), 1, fh);
  std::int64_t width = std::clamp<std::int64_t>(Nearest(placed.width()), 1, fw);
  if (ratio) {
    const std::int64_t across = landscape ? ratio->longer : ratio->shorter;
    const std::int64_t down = landscape ? ratio->shorter : ratio->longer;
    // The height is capped before the width is derived, so the width cannot pass the frame and the
    // clamps below keep a valid range. For an upright 3:4 cut in a 300 x 400 frame, height 350
    // stays and the width is 350 * 3 / 4 = 262.
    height = std::min(height, fw * down / across);
    width = height * across / down;
  }
  const std::int64_t left = std::clamp<std::int64_t>(Nearest(placed.left()), 0, fw - width);
  const std::int64_t top = std::clamp<std::int64_t>(Nearest(placed.top()), 0, fh - height);
  // Offsets from the frame's centre, along the print's own sides.
  return RectInPrint{
      static_cast<double>(left) + static_cast<double>(width) / 2 - static_cast<double>(fw) / 2,
      static_cast<double>(top) + static_cast<double>(height) / 2 - static_cast<double>(fh) / 2,
      width, height};
}

}  // namespace

TurnedCut PrintFrame(const FoundPhoto& photo, QSize sheet) {
  if (LiesLevel(photo)) {
    return TurnedCut{LargestInnerRect(photo, sheet.width(), sheet.height()), 0};
  }
  return CutOfFoundPhoto(photo, std::nullopt, sheet);
}

std::optional<HeadMeasure> MeasureHeadOfPrint(
    const FoundPhoto& photo, const QImage& sheet,
    const std::function<HeadMeasure(const QImage&)>& measure) {
  const TurnedCut frame = PrintFrame(photo, sheet.size());
  // An empty frame ends here, before `measure` is given an image.
  if (frame.rect.IsEmpty()) return std::nullopt;
  return measure(CutTurnedRect(sheet, frame));
}

FoundPhotoCut PlacedCutOfFoundPhoto(const FoundPhoto& photo, const std::optional<HeadMeasure>& head,
                                    std::optional<LockRatio> ratio, QSize sheet,
                                    const PhotoRules& rules) {
  const TurnedCut frame = PrintFrame(photo, sheet);
  // With no single face to place by, the cut meets the rules only if no head rule is set.
  if (!head || !head->OneFace() || frame.rect.IsEmpty()) {
    return {CutOfFoundPhoto(photo, ratio, sheet), !rules.head.Any(), std::nullopt};
  }
  const std::int64_t fw = frame.rect.Width();
  const std::int64_t fh = frame.rect.Height();
  const bool landscape = photo.Width > photo.Height;
  PlacementTarget target{QSizeF(static_cast<double>(fw), static_cast<double>(fh)), *head,
                         std::nullopt, rules.size, rules.head};
  if (ratio) {
    // Width over height: 4 and 3 give 1.33 for a landscape print and 0.75 otherwise, a square one
    // included.
    target.ratio = landscape ? static_cast<double>(ratio->longer) / ratio->shorter
                             : static_cast<double>(ratio->shorter) / ratio->longer;
  }
  const PlacedCut placed = PlaceCutByHead(target);
  const RectInPrint rect = WholeRect(placed.rect, fw, fh, ratio, landscape);
  // The cut's top-left corner in the frame's pixels.
  const double left = rect.offsetX + static_cast<double>(fw - rect.width) / 2;
  // Undoes the centre offset: in a frame 400 high, a cut 350 high at top 20 has offset 20 + 175 -
  // 200 = -5, and -5 + 25 is 20 again.
  const double top = rect.offsetY + static_cast<double>(fh - rect.height) / 2;
  // An unturned frame shares the sheet's axes, so adding its corner gives sheet pixels.
  if (frame.angleDegrees == 0) {
    const auto x = static_cast<std::int32_t>(frame.rect.Left + Nearest(left));
    const auto y = static_cast<std::int32_t>(frame.rect.Top + Nearest(top));
    return {TurnedCut{PixelRect{x, y, static_cast<std::int32_t>(x + rect.width),
                                static_cast<std::int32_t>(y + rect.height)},
                      0},
            placed.meetsRules,
            HeadMovedBy(*head, static_cast<double>(x - frame.rect.Left),
                        static_cast<double>(y - frame.rect.Top))};
  }
  return {CutInPrint(photo, rect), placed.meetsRules, HeadMovedBy(*head, left, top)};
}

}  // namespace zubrelt
