#include "workspace/view_geometry.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/error.h"
#include "settings/working_state.h"

namespace zubrelt {

namespace {

// Cuts toward zero into the 32-bit range. Values beyond it are held at its
// ends and a value that is no number gives 0, so no input can reach an
// undefined conversion.
std::int32_t TruncClamped(long double value) {
  if (std::isnan(value)) return 0;
  constexpr long double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr long double kMax = std::numeric_limits<std::int32_t>::max();
  if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// The original's floating-point unit stopped on an invalid operation (0/0, or
// cutting a result that is no finite number) with this message.
[[noreturn]] void ThrowInvalidOperation() { throw Error(QStringLiteral("无效的浮点值指针操作")); }

std::int32_t TruncChecked(long double value) {
  if (!std::isfinite(value)) ThrowInvalidOperation();
  return TruncClamped(value);
}

double DivideChecked(double numerator, double denominator) {
  const double quotient = numerator / denominator;
  if (std::isnan(quotient)) ThrowInvalidOperation();
  return quotient;
}

template <typename Real>
FitSize Fit(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch) {
  const double aspect = static_cast<double>(w) / static_cast<double>(h);
  const Real a = aspect;
  FitSize size;
  if (w > h) {
    size.dw = cw;
    size.dh = TruncClamped(static_cast<Real>(cw) / a);
    if (size.dh > ch) {
      size.dh = ch;
      size.dw = TruncClamped(static_cast<Real>(ch) * a);
    }
  } else {
    size.dh = ch;
    size.dw = TruncClamped(static_cast<Real>(ch) * a);
    if (size.dw > cw) {
      size.dw = cw;
      size.dh = TruncClamped(static_cast<Real>(cw) / a);
    }
  }
  return size;
}

}  // namespace

FitSize FitRule(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch, bool extended) {
  // A picture without pixels has nothing to draw; its aspect would be no number.
  if (w < 1 || h < 1) return FitSize{};
  // The quotient and the product are cut straight from the wide format: rounding
  // them to double first moves some sizes by a pixel (3 x 461 into 368 x 461 is
  // drawn 2 wide, not 3).
  return extended ? Fit<long double>(w, h, cw, ch) : Fit<double>(w, h, cw, ch);
}

bool InitialGeometry(WorkingState& state, std::int32_t picWidth, std::int32_t picHeight,
                     std::int32_t boxOuterWidth, std::int32_t boxOuterHeight) {
  state.PicWidth = picWidth;
  state.PicHeight = picHeight;
  state.BoxWidth = boxOuterWidth;
  state.BoxHeight = boxOuterHeight;

  const bool fits = state.PicWidth <= state.BoxWidth && state.PicHeight <= state.BoxHeight;
  if (fits) state.IsCut = true;

  // The product wraps as a 32-bit integer would; only the division is done in
  // floating point. A picture without pixels divides 0 by 0 here or below.
  if (state.PicWidth < state.PicHeight) {
    const auto product = static_cast<std::int32_t>(std::int64_t{state.BoxHeight} * state.PicWidth);
    state.BoxWidth =
        TruncChecked(static_cast<long double>(product) / static_cast<long double>(state.PicHeight));
  } else {
    const auto product = static_cast<std::int32_t>(std::int64_t{state.BoxWidth} * state.PicHeight);
    state.BoxHeight =
        TruncChecked(static_cast<long double>(product) / static_cast<long double>(state.PicWidth));
  }

  state.ScaleX = DivideChecked(state.PicWidth, state.BoxWidth);
  state.ScaleY = DivideChecked(state.PicHeight, state.BoxHeight);
  return fits;
}

QPoint ViewToPicture(const WorkingState& state, std::int32_t x, std::int32_t y) {
  if (state.IsCut) return QPoint(x, y);
  // The exact product of the integer and the stored factor: the 64-bit mantissa
  // holds it whole, so 93 * (1600 / 372) is cut to 399 where a double would
  // round it up to 400 first.
  const long double px = static_cast<long double>(x) * static_cast<long double>(state.ScaleX);
  const long double py = static_cast<long double>(y) * static_cast<long double>(state.ScaleY);
  return QPoint(TruncClamped(px), TruncClamped(py));
}

}  // namespace zubrelt
