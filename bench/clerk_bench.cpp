// The clerk's fast path on a face cut from an A4 sheet (849 x 1132): one
// keyboard step of the cut as the window takes it (the cut taken again, the
// slider's position and the rectangle written to the settings file, the
// preview encoded, written and read back) against the bare encode of the same
// pixels at the same quality; and Ctrl+F, the bisection for the size range,
// against eight bare encodes of those pixels.

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>

#include "bench_support.h"
#include "imaging/jpeg_codec.h"
#include "session/photo_session.h"
#include "ui/crop_window.h"

namespace {

constexpr int kCropWidth = 849;
constexpr int kCropHeight = 1132;
// Quality 80.
constexpr int kPosition = 20;

void BM_KeyboardStep(benchmark::State& state) {
  zubrelt::bench::StartedWindow started(state, kCropWidth, kCropHeight, kPosition);
  if (!started.ready) return;
  zubrelt::CropWindow& form = *started.form;
  const int encodes = form.Session().Preview().EncodeCount();
  int step = 0;
  for (auto _ : state) {
    // Right and back, so the cut never reaches the sheet's edge.
    form.OnCutNudged((++step & 1) != 0 ? 1 : -1, 0);
  }
  if (!zubrelt::bench::NoBoxShown(state, started.workspace.prompts)) return;
  if (form.Session().Preview().EncodeCount() - encodes != state.iterations() ||
      form.Session().CutAfterDecode().Pixels().size() != QSize(kCropWidth, kCropHeight)) {
    state.SkipWithError("a step did not make exactly one preview of the whole cut");
  }
}
BENCHMARK(BM_KeyboardStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareEncode(benchmark::State& state) {
  const QImage crop = zubrelt::bench::A4Sheet().copy(1, 0, kCropWidth, kCropHeight);
  for (auto _ : state) {
    const QByteArray jpeg = zubrelt::EncodeJpeg(crop, static_cast<std::uint8_t>(100 - kPosition));
    benchmark::DoNotOptimize(jpeg.constData());
  }
}
BENCHMARK(BM_BareEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The size range's upper end: the file at quality 70, so the search goes
// down the middle and takes its seven encodes.
QByteArray RangeSettings() {
  const QImage crop = zubrelt::bench::A4Sheet().copy(0, 0, kCropWidth, kCropHeight);
  const qsizetype bytes = zubrelt::EncodeJpeg(crop, 70).size();
  return "[photo]\nmaxkb=" + QByteArray::number(bytes / 1024) + "\n";
}

void BM_FitQuality(benchmark::State& state) {
  zubrelt::bench::StartedWindow started(state, kCropWidth, kCropHeight, 0, RangeSettings());
  if (!started.ready) return;
  zubrelt::CropWindow& form = *started.form;
  for (auto _ : state) form.OnFitQualityPressed();
  if (!zubrelt::bench::NoBoxShown(state, started.workspace.prompts)) return;
  if (form.Session().Preview().Quality() >= 100 || form.Session().Preview().Quality() <= 1) {
    state.SkipWithError("the search found no quality inside the range");
  }
}
BENCHMARK(BM_FitQuality)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EightBareEncodes(benchmark::State& state) {
  const QImage crop = zubrelt::bench::A4Sheet().copy(0, 0, kCropWidth, kCropHeight);
  // The qualities a search from 1 to 100 tries on its way down to 70.
  constexpr std::uint8_t kTried[] = {51, 76, 63, 70, 73, 72, 71, 70};
  for (auto _ : state) {
    for (std::uint8_t quality : kTried) {
      const QByteArray jpeg = zubrelt::EncodeJpeg(crop, quality);
      benchmark::DoNotOptimize(jpeg.constData());
    }
  }
}
BENCHMARK(BM_EightBareEncodes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zubrelt::bench::RunInOffscreenApplication(argc, argv); }
