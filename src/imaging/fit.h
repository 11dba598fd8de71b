#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QRect>
#include <QSize>

namespace zubrelt {

inline constexpr int kPreviewWidth = 140;
inline constexpr int kPreviewHeight = 188;

struct FitSize {
  std::int32_t dw = 0;
  std::int32_t dh = 0;
  friend bool operator==(const FitSize&, const FitSize&) = default;
};

// How the fit rule forms its quotient and product before cutting them: the
// sheet's fit view uses 80-bit extended precision, the photo boxes 64-bit
// doubles, and the two differ by a pixel for some sizes.
enum class FitPrecision { Extended, Double };

// The largest size with the picture's proportions inside cw x ch: a picture
// wider than tall takes the width first, any other the height first, and the
// other side is cut toward zero. Pictures smaller than the area are enlarged.
FitSize FitRule(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch,
                FitPrecision precision);

// Where a w x h picture is drawn in a cw x ch photo box: fitted, centred.
QRect PreviewRect(int w, int h, int cw = kPreviewWidth, int ch = kPreviewHeight);

// Nearest pixel, the one scaling of every fitted view: pixel d of a length
// shown as `shown` pixels shows pixel d * size / shown of the picture's
// `size`, cut toward zero. Rows and columns are dropped or repeated, nothing
// smoothed.
constexpr std::int64_t NearestSource(std::int64_t d, std::int64_t size, std::int64_t shown) {
  return d * size / shown;
}

// The whole picture scaled by nearest pixel to width x height: Grayscale8
// for a Grayscale8 picture, else RGB888. Null when either picture has no
// pixels.
QImage ScaleNearest(const QImage& picture, int width, int height);

// The sheet's fit view: the whole picture scaled by nearest pixel to the fit
// rule's size in `area` (extended precision). Null when it has no pixels.
QImage FittedView(const QImage& picture, QSize area);
// The same of a picture of that size and format (RGB888 or Grayscale8) that
// is not in memory: `readRow(y, out)` writes its row y to out, and only the
// rows the view shows are read, each once, top to bottom. What readRow
// throws comes out of here.
QImage FittedViewOfRows(QSize picture, QImage::Format format, QSize area,
                        const std::function<void(int y, uchar* out)>& readRow);

// Draws a picture scaled by nearest pixel into target (the box's size);
// the rest keeps target's background.
void DrawPreview(const QImage& picture, QImage& target);

}  // namespace zubrelt
