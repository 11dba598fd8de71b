#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>

#include "imaging/bmp_reader.h"
#include "platform/error.h"

// Any input either decodes into an RGB888 picture (Grayscale8 for a grey
// scan) or is refused with the system's error; a crash, a sanitizer report or
// another exception is a bug.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No copy: the sanitizer then sees every read past the end of the input.
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const QImage image = zubrelt::DecodeBmp(bytes);
    if (!image.isNull() && image.format() != QImage::Format_RGB888 &&
        image.format() != QImage::Format_Grayscale8) {
      __builtin_trap();
    }
  } catch (const zubrelt::Error&) {
  }
  return 0;
}
