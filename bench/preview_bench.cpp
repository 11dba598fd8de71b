// A preview remake as the window does it (the quality written to the
// settings file, the crop encoded, tempyy.jpg written, loaded back by previewView
// and decoded for its first drawing) against the bare cost of the same work:
// libjpeg encoding and decoding the same pixels in memory at the same quality.
// Then the same for a sweep of the slider over its whole range by single
// steps, each step reported and drawn; and, apart, the settings write that
// every remake begins with.

#include <memory>

#include <benchmark/benchmark.h>

#include <QAbstractSlider>
#include <QByteArray>
#include <QImage>
#include <QSignalBlocker>

#include "bench_support.h"
#include "bmp_writer.h"
#include "imaging/jpeg_codec.h"
#include "settings/settings_file.h"
#include "ui/crop_window.h"
#include "ui/photo_view.h"
#include "ui/quality_slider.h"

namespace {

using zubrelt::bench::kSheetHeight;
using zubrelt::bench::kSheetWidth;

// The slider alternates between these two positions, so every remake encodes
// at a quality the previous one did not.
constexpr int kPosition = 20;
constexpr int kSweepSteps = 100;

// Every report remade the preview once and decoded it once.
void CheckEveryReportRemade(benchmark::State& state, const zubrelt::bench::StartedWindow& started,
                            int encodes, int decodes, std::int64_t expected) {
  if (!zubrelt::bench::NoBoxShown(state, started.workspace.prompts)) return;
  if (started.form->Session().Preview().EncodeCount() - encodes != expected ||
      zubrelt::JpegDecodeCount() - decodes != expected) {
    state.SkipWithError("a report did not make exactly one encode and one decode");
  }
}

void BM_PreviewRemake(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  zubrelt::bench::StartedWindow started(state, width, height, kPosition);
  if (!started.ready) return;
  zubrelt::CropWindow& form = *started.form;
  const int encodes = form.Session().Preview().EncodeCount();
  const int decodes = zubrelt::JpegDecodeCount();
  int step = 0;
  for (auto _ : state) {
    // One step of the slider, as a key press reports it.
    form.qualitySlider->SetPositionQuietly(kPosition + (++step & 1));
    form.OnQualityStepped();
    benchmark::DoNotOptimize(form.previewView->Rendered().constBits());
  }
  CheckEveryReportRemade(state, started, encodes, decodes, state.iterations());
}

void BM_BareEncodeDecode(benchmark::State& state) {
  const QImage crop = zubrelt::bench::A4Sheet().copy(0, 0, static_cast<int>(state.range(0)),
                                                     static_cast<int>(state.range(1)));
  int step = 0;
  for (auto _ : state) {
    const auto quality = static_cast<std::uint8_t>(100 - (kPosition + (++step & 1)));
    const QByteArray jpeg = zubrelt::EncodeJpeg(crop, quality);
    const QImage decoded = zubrelt::DecodeJpeg(jpeg);
    benchmark::DoNotOptimize(decoded.constBits());
  }
}

// The default crop, a face cut from a 300 dpi sheet, the whole A4 sheet.
void CropSizes(benchmark::internal::Benchmark* b) {
  b->Args({144, 192})->Args({849, 1132})->Args({kSheetWidth, kSheetHeight});
  b->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PreviewRemake)->Apply(CropSizes);
BENCHMARK(BM_BareEncodeDecode)->Apply(CropSizes);

// One user step after another from the top of the slider to the bottom, each
// reported and drawn as the repaint would draw it.
void BM_SliderSweep(benchmark::State& state) {
  zubrelt::bench::StartedWindow started(state, 849, 1132, 0);
  if (!started.ready) return;
  zubrelt::CropWindow& form = *started.form;
  const int encodes = form.Session().Preview().EncodeCount();
  const int decodes = zubrelt::JpegDecodeCount();
  for (auto _ : state) {
    {
      // Back to the top without a report: the sweep is what is measured.
      const QSignalBlocker quiet(form.qualitySlider);
      form.qualitySlider->setValue(0);
    }
    for (int i = 0; i < kSweepSteps; ++i) {
      form.qualitySlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      benchmark::DoNotOptimize(form.previewView->Rendered().constBits());
    }
  }
  CheckEveryReportRemade(state, started, encodes, decodes, state.iterations() * kSweepSteps);
}
BENCHMARK(BM_SliderSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSweep(benchmark::State& state) {
  const QImage crop = zubrelt::bench::A4Sheet().copy(0, 0, 849, 1132);
  for (auto _ : state) {
    for (int position = 1; position <= kSweepSteps; ++position) {
      const QByteArray jpeg = zubrelt::EncodeJpeg(crop, static_cast<std::uint8_t>(100 - position));
      const QImage decoded = zubrelt::DecodeJpeg(jpeg);
      benchmark::DoNotOptimize(decoded.constBits());
    }
  }
}
BENCHMARK(BM_BareSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

// What every remake spends first, and what durability makes it cost: the
// slider's position written to the settings file, which is replaced
// atomically and flushed to the disk.
void BM_SettingsWrite(benchmark::State& state) {
  zubrelt::bench::Workspace workspace;
  if (!workspace.Valid() ||
      !workspace.WriteSettings(zubrelt::bench::SettingsFor(849, 1132, kPosition))) {
    state.SkipWithError("cannot make the program folder");
    return;
  }
  zubrelt::SettingsFile settings(
      (workspace.ProgDir() + QStringLiteral("sysx/xjpara.ini")).toLocal8Bit().toStdString());
  zubrelt::bench::SettleDisk();
  int step = 0;
  for (auto _ : state) settings.Write(zubrelt::setting::kSliderPosition, kPosition + (++step & 1));
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zubrelt::bench::RunInOffscreenApplication(argc, argv); }
