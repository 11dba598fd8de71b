#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>

#include "imaging/fit.h"
#include "imaging/jpeg_picture.h"
#include "platform/error.h"

// Any input either loads, decodes and draws into the preview box, or is
// refused with the system's error; a crash, a sanitizer report, a hang or
// another exception is a bug.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No copy: the sanitizer then sees every read past the end of the input.
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    zubrelt::JpegPicture jpeg;
    jpeg.LoadFromBytes(bytes);
    const QImage& picture = jpeg.Picture();
    if (picture.width() != jpeg.Width() || picture.height() != jpeg.Height()) __builtin_trap();
    if (picture.format() != QImage::Format_RGB888 && picture.format() != QImage::Format_Indexed8) {
      __builtin_trap();
    }
    QImage box(zubrelt::kPreviewWidth, zubrelt::kPreviewHeight, QImage::Format_RGB888);
    box.fill(Qt::white);
    zubrelt::DrawPreview(picture, box);
    // The data is kept as given, byte for byte.
    if (jpeg.Data() != bytes) __builtin_trap();
  } catch (const zubrelt::Error&) {
  }
  return 0;
}
