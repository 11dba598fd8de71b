// How well and how fast the photos on a scanned sheet are found, on the set of
// generated A4 sheets (tools/photo_sheet_maker, fixed seed), scanned at 300,
// 200 and 150 dpi (one row each): recall, precision and the overlap of each
// found box with the true photo's box over the whole set, the recall of each
// kind of print on its own, and the time to search one sheet beside the bare
// cost of one pass over its pixels.
//
// The labelled sheets (tools/labelled_sheet_maker: a number printed a few
// millimetres under or over each photo) have a row of their own, with how
// far each found box's height is from the print's: a label taken in with
// the photo shows there.
//
// ZUBRELT_PHOTO_SHEETS=N measures the first N sheets only (default 200);
// ZUBRELT_WHITE_SHEETS and ZUBRELT_LABELLED_SHEETS the same for those sets
// (default 20 each); ZUBRELT_PHOTO_REPORT=N prints the N worst sheets to
// stderr.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>

#include "bench_support.h"
#include "labelled_sheet_maker.h"
#include "modules/photo_finder/photo_finder.h"
#include "photo_sheet_maker.h"
#include "statistics.h"

namespace {

namespace sheets = zubrelt::sheets;
using zubrelt::bench::Percentile;

constexpr std::uint32_t kSeed = 20240614;

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

double Iou(const zubrelt::PixelRect& a, const sheets::TruePhoto& t) {
  const double ix = std::max(0, std::min(a.Right, t.right) - std::max(a.Left, t.left));
  const double iy = std::max(0, std::min(a.Bottom, t.bottom) - std::max(a.Top, t.top));
  const double inter = ix * iy;
  const double uni = double(a.Width()) * double(a.Height()) +
                     double(t.right - t.left) * double(t.bottom - t.top) - inter;
  return uni > 0 ? inter / uni : 0;
}

struct SheetScore {
  int index = 0;
  sheets::SheetKind kind = sheets::SheetKind::Grid;
  int truths = 0;
  int found = 0;
  int matched = 0;
  int uncertain = 0;         // found photos the finder marked uncertain
  int uncertainMatched = 0;  // of those, how many are true photos
  std::vector<double> ious;  // one a true photo, 0 when it was missed
  // Of each true photo found, how far the found box's height is from its own.
  std::vector<double> heightErrors;
  double worst = 1;
};

// The kinds of print, each with its own recall row: a portrait on each
// backdrop, and a real photograph.
constexpr const char* kPrintKinds[] = {"white", "light_blue", "blue",      "red",
                                       "dark",  "grey",       "photograph"};
constexpr std::size_t kPrintKindCount = std::size(kPrintKinds);

std::size_t PrintKind(const sheets::PhotoPlan& photo) {
  return photo.photograph >= 0 ? kPrintKindCount - 1 : static_cast<std::size_t>(photo.backdrop);
}

// Pairs found and true photos greedily by overlap; a pair counts when the
// boxes overlap by at least half their union.
SheetScore Score(const std::vector<zubrelt::FoundPhoto>& found,
                 const std::vector<sheets::TruePhoto>& truth) {
  SheetScore score;
  score.truths = static_cast<int>(truth.size());
  score.found = static_cast<int>(found.size());
  struct Pair {
    double iou;
    std::size_t f, t;
  };
  std::vector<Pair> pairs;
  for (std::size_t f = 0; f < found.size(); ++f) {
    for (std::size_t t = 0; t < truth.size(); ++t) {
      const double iou = Iou(found[f].Box, truth[t]);
      if (iou >= 0.5) pairs.push_back({iou, f, t});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.iou > b.iou; });
  std::vector<bool> usedF(found.size()), usedT(truth.size());
  std::vector<double> best(truth.size(), 0.0);
  for (const Pair& p : pairs) {
    if (usedF[p.f] || usedT[p.t]) continue;
    usedF[p.f] = usedT[p.t] = true;
    best[p.t] = p.iou;
    score.heightErrors.push_back(
        std::abs(double(found[p.f].Box.Height()) - (truth[p.t].bottom - truth[p.t].top)));
    ++score.matched;
    score.uncertainMatched += found[p.f].Certainty == zubrelt::Certainty::Uncertain ? 1 : 0;
  }
  for (const zubrelt::FoundPhoto& f : found) {
    score.uncertain += f.Certainty == zubrelt::Certainty::Uncertain ? 1 : 0;
  }
  score.ious = best;
  for (double iou : best) score.worst = std::min(score.worst, iou);
  if (score.found > score.matched) score.worst = std::min(score.worst, 0.0);
  return score;
}

struct SetFigures {
  double recall = 0, precision = 0, iouMedian = 0, iouP5 = 0;
  int sheets = 0, truths = 0, found = 0, uncertain = 0, uncertainTrue = 0;
  // Found boxes' height errors in the sheet's pixels: the median, the
  // largest, and how many boxes are more than 5 pixels off.
  double heightErrorMedian = 0, heightErrorMax = 0;
  int heightOff = 0;
  std::array<int, kPrintKindCount> kindTruths = {}, kindMatched = {};
  std::vector<QImage> timed;  // a share of the sheets, kept to time the search
};

// The sets measured: the generated sheets of every kind, the sheets of
// twenty white-backdrop prints on white paper, and the label reader's
// sheets of twenty labelled prints.
enum class SheetSet { Mixed, WhiteOnWhite, Labelled };

int SheetCount(SheetSet set) {
  switch (set) {
    case SheetSet::Mixed:
      return EnvInt("ZUBRELT_PHOTO_SHEETS", 200);
    case SheetSet::WhiteOnWhite:
      return EnvInt("ZUBRELT_WHITE_SHEETS", 20);
    case SheetSet::Labelled:
      return EnvInt("ZUBRELT_LABELLED_SHEETS", 20);
  }
  return 0;
}

// Sheet `index` of the set, its plan and the sheet as scanned at `dpi`.
std::pair<sheets::SheetPlan, sheets::Sheet> DrawSheet(SheetSet set, int index, int dpi) {
  if (set == SheetSet::Labelled) {
    const sheets::LabelledSheetPlan plan = sheets::PlanLabelledSheet(kSeed, index);
    return {plan.sheet, sheets::RenderLabelledSheet(plan, dpi).sheet};
  }
  sheets::SheetPlan plan = set == SheetSet::WhiteOnWhite
                               ? sheets::PlanWhiteOnWhiteSheet(kSeed, index)
                               : sheets::PlanSheet(kSeed, index);
  sheets::Sheet sheet = sheets::RenderSheetAt(plan, dpi);
  return {std::move(plan), std::move(sheet)};
}

const char* SetName(SheetSet set, sheets::SheetKind kind) {
  switch (set) {
    case SheetSet::WhiteOnWhite:
      return "white on white";
    case SheetSet::Labelled:
      return "labelled";
    case SheetSet::Mixed:
      break;
  }
  return sheets::KindName(kind);
}

// Draws every sheet of the set at `dpi` (two at a time; labelled sheets one
// at a time, their fonts being drawn on this thread), searches it once and
// scores it. Done once a set and resolution for the whole program.
SetFigures Measure(SheetSet set, int dpi) {
  SetFigures out;
  const bool everyOne = set != SheetSet::Mixed;
  const int count = SheetCount(set);
  std::vector<SheetScore> scores(static_cast<std::size_t>(count));
  std::vector<QImage> kept(static_cast<std::size_t>(count));
  std::mutex tally;
  auto work = [&](int first) {
    for (int i = first; i < count; i += 2) {
      auto [plan, sheet] = DrawSheet(set, i, dpi);
      SheetScore score = Score(zubrelt::FindPhotos(sheet.image), sheet.truth);
      score.index = i;
      score.kind = plan.kind;
      {
        const std::lock_guard<std::mutex> lock(tally);
        for (std::size_t t = 0; t < plan.photos.size(); ++t) {
          ++out.kindTruths[PrintKind(plan.photos[t])];
          out.kindMatched[PrintKind(plan.photos[t])] += score.ious[t] > 0 ? 1 : 0;
        }
      }
      scores[static_cast<std::size_t>(i)] = std::move(score);
      // Every kind of sheet among the timed ones.
      if (everyOne || i % 10 == 0 || i % 10 == 3 || i % 10 == 7) {
        kept[static_cast<std::size_t>(i)] = std::move(sheet.image);
      }
    }
  };
  if (set == SheetSet::Labelled) {
    work(0);
    work(1);
  } else {
    std::thread other(work, 1);
    work(0);
    other.join();
  }
  std::vector<double> ious, heightErrors;
  for (const SheetScore& s : scores) {
    out.truths += s.truths;
    out.found += s.found;
    out.uncertain += s.uncertain;
    out.uncertainTrue += s.uncertainMatched;
    ious.insert(ious.end(), s.ious.begin(), s.ious.end());
    heightErrors.insert(heightErrors.end(), s.heightErrors.begin(), s.heightErrors.end());
  }
  out.heightErrorMedian = Percentile(heightErrors, 0.5);
  out.heightErrorMax = Percentile(heightErrors, 1);
  for (double e : heightErrors) out.heightOff += e > 5 ? 1 : 0;
  int matched = 0;
  for (const SheetScore& s : scores) matched += s.matched;
  out.sheets = count;
  out.recall = out.truths ? double(matched) / out.truths : 1;
  out.precision = out.found ? double(matched) / out.found : 1;
  out.iouMedian = Percentile(ious, 0.5);
  out.iouP5 = Percentile(ious, 0.05);
  for (QImage& image : kept) {
    if (!image.isNull() && out.timed.size() < 24) out.timed.push_back(std::move(image));
  }
  const int report = EnvInt("ZUBRELT_PHOTO_REPORT", 0);
  if (report > 0) {
    std::vector<SheetScore> worst = scores;
    std::sort(worst.begin(), worst.end(), [](const SheetScore& a, const SheetScore& b) {
      // Most photos missed or found wrongly first; then the worst overlap.
      const int wrongA = a.truths + a.found - 2 * a.matched;
      const int wrongB = b.truths + b.found - 2 * b.matched;
      return wrongA != wrongB ? wrongA > wrongB : a.worst < b.worst;
    });
    for (int i = 0; i < report && i < count; ++i) {
      const SheetScore& s = worst[static_cast<std::size_t>(i)];
      std::fprintf(stderr,
                   "%d dpi, sheet %d (%s): %d true, %d found (%d uncertain), %d matched, worst "
                   "overlap %.3f\n",
                   dpi, s.index, SetName(set, s.kind), s.truths, s.found, s.uncertain, s.matched,
                   s.worst);
    }
  }
  return out;
}

const SetFigures& Figures(SheetSet set, int dpi) {
  static std::mutex guard;
  static std::map<std::pair<SheetSet, int>, SetFigures> measured;
  const std::lock_guard<std::mutex> lock(guard);
  const auto known = measured.find({set, dpi});
  if (known != measured.end()) return known->second;
  return measured.emplace(std::pair{set, dpi}, Measure(set, dpi)).first->second;
}

void FindPhotosIn(benchmark::State& state, SheetSet set) {
  const SetFigures& figures = Figures(set, static_cast<int>(state.range(0)));
  if (figures.timed.empty()) {
    state.SkipWithError("no sheets");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const QImage& sheet = figures.timed[next++ % figures.timed.size()];
    const auto start = std::chrono::steady_clock::now();
    auto found = zubrelt::FindPhotos(sheet);
    benchmark::DoNotOptimize(found.data());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
  state.counters["recall"] = figures.recall;
  state.counters["precision"] = figures.precision;
  state.counters["iou_median"] = figures.iouMedian;
  state.counters["iou_p5"] = figures.iouP5;
  state.counters["sheets"] = figures.sheets;
  state.counters["photos"] = figures.truths;
  state.counters["found"] = figures.found;
  // Uncertain photos are still taken; how many there are, and how many of
  // them are true photos, says what the clerk is left to check.
  state.counters["uncertain"] = figures.uncertain;
  state.counters["uncertain_true"] = figures.uncertainTrue;
  state.counters["height_err_median"] = figures.heightErrorMedian;
  state.counters["height_err_max"] = figures.heightErrorMax;
  state.counters["height_off_5px"] = figures.heightOff;
  for (std::size_t k = 0; k < kPrintKindCount; ++k) {
    if (figures.kindTruths[k] == 0) continue;
    state.counters[std::string("recall_") + kPrintKinds[k]] =
        double(figures.kindMatched[k]) / figures.kindTruths[k];
  }
}

// One row a resolution: the argument is the sheets' dots per inch. Every
// kept sheet once a repetition.
void BM_FindPhotos(benchmark::State& state) { FindPhotosIn(state, SheetSet::Mixed); }
void BM_FindPhotosWhiteOnWhite(benchmark::State& state) {
  FindPhotosIn(state, SheetSet::WhiteOnWhite);
}
void BM_FindPhotosLabelled(benchmark::State& state) { FindPhotosIn(state, SheetSet::Labelled); }
void AtEveryResolution(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(300)->Arg(200)->Arg(150);
}
BENCHMARK(BM_FindPhotos)->Apply(AtEveryResolution)->Iterations(24);
BENCHMARK(BM_FindPhotosWhiteOnWhite)->Apply(AtEveryResolution)->Iterations(20);
BENCHMARK(BM_FindPhotosLabelled)->Apply(AtEveryResolution)->Iterations(20);

// The least a search can cost: one pass over the sheet's bytes.
void BM_OnePass(benchmark::State& state) {
  const SetFigures& figures = Figures(SheetSet::Mixed, 300);
  if (figures.timed.empty()) {
    state.SkipWithError("no sheets");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const QImage& sheet = figures.timed[next++ % figures.timed.size()];
    std::uint64_t sum = 0;
    for (int y = 0; y < sheet.height(); ++y) {
      const uchar* row = sheet.constScanLine(y);
      const int bytes = sheet.width() * 3;
      for (int x = 0; x < bytes; ++x) sum += row[x];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_OnePass)->Unit(benchmark::kMillisecond);

}  // namespace

// Labels are drawn in real fonts, which takes an application.
int main(int argc, char** argv) { return zubrelt::bench::RunInOffscreenApplication(argc, argv); }
