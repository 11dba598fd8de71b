// How well and how fast the labels printed by the photos are read, on a set
// of generated A4 sheets of twenty 1-inch photos each
// (tools/labelled_sheet_maker, fixed seed), scanned at 300 and 150 dpi: the
// share of labels read exactly and with confidence by point size, the
// confident reads that name another number (the one figure that must stay
// 0: such a read saves a photo under another student's number), the
// unlabelled photos read as such, and the time to read every label of one
// sheet beside the time the finder takes to find its photos, in the same
// run.
//
// ZUBRELT_LABEL_SHEETS=N measures the first N sheets of each resolution
// (default 30); ZUBRELT_LABEL_REPORT=1 prints every label not read exactly
// to stderr.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>

#include "bench_support.h"
#include "labelled_sheet_maker.h"
#include "modules/label_reader/label_reader.h"
#include "modules/photo_finder/photo_finder.h"
#include "session/board/sheet_pairing.h"

namespace {

namespace sheets = zubrelt::sheets;
using zubrelt::FoundPhoto;
using zubrelt::LabelRead;

constexpr std::uint32_t kSeed = 20261217;
const QString kDigits = QStringLiteral("0123456789");

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// Labels read exactly and with confidence, of all labels, for one band of
// point sizes.
struct Rate {
  int labels = 0;
  int exact = 0;
  double Share() const { return labels ? double(exact) / labels : 1; }
};

struct SetFigures {
  std::array<Rate, 15> bySize;  // by point size, 8 to 14
  int wrongConfident = 0;       // a confident read of another number
  int unlabelled = 0, absent = 0;
  int missedByFinder = 0;
  int sheets = 0;
  std::vector<QImage> timed;
  Rate Band(int fromPoints, int toPoints) const {
    Rate r;
    for (int p = fromPoints; p <= toPoints; ++p) {
      r.labels += bySize[static_cast<std::size_t>(p)].labels;
      r.exact += bySize[static_cast<std::size_t>(p)].exact;
    }
    return r;
  }
};

// The found photo whose centre lies in the true photo's box.
const FoundPhoto* FoundFor(const std::vector<FoundPhoto>& found, const sheets::TruePhoto& t) {
  for (const FoundPhoto& f : found) {
    if (f.Centre.X > t.left && f.Centre.X < t.right && f.Centre.Y > t.top && f.Centre.Y < t.bottom)
      return &f;
  }
  return nullptr;
}

void Tally(SetFigures& out, const sheets::LabelledSheet& sheet,
           const std::vector<FoundPhoto>& found, const std::vector<LabelRead>& reads, int index) {
  for (std::size_t t = 0; t < sheet.sheet.truth.size(); ++t) {
    const FoundPhoto* f = FoundFor(found, sheet.sheet.truth[t]);
    if (f == nullptr) {
      ++out.missedByFinder;
      continue;
    }
    const LabelRead& read = reads[static_cast<std::size_t>(f - found.data())];
    const sheets::LabelPlan& truth = sheet.labels[t];
    const bool confident =
        read.state == LabelRead::State::Read && read.confidence >= zubrelt::kConfidentLabel;
    const QString text = zubrelt::LabelTextToMatch(read.text);
    if (confident && text != truth.number) ++out.wrongConfident;
    if (truth.number.isEmpty()) {
      ++out.unlabelled;
      out.absent += read.state == LabelRead::State::Absent ? 1 : 0;
      continue;
    }
    Rate& rate = out.bySize[static_cast<std::size_t>(truth.points)];
    ++rate.labels;
    const bool exact = confident && text == truth.number;
    rate.exact += exact ? 1 : 0;
    if (!exact && EnvInt("ZUBRELT_LABEL_REPORT", 0) > 0) {
      std::fprintf(stderr, "%d dpi, sheet %d, photo %zu: %s %s %g pt %s -> %d '%s' %.1f\n",
                   sheet.dpi, index, t, qPrintable(truth.number), qPrintable(truth.name),
                   truth.points, qPrintable(truth.family), static_cast<int>(read.state),
                   qPrintable(read.text), read.confidence);
    }
  }
}

// Draws the sheets one after another (fonts are drawn on this thread), then
// finds and reads them two at a time.
SetFigures Measure(int dpi) {
  SetFigures out;
  const int count = EnvInt("ZUBRELT_LABEL_SHEETS", 30);
  std::vector<sheets::LabelledSheet> drawn;
  for (int i = 0; i < count; ++i) {
    drawn.push_back(sheets::RenderLabelledSheet(sheets::PlanLabelledSheet(kSeed, i), dpi));
  }
  std::mutex tally;
  auto work = [&](int first) {
    for (int i = first; i < count; i += 2) {
      const sheets::LabelledSheet& sheet = drawn[static_cast<std::size_t>(i)];
      const std::vector<FoundPhoto> found = zubrelt::FindPhotos(sheet.sheet.image);
      const std::vector<LabelRead> reads = zubrelt::ReadLabels(sheet.sheet.image, found, kDigits);
      const std::lock_guard<std::mutex> lock(tally);
      Tally(out, sheet, found, reads, i);
    }
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  out.sheets = count;
  for (std::size_t i = 0; i < drawn.size() && out.timed.size() < 6; ++i) {
    out.timed.push_back(drawn[i].sheet.image);
  }
  return out;
}

const SetFigures& Figures(int dpi) {
  static std::mutex guard;
  static std::map<int, SetFigures> measured;
  const std::lock_guard<std::mutex> lock(guard);
  const auto known = measured.find(dpi);
  if (known != measured.end()) return known->second;
  return measured.emplace(dpi, Measure(dpi)).first->second;
}

template <typename Work>
void TimeEachSheet(benchmark::State& state, const SetFigures& figures, Work work) {
  if (figures.timed.empty()) {
    state.SkipWithError("no sheets");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const QImage& sheet = figures.timed[next++ % figures.timed.size()];
    const std::vector<FoundPhoto> found = zubrelt::FindPhotos(sheet);
    const auto start = std::chrono::steady_clock::now();
    work(sheet, found);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
}

// Every label of a 20-photo sheet read, Tesseract's start included; the
// argument is the sheets' dots per inch. The figures of the whole set ride
// on it as counters.
void BM_ReadLabels(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const SetFigures& figures = Figures(dpi);
  TimeEachSheet(state, figures, [](const QImage& sheet, const std::vector<FoundPhoto>& found) {
    auto reads = zubrelt::ReadLabels(sheet, found, kDigits);
    benchmark::DoNotOptimize(reads.data());
  });
  const Rate small = figures.Band(8, dpi >= 300 ? 8 : 11);
  const Rate goal = figures.Band(dpi >= 300 ? 9 : 12, 14);
  state.counters["exact_goal_band"] = goal.Share();
  state.counters["exact_small"] = small.Share();
  state.counters["labels_goal_band"] = goal.labels;
  state.counters["labels_small"] = small.labels;
  state.counters["wrong_confident"] = figures.wrongConfident;
  state.counters["absent_ok"] =
      figures.unlabelled ? double(figures.absent) / figures.unlabelled : 1;
  state.counters["missed_by_finder"] = figures.missedByFinder;
  state.counters["sheets"] = figures.sheets;
  for (int p = 8; p <= 14; ++p) {
    state.counters["exact_" + std::to_string(p) + "pt"] =
        figures.bySize[static_cast<std::size_t>(p)].Share();
  }
}
BENCHMARK(BM_ReadLabels)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Arg(300)
    ->Arg(150);

// The finder's search on the same sheets, for comparison in the same run.
void BM_FindPhotosOnLabelledSheet(benchmark::State& state) {
  const SetFigures& figures = Figures(static_cast<int>(state.range(0)));
  TimeEachSheet(state, figures, [](const QImage& sheet, const std::vector<FoundPhoto>&) {
    auto found = zubrelt::FindPhotos(sheet);
    benchmark::DoNotOptimize(found.data());
  });
}
BENCHMARK(BM_FindPhotosOnLabelledSheet)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Arg(300)
    ->Arg(150);

}  // namespace

// Labels are drawn in real fonts, which takes an application.
int main(int argc, char** argv) { return zubrelt::bench::RunInOffscreenApplication(argc, argv); }
