// One pointer move during a drag on the real window, a 2480 x 3508 sheet in
// either view: the move handler (the old frame out, the new one in) and the
// repaint of what changed, done at once as the event loop would do it next.
// The bare cost beside it is a repaint of the whole view.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include "bench_support.h"
#include "bmp_writer.h"
#include "ui/crop_window.h"
#include "ui/sheet_view.h"

namespace {

using zubrelt::bench::kSheetHeight;
using zubrelt::bench::kSheetWidth;

// The window on a program folder and a working directory of its own, shown
// and exposed, with the blink timer stopped so that it paints nothing between
// the measured steps.
class Rig {
 public:
  explicit Rig(bool actualSize) {
    if (!workspace_.Valid() ||
        !workspace_.WriteSettings(QByteArrayLiteral("[rotat]\nis3to4=0\niscut=") +
                                  (actualSize ? "1" : "0") + "\n") ||
        !workspace_.WriteSheet(
            zubrelt::EncodeBmp24(zubrelt::bench::MakeSheet(kSheetWidth, kSheetHeight)))) {
      std::fprintf(stderr, "cannot make the program folder and working directory\n");
      std::exit(1);
    }
    window_ = workspace_.Start();
    window_->blinkTimer->stop();
    window_->ShowCentred();
    for (int i = 0; i < 200 && !(window_->windowHandle() && window_->windowHandle()->isExposed());
         ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    Settle();
  }

  ~Rig() { window_.reset(); }

  zubrelt::CropWindow& window() { return *window_; }

  // Delivers the pending update request: the window repaints what was marked.
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

 private:
  zubrelt::bench::Workspace workspace_;
  std::unique_ptr<zubrelt::bench::BenchWindow> window_;
};

std::map<bool, std::unique_ptr<Rig>>& Rigs() {
  static std::map<bool, std::unique_ptr<Rig>> rigs;
  return rigs;
}

Rig& RigFor(bool actualSize) {
  auto& slot = Rigs()[actualSize];
  if (!slot) slot = std::make_unique<Rig>(actualSize);
  return *slot;
}

// Times every iteration on its own, so the report carries the median of single
// moves, not only their mean.
template <typename Step>
void Measure(benchmark::State& state, Step step) {
  std::vector<double> micros;
  micros.reserve(4096);
  int i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step(i++);
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
  }
  state.counters["median_us"] = zubrelt::bench::Median(micros);
}

// One move of the pointer with the button held: the handler, then the repaint
// of the two frames' rectangles. The corner walks around a small circuit so
// that every move changes the frame; the frame stays inside what the view shows.
void BM_PointerMove(benchmark::State& state) {
  const bool actualSize = state.range(0) == 1;
  zubrelt::CropWindow& window = RigFor(actualSize).window();
  window.OnSheetPressed(QPoint(40, 50));
  window.OnSheetDragged(QPoint(300, 400));
  Rig::Settle();
  Measure(state, [&](int i) {
    window.OnSheetDragged(QPoint(300 + (i & 15), 400 + ((i >> 2) & 15)));
    Rig::Settle();
  });
  // Ends the drag without a cut: a release where the press was.
  window.OnSheetDragged(QPoint(40, 50));
  window.OnSheetReleased(QPoint(40, 50));
  Rig::Settle();
  state.SetLabel(actualSize ? "actual size" : "fit");
}
BENCHMARK(BM_PointerMove)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The bare cost: the whole view repainted at once.
void BM_WholeRepaint(benchmark::State& state) {
  const bool actualSize = state.range(0) == 1;
  zubrelt::CropWindow& window = RigFor(actualSize).window();
  Measure(state, [&](int) { window.sheetView->repaint(); });
  state.SetLabel(actualSize ? "actual size" : "fit");
}
BENCHMARK(BM_WholeRepaint)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto median = run.counters.find("median_us");
      if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
          median != run.counters.end()) {
        medians[run.benchmark_name()] = median->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MedianReporter reporter;
  if (!zubrelt::bench::RunBenchmarks(argc, argv, &reporter)) return 1;
  Rigs().clear();

  constexpr double kGoalMicros = 2000;
  bool met = true;
  for (const char* view : {"1", "0"}) {
    const std::string name = std::string(view) == "1" ? "actual size" : "fit";
    const auto move = reporter.medians.find(std::string("BM_PointerMove/") + view + "/manual_time");
    const auto whole =
        reporter.medians.find(std::string("BM_WholeRepaint/") + view + "/manual_time");
    if (move == reporter.medians.end() || whole == reporter.medians.end()) continue;
    std::printf("%-11s: median move %.1f us, median whole repaint %.1f us, move / whole %.2f%s\n",
                name.c_str(), move->second, whole->second, move->second / whole->second,
                move->second <= kGoalMicros ? "" : "  (over the 2 ms goal)");
    met = met && move->second <= kGoalMicros;
  }
  std::printf("goal of at most 2 ms per move: %s\n", met ? "met" : "missed");
  return 0;
}
