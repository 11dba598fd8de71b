#pragma once

#include <cstdint>

#include <QPoint>

namespace zubrelt {

struct WorkingState;

struct FitSize {
  std::int32_t dw = 0;
  std::int32_t dh = 0;
  friend bool operator==(const FitSize&, const FitSize&) = default;
};

// The fit rule: the largest size with the picture's proportions inside cw x ch.
// extended: products and quotients formed in 80-bit precision (the view);
// otherwise in 64-bit (the preview boxes).
FitSize FitRule(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch, bool extended);

// The start-up geometry from the picture's size and the box's outer size.
// Sets PicWidth, PicHeight, BoxWidth, BoxHeight, ScaleX, ScaleY. Returns true
// when the picture fits and actual-size view is forced (IsCut is set true;
// the caller applies the view). Throws Error("无效的浮点值指针操作") for a
// picture without pixels, as the division 0/0 did.
bool InitialGeometry(WorkingState& state, std::int32_t picWidth, std::int32_t picHeight,
                     std::int32_t boxOuterWidth, std::int32_t boxOuterHeight);

// View position to picture position (not clipped).
QPoint ViewToPicture(const WorkingState& state, std::int32_t x, std::int32_t y);

}  // namespace zubrelt
