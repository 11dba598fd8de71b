// Start-up on an A4 sheet (the window built, the settings read, the sheet
// loaded, the default crop cut and its preview made; the window not shown)
// against the bare cost of what start-up cannot avoid: reading the sheet's
// file, one pass over its pixels, and encoding the default crop. A sheet the
// size of that crop shows what building the window costs by itself.

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "bench_support.h"
#include "bmp_writer.h"
#include "imaging/bmp_reader.h"
#include "imaging/jpeg_codec.h"
#include "platform/files.h"
#include "ui/crop_window.h"
#include "ui/photo_view.h"

namespace {

using zubrelt::bench::kSheetHeight;
using zubrelt::bench::kSheetWidth;

// The crop start-up cuts without a saved rectangle, and its quality with the
// slider at the top.
constexpr int kCropWidth = 144;
constexpr int kCropHeight = 192;
constexpr std::uint8_t kQuality = 100;

// The A4 sheet in colour and in grey, and a sheet no larger than the default
// crop, whose start-up is about the window alone.
enum SheetKind : std::int64_t { kColour24 = 0, kGrey8 = 1, kCropSized = 2 };

const QByteArray& SheetFile(std::int64_t kind) {
  static const QImage sheet = zubrelt::bench::MakeSheet(kSheetWidth, kSheetHeight);
  static const QByteArray colour = zubrelt::EncodeBmp24(sheet);
  static const QByteArray grey = zubrelt::bench::EncodeGreyBmp8(sheet);
  static const QByteArray small = zubrelt::EncodeBmp24(sheet.copy(0, 0, kCropWidth, kCropHeight));
  return kind == kGrey8 ? grey : kind == kCropSized ? small : colour;
}

void Label(benchmark::State& state) {
  const std::int64_t kind = state.range(0);
  state.SetLabel(kind == kGrey8       ? "A4, 8-bit grey BMP"
                 : kind == kCropSized ? "144 x 192, 24-bit BMP"
                                      : "A4, 24-bit BMP");
}

void BM_StartUp(benchmark::State& state) {
  Label(state);
  zubrelt::bench::Workspace workspace;
  if (!workspace.Valid() || !workspace.WriteSheet(SheetFile(state.range(0))) ||
      !workspace.WriteSettings(zubrelt::bench::SettingsFor(kCropWidth, kCropHeight, 0))) {
    state.SkipWithError("cannot make the program folder and working directory");
    return;
  }
  zubrelt::bench::SettleDisk();
  for (auto _ : state) {
    auto form = workspace.Start();
    state.PauseTiming();
    const bool made = !form->Session().Refused() && form->Session().Preview().EncodeCount() >= 1 &&
                      form->previewView->HasPicture();
    form.reset();
    state.ResumeTiming();
    if (!zubrelt::bench::NoBoxShown(state, workspace.prompts)) break;
    if (!made) {
      state.SkipWithError("start-up made no preview");
      break;
    }
  }
}
BENCHMARK(BM_StartUp)
    ->Arg(kColour24)
    ->Arg(kGrey8)
    ->Arg(kCropSized)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BareStartUp(benchmark::State& state) {
  Label(state);
  zubrelt::bench::Workspace workspace;
  const QByteArray& file = SheetFile(state.range(0));
  if (!workspace.Valid() || !workspace.WriteSheet(file)) {
    state.SkipWithError("cannot write the sheet");
    return;
  }
  const std::string path = workspace.WorkFile(QStringLiteral("tempyy.bmp")).toStdString();
  const QImage crop = zubrelt::DecodeBmp(file).copy(0, 0, kCropWidth, kCropHeight);
  zubrelt::bench::SettleDisk();
  const std::uint32_t pixelStart = static_cast<uchar>(file[10]) | static_cast<uchar>(file[11]) << 8;
  for (auto _ : state) {
    QByteArray bytes;
    if (!zubrelt::ReadWholeFile(path, bytes)) {
      state.SkipWithError("cannot read the sheet");
      break;
    }
    std::uint64_t sum = 0;
    const auto* pixels = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype i = pixelStart; i < bytes.size(); ++i) sum += pixels[i];
    benchmark::DoNotOptimize(sum);
    const QByteArray jpeg = zubrelt::EncodeJpeg(crop, kQuality);
    benchmark::DoNotOptimize(jpeg.constData());
  }
}
BENCHMARK(BM_BareStartUp)
    ->Arg(kColour24)
    ->Arg(kGrey8)
    ->Arg(kCropSized)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zubrelt::bench::RunInOffscreenApplication(argc, argv); }
