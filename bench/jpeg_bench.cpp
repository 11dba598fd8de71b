// The cost of a preview remake through the JPEG picture object (encode, write
// the file atomically, read it back, decode) against the bare cost of the same
// pictures through libjpeg alone (encode and decode in memory).

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include "bench_support.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_picture.h"

namespace {

struct Size {
  int width;
  int height;
  const char* label;
};

// The default crop, a crop of a typical photo on a 300 dpi sheet, a whole
// A4 sheet at 300 dpi.
constexpr Size kSizes[] = {
    {144, 192, "144x192"}, {849, 1132, "849x1132"}, {2480, 3508, "2480x3508"}};
constexpr std::uint8_t kQuality = 75;

// Smooth gradients with some texture, roughly what a scanned photo costs.
QImage MakePhoto(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const unsigned noise =
          ((static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u)) >> 27;
      row[3 * x + 0] = static_cast<uchar>((x * 255 / width + noise) & 0xff);
      row[3 * x + 1] = static_cast<uchar>((y * 255 / height + noise) & 0xff);
      row[3 * x + 2] = static_cast<uchar>(((x + y) * 127 / (width + height) + 64 + noise) & 0xff);
    }
  }
  return picture;
}

void BM_CodecInMemory(benchmark::State& state) {
  const Size size = kSizes[state.range(0)];
  const QImage picture = MakePhoto(size.width, size.height);
  for (auto _ : state) {
    const QByteArray jpeg = zubrelt::EncodeJpeg(picture, kQuality);
    const QImage decoded = zubrelt::DecodeJpeg(jpeg);
    benchmark::DoNotOptimize(decoded.constBits());
  }
  state.SetLabel(size.label);
}
BENCHMARK(BM_CodecInMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_PictureObjectThroughFile(benchmark::State& state) {
  const Size size = kSizes[state.range(0)];
  const QImage picture = MakePhoto(size.width, size.height);
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("tempyy.jpg")).toStdString();
  const QString name = QStringLiteral("tempyy.jpg");
  for (auto _ : state) {
    zubrelt::JpegPicture encoder;
    encoder.SetQuality(kQuality);
    encoder.Assign(picture);
    encoder.SaveToFile(path, name);
    zubrelt::JpegPicture shown;
    shown.LoadFromFile(path, name);
    benchmark::DoNotOptimize(shown.Picture().constBits());
  }
  state.SetLabel(size.label);
}
BENCHMARK(BM_PictureObjectThroughFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  zubrelt::bench::RatioReporter reporter;
  if (!zubrelt::bench::RunBenchmarks(argc, argv, &reporter)) return 1;

  for (int i = 0; i < 3; ++i) {
    const std::string arg = "/" + std::to_string(i);
    const auto bare = reporter.times.find("BM_CodecInMemory" + arg);
    const auto object = reporter.times.find("BM_PictureObjectThroughFile" + arg);
    if (bare == reporter.times.end() || object == reporter.times.end() || bare->second <= 0) {
      continue;
    }
    std::printf(
        "%s: libjpeg in memory %.2f ms, picture object through a file %.2f ms, ratio %.2f\n",
        kSizes[i].label, bare->second, object->second, object->second / bare->second);
  }
  return 0;
}
