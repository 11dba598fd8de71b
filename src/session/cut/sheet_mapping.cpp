#include "session/cut/sheet_mapping.h"

#include <cmath>
#include <cstdint>

#include "imaging/truncation.h"
#include "platform/error.h"

namespace zubrelt {

namespace {

// Compatibility: the floating-point unit of the records application's platform stopped on an
// invalid operation (0/0, or cutting a result that is no finite number) with
// this message, and a sheet without pixels still shows it.
[[noreturn]] void ThrowInvalidOperation() { throw Error(QStringLiteral("无效的浮点值指针操作")); }

std::int32_t TruncChecked(long double value) {
  if (!std::isfinite(value)) ThrowInvalidOperation();
  return TruncToInt32(value);
}

double DivideChecked(double numerator, double denominator) {
  const double quotient = numerator / denominator;
  if (std::isnan(quotient)) ThrowInvalidOperation();
  return quotient;
}

}  // namespace

StartGeometry StartGeometryFor(std::int32_t sheetWidth, std::int32_t sheetHeight,
                               std::int32_t boxOuterWidth, std::int32_t boxOuterHeight) {
  StartGeometry geometry;
  geometry.fitsBox = sheetWidth <= boxOuterWidth && sheetHeight <= boxOuterHeight;

  // Only the side the sheet is shorter in shrinks. The product wraps as a
  // 32-bit integer would; only the division is done in floating point. A
  // sheet without pixels divides 0 by 0 here or below.
  std::int32_t boxWidth = boxOuterWidth;
  std::int32_t boxHeight = boxOuterHeight;
  if (sheetWidth < sheetHeight) {
    const auto product = static_cast<std::int32_t>(std::int64_t{boxHeight} * sheetWidth);
    boxWidth =
        TruncChecked(static_cast<long double>(product) / static_cast<long double>(sheetHeight));
  } else {
    const auto product = static_cast<std::int32_t>(std::int64_t{boxWidth} * sheetHeight);
    boxHeight =
        TruncChecked(static_cast<long double>(product) / static_cast<long double>(sheetWidth));
  }
  geometry.mapping.scaleX = DivideChecked(sheetWidth, boxWidth);
  geometry.mapping.scaleY = DivideChecked(sheetHeight, boxHeight);
  return geometry;
}

QPoint ViewToSheet(const SheetMapping& mapping, bool actualSizeView, std::int32_t x,
                   std::int32_t y) {
  if (actualSizeView) return QPoint(x, y);
  // The exact product of the integer and the stored factor: the 64-bit mantissa
  // holds it whole, so 93 * (1600 / 372) is cut to 399 where a double would
  // round it up to 400 first.
  const long double px = static_cast<long double>(x) * static_cast<long double>(mapping.scaleX);
  const long double py = static_cast<long double>(y) * static_cast<long double>(mapping.scaleY);
  return QPoint(TruncToInt32(px), TruncToInt32(py));
}

}  // namespace zubrelt
