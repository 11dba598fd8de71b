#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>

#include "modules/photo_finder/photo_finder.h"
#include "photo_sheet_maker.h"

// The photo finder on any sheet the input describes: its size (down to a
// pixel, up to 30000 pixels a side), its pixel format and resolution, and
// what lies on it (one grey, noise, or printed photos of any size, turn and
// backdrop drawn by the benchmark set's generator). Every sheet gives photos
// inside it, or none; an exception, a crash or a sanitizer report is a bug.

namespace {

namespace sheets = zubrelt::sheets;

// The input read front to back; zeros once it runs out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Word() { return Byte() << 8 | Byte(); }
  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Bounds what one input may make the fuzzer draw and search, so that a run
// stays quick under the sanitizers.
constexpr std::int64_t kMostPixels = std::int64_t{1} << 22;

// A side: a few pixels, the 30000 of a strip, or anything up to an A4 page at
// 300 dpi.
int Side(Bytes& in) {
  const int kind = in.Byte() % 4;
  if (kind == 0) return 1 + in.Byte() % 16;
  if (kind == 1) return 30000 - in.Byte();
  return 1 + in.Word() % 3600;
}

sheets::PhotoPlan Photo(Bytes& in, int width, int height) {
  sheets::PhotoPlan photo;
  photo.centre = {double(in.Word() % std::max(1, width)), double(in.Word() % std::max(1, height))};
  photo.width = 20 + in.Word() % 1400;
  photo.height = 20 + in.Word() % 1400;
  photo.angle = (in.Byte() - 128) / 8.0;
  photo.backdrop = static_cast<sheets::Backdrop>(in.Byte() % 6);
  photo.whiteBorder = in.Byte() % 40;
  photo.edgeLine = in.Byte() % 30;
  photo.shadowStrength = in.Byte() % 40;
  return photo;
}

QImage Draw(Bytes& in, int width, int height) {
  const int content = in.Byte() % 3;
  if (content == 0) {
    QImage sheet(width, height, QImage::Format_RGB888);
    sheet.fill(qRgb(in.Byte(), in.Byte(), in.Byte()));
    return sheet;
  }
  if (content == 1) {
    QImage sheet(width, height, QImage::Format_RGB888);
    std::vector<std::uint8_t> pattern;
    while (!in.Empty() && pattern.size() < 4096) pattern.push_back(std::uint8_t(in.Byte()));
    if (pattern.empty()) pattern.push_back(0);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = sheet.scanLine(y);
      for (int x = 0; x < width * 3; ++x) row[x] = pattern[at++ % pattern.size()];
    }
    return sheet;
  }
  sheets::SheetPlan plan;
  plan.width = width;
  plan.height = height;
  plan.seed = std::uint32_t(in.Word());
  plan.paper = {200 + in.Byte() % 56, 200 + in.Byte() % 56, 200 + in.Byte() % 56};
  plan.noise = in.Byte() % 16;
  plan.blur = 0.3 + in.Byte() % 4 / 2.0;
  for (int count = in.Byte() % 7; count > 0; --count)
    plan.photos.push_back(Photo(in, width, height));
  return sheets::RenderSheet(plan).image;
}

QImage InFormat(const QImage& sheet, int format) {
  switch (format % 5) {
    case 1:
      return sheet.convertToFormat(QImage::Format_Grayscale8);
    case 2:
      return sheets::GreyPaletteScan(sheet);
    case 3:
      return sheet.convertToFormat(QImage::Format_ARGB32);
    case 4:
      return sheet.convertToFormat(QImage::Format_Mono);
    default:
      return sheet;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const int width = Side(in), height = Side(in);
  if (std::int64_t{width} * height > kMostPixels) return 0;
  const int format = in.Byte();
  // Pixels per metre as a BMP header may hold them: 0, plausible or absurd.
  const int perMetre = in.Word() * (in.Byte() % 4);
  QImage sheet = InFormat(Draw(in, width, height), format);
  if (sheet.isNull()) return 0;
  sheet.setDotsPerMeterX(perMetre);
  sheet.setDotsPerMeterY(perMetre);
  for (const zubrelt::FoundPhoto& photo : zubrelt::FindPhotos(sheet)) {
    const zubrelt::PixelRect& box = photo.Box;
    if (box.Left < 0 || box.Top < 0 || box.Right > sheet.width() || box.Bottom > sheet.height() ||
        box.IsEmpty()) {
      __builtin_trap();
    }
  }
  return 0;
}
