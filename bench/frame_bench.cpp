// The cost of one pointer move during a drag (erase the old frame, draw the
// new one, straight into the sheet's pixels) against the bare cost of touching
// the whole sheet once, which is what a repaint of the whole picture costs.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>

#include "imaging/frame.h"

namespace {

constexpr int kSheetWidth = 2480;
constexpr int kSheetHeight = 3508;

QImage MakeSheet() {
  QImage sheet(kSheetWidth, kSheetHeight, QImage::Format_RGB888);
  for (int y = 0; y < kSheetHeight; ++y) {
    uchar* row = sheet.scanLine(y);
    for (int x = 0; x < 3 * kSheetWidth; ++x) row[x] = static_cast<uchar>((x * 7 + y * 13) & 0xff);
  }
  return sheet;
}

// One pointer move: the frame follows the corner from (x2, y2) to the next
// position, a frame of about 850 x 1130 anchored at (700, 1500).
void BM_PointerMove(benchmark::State& state) {
  const int pen = static_cast<int>(state.range(0));
  QImage sheet = MakeSheet();
  const int x1 = 700, y1 = 1500;
  int prevX = x1 + 850, prevY = y1 + 1130;
  zubrelt::DrawFrame(sheet, x1, y1, prevX, prevY, pen);
  int step = 0;
  for (auto _ : state) {
    const int x2 = x1 + 850 + (step & 7);
    const int y2 = y1 + 1130 + ((step >> 1) & 7);
    auto erased = zubrelt::DrawFrame(sheet, x1, y1, prevX, prevY, pen);
    auto drawn = zubrelt::DrawFrame(sheet, x1, y1, x2, y2, pen);
    benchmark::DoNotOptimize(erased);
    benchmark::DoNotOptimize(drawn);
    benchmark::DoNotOptimize(sheet.constBits());
    prevX = x2;
    prevY = y2;
    ++step;
  }
  state.SetLabel("pen " + std::to_string(pen));
}
BENCHMARK(BM_PointerMove)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The bare cost of a whole-picture repaint: every byte of the sheet copied once.
void BM_CopyWholeSheet(benchmark::State& state) {
  const QImage sheet = MakeSheet();
  QImage target(kSheetWidth, kSheetHeight, QImage::Format_RGB888);
  for (auto _ : state) {
    std::memcpy(target.bits(), sheet.constBits(), static_cast<std::size_t>(sheet.sizeInBytes()));
    benchmark::DoNotOptimize(target.constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyWholeSheet)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto whole = reporter.times.find("BM_CopyWholeSheet");
  if (whole == reporter.times.end() || whole->second <= 0) return 0;
  for (const char* name : {"BM_PointerMove/1", "BM_PointerMove/3"}) {
    const auto move = reporter.times.find(name);
    if (move == reporter.times.end()) continue;
    std::printf("%s: %.3f us per move, whole-sheet copy %.1f us, ratio 1 : %.0f\n", name,
                move->second, whole->second, whole->second / move->second);
  }
  return 0;
}
