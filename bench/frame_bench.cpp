// The cost of one pointer move during a drag in the sheet's own terms: the
// areas of the old and the new frame, and the pixels of both drawn over the
// sheet as the view paints them at actual size, against the bare cost of
// touching the whole sheet once, which is what a repaint of the whole
// picture costs.

#include <cstdio>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QVector>

#include "bench_support.h"
#include "imaging/frame.h"

namespace {

using zubrelt::bench::kSheetHeight;
using zubrelt::bench::kSheetWidth;

// One pointer move: the frame follows the corner from (x2, y2) to the next
// position, a frame of about 850 x 1130 anchored at (700, 1500).
void BM_PointerMove(benchmark::State& state) {
  const int pen = static_cast<int>(state.range(0));
  const QImage sheet = zubrelt::bench::MakeSheet(kSheetWidth, kSheetHeight);
  const int x1 = 700, y1 = 1500;
  zubrelt::SelectionFrame before{x1, y1, x1 + 850, y1 + 1130, pen};
  int step = 0;
  for (auto _ : state) {
    const zubrelt::SelectionFrame after{x1, y1, x1 + 850 + (step & 7),
                                        y1 + 1130 + ((step >> 1) & 7), pen};
    const QVector<QRect> old = zubrelt::FrameAreas(before, sheet.size());
    const QVector<QRect> now = zubrelt::FrameAreas(after, sheet.size());
    // The view repaints the strips of both frames, the new one drawn over them.
    for (const QVector<QRect>* areas : {&old, &now}) {
      for (const QRect& strip : *areas) {
        QImage tile = sheet.copy(strip);
        zubrelt::InvertFrameAreas(tile, strip.topLeft(), now);
        benchmark::DoNotOptimize(tile.constBits());
      }
    }
    before = after;
    ++step;
  }
  state.SetLabel("pen " + std::to_string(pen));
}
BENCHMARK(BM_PointerMove)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The bare cost of a whole-picture repaint: every byte of the sheet copied once.
void BM_CopyWholeSheet(benchmark::State& state) {
  const QImage sheet = zubrelt::bench::MakeSheet(kSheetWidth, kSheetHeight);
  QImage target(kSheetWidth, kSheetHeight, QImage::Format_RGB888);
  for (auto _ : state) {
    std::memcpy(target.bits(), sheet.constBits(), static_cast<std::size_t>(sheet.sizeInBytes()));
    benchmark::DoNotOptimize(target.constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyWholeSheet)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  zubrelt::bench::RatioReporter reporter;
  if (!zubrelt::bench::RunBenchmarks(argc, argv, &reporter)) return 1;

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
