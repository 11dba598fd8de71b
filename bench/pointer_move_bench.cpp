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
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "launch_token.h"
#include "bmp_writer.h"
#include "platform/prompts.h"
#include "ui/sheet_view.h"
#include "ui/crop_window.h"

namespace {

constexpr int kSheetWidth = 2480;
constexpr int kSheetHeight = 3508;

class SilentBoxes : public zubrelt::Prompts {
 public:
  void Plain(const QString& text) override { Report(text); }
  int Information(const QString& text) override {
    Report(text);
    return zubrelt::kIdOk;
  }
  int Confirm(const QString& text) override {
    Report(text);
    return zubrelt::Answer::No;
  }
  void ErrorBox(const QString& text) override { Report(text); }

 private:
  static void Report(const QString& text) {
    std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
  }
};

QImage MakeSheet() {
  QImage sheet(kSheetWidth, kSheetHeight, QImage::Format_RGB888);
  for (int y = 0; y < kSheetHeight; ++y) {
    uchar* row = sheet.scanLine(y);
    for (int x = 0; x < 3 * kSheetWidth; ++x) row[x] = static_cast<uchar>((x * 7 + y * 13) & 0xff);
  }
  return sheet;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    std::exit(1);
  }
}

// The window on a program folder and a working directory of its own, shown
// and exposed, with the blink timer stopped so that it paints nothing between
// the measured steps.
class Rig {
 public:
  explicit Rig(bool actualSize) {
    const QString prog = root_.path() + QStringLiteral("/prog/");
    const QString work = root_.path() + QStringLiteral("/work/");
    QDir().mkpath(prog + QStringLiteral("sysx"));
    QDir().mkpath(work);
    WriteFile(
        prog + QStringLiteral("sysx/xjpara.ini"),
        QByteArrayLiteral("[rotat]\r\nis3to4=0\r\niscut=") + (actualSize ? "1" : "0") + "\r\n");
    WriteFile(work + QStringLiteral("tempyy.bmp"), zubrelt::EncodeBmp24(MakeSheet()));
    previousDir_ = QDir::currentPath();
    QDir::setCurrent(work);
    form_ = std::make_unique<zubrelt::CropWindow>(
        prompts_, zubrelt::LaunchContext{(prog + QStringLiteral("zubrelt")).toLocal8Bit(),
                                       QByteArray(zubrelt::kLaunchToken)});
    form_->blinkTimer->stop();
    form_->ShowCentred();
    for (int i = 0; i < 200 && !(form_->windowHandle() && form_->windowHandle()->isExposed());
         ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    Settle();
  }

  ~Rig() {
    form_.reset();
    QDir::setCurrent(previousDir_);
  }

  zubrelt::CropWindow& form() { return *form_; }

  // Delivers the pending update request: the window repaints what was marked.
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

 private:
  QTemporaryDir root_;
  QString previousDir_;
  SilentBoxes prompts_;
  std::unique_ptr<zubrelt::CropWindow> form_;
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

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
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
  state.counters["median_us"] = Median(micros);
}

// One move of the pointer with the button held: the handler, then the repaint
// of the two frames' rectangles. The corner walks around a small circuit so
// that every move changes the frame; the frame stays inside what the view shows.
void BM_PointerMove(benchmark::State& state) {
  const bool actualSize = state.range(0) == 1;
  zubrelt::CropWindow& form = RigFor(actualSize).form();
  form.OnSheetPressed(40, 50);
  form.OnSheetDragged(300, 400);
  Rig::Settle();
  Measure(state, [&](int i) {
    form.OnSheetDragged(300 + (i & 15), 400 + ((i >> 2) & 15));
    Rig::Settle();
  });
  // Ends the drag without a cut: a release where the press was.
  form.OnSheetDragged(40, 50);
  form.OnSheetReleased(40, 50);
  Rig::Settle();
  state.SetLabel(actualSize ? "actual size" : "fit");
}
BENCHMARK(BM_PointerMove)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The bare cost: the whole view repainted at once.
void BM_WholeRepaint(benchmark::State& state) {
  const bool actualSize = state.range(0) == 1;
  zubrelt::CropWindow& form = RigFor(actualSize).form();
  Measure(state, [&](int) { form.sheetView->repaint(); });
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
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
