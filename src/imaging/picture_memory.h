#pragma once

#include <cstdint>

#include <QImage>

namespace zubrelt {

// The largest picture the system makes or accepts, in pixels (268 M). A
// header that claims more is refused before anything is allocated, and a cut,
// a copy or a scaling beyond it is refused as out of memory rather than left
// to fail somewhere deep in QImage or in the encoder's row buffers.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 28;

// A new RGB888 or Grayscale8 picture, its pixels not yet written. A sheet's
// tens of megabytes are taken in the system's large pages where it offers
// them, so the first write into them costs a fault every 2 MB rather than
// every 4 KB: most of what a cold start paid for decoding the sheet. Small
// pictures come from the ordinary heap. A null picture when the memory is
// not there.
QImage NewPicture(int width, int height, QImage::Format format);
inline QImage NewRgbPicture(int width, int height) {
  return NewPicture(width, height, QImage::Format_RGB888);
}

}  // namespace zubrelt
