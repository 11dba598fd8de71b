/*
 * Lays OpenCV matrices over QImage pixels, in place where the layout allows and over a converted
 * copy otherwise. Both view functions store the picture in the view first and wrap that member's
 * bytes, so the matrix stays usable only while the picture in `keep` holds the same pixels.
 * GreyCopy alone returns a matrix that owns its memory.
 */
#include "modules/common/mat_bridge.h"

#include <cstddef>

#include <opencv2/imgproc.hpp>

namespace zubrelt {
namespace {

// The picture's rows as OpenCV reads them, `type` a pixel, in place.
// constBits keeps a shared QImage from detaching.
cv::Mat Wrap(const QImage& picture, int type) {
  // The row stride must be passed, since QImage pads rows to four bytes: an RGB888 row of 5 pixels
  // takes 16 bytes, not 15.
  return cv::Mat(picture.height(), picture.width(), type, const_cast<uchar*>(picture.constBits()),
                 static_cast<std::size_t>(picture.bytesPerLine()));
}

}  // namespace

bool IsGreyPalette(const QImage& picture) {
  const QList<QRgb> table = picture.colorTable();
  // A shorter table fails even if all its entries are grey. Alpha is not compared.
  if (table.size() != 256) return false;
  for (int i = 0; i < 256; ++i) {
    const QRgb c = table[i];
    if (qRed(c) != i || qGreen(c) != i || qBlue(c) != i) return false;
  }
  return true;
}

MatView GreyOrRgbView(const QImage& picture) {
  MatView view{picture, {}, -1};
  if (picture.format() == QImage::Format_Grayscale8 ||
      (picture.format() == QImage::Format_Indexed8 && IsGreyPalette(picture))) {
    view.mat = Wrap(view.keep, CV_8UC1);
    return view;
  }
  if (picture.format() != QImage::Format_RGB888) {
    // Must come before Wrap, which would otherwise point at the unconverted pixels.
    view.keep = picture.convertToFormat(QImage::Format_RGB888);
  }
  view.mat = Wrap(view.keep, CV_8UC3);
  return view;
}

MatView ColourView(const QImage& picture) {
  MatView view{picture, {}, -1};
  if (picture.format() == QImage::Format_RGB32 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    // 0xffRRGGBB words: B, G, R and an opaque A in memory.
    view.mat = Wrap(view.keep, CV_8UC4);
    view.toRgb = cv::COLOR_BGRA2RGB;
    return view;
  }
  if (picture.format() != QImage::Format_RGB888) {
    view.keep = picture.convertToFormat(QImage::Format_RGB888);
  }
  view.mat = Wrap(view.keep, CV_8UC3);
  return view;
}

cv::Mat GreyCopy(const QImage& picture, const PixelRect& rect) {
  const QImage part = picture
                          .copy(rect.Left, rect.Top, static_cast<int>(rect.Width()),
                                static_cast<int>(rect.Height()))
                          .convertToFormat(QImage::Format_Grayscale8);
  // `part` is destroyed on return and Wrap only borrows its bytes, hence the clone.
  return Wrap(part, CV_8UC1).clone();
}

}  // namespace zubrelt
