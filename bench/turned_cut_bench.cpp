// How level a print laid turned on the glass comes out, and what cutting it
// turned costs. Generated A4 sheets at 300 dpi (tools/photo_sheet_maker)
// carry one-inch prints of dark bands turned by -3 to 3 degrees; each is
// found by the finder and cut as Ctrl+N cuts it, encoded and decoded at
// quality 80 as it is saved, and the bands' slope in it measured: the
// residual tilt, its largest and median over every print (goal: within
// 0.2 degrees), and its largest over the prints cut turned alone: a print
// within the finder's error of level (0.15 degrees) is cut upright and keeps
// its own small turn. The time is that of the turned cut of one print, beside the
// bare cost of the upright cut of the same rectangle, a plain copy.
//
// How near the finder's angle comes on prints of every kind (portraits on
// every backdrop, photographs, white borders) laid turned on the generated
// mixed sheets: the difference between each found photo's angle and that of
// the print it lies on, median, 95th percentile and largest. Below this a
// print is as good as level, so it sets the angle under which photos are
// cut upright. ZUBRELT_ANGLE_REPORT=1 names every print found more than
// 0.2 degrees off.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>

#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "modules/photo_finder/photo_finder.h"
#include "photo_sheet_maker.h"
#include "session/cut/cut_steps.h"
#include "session/found/found_cut.h"
#include "statistics.h"

namespace {

namespace sheets = zubrelt::sheets;

// Angles from -3 to 3 degrees in steps of 0.25, level included.
constexpr int kAngles = 25;
constexpr int kPerSheet = 12;  // three columns of four

sheets::SheetPlan PlanOf(int first) {
  sheets::SheetPlan plan;
  plan.kind = sheets::SheetKind::Random;
  plan.seed = 1000u + static_cast<std::uint32_t>(first);
  for (int i = 0; i < kPerSheet && first + i < kAngles; ++i) {
    sheets::PhotoPlan photo;
    photo.centre = {420.0 + 800 * (i % 3), 480.0 + 820 * (i / 3)};
    photo.width = 295;  // one inch by 1.4 at 300 dpi
    photo.height = 413;
    photo.angle = -3 + 0.25 * (first + i);
    photo.stripes = true;
    plan.photos.push_back(photo);
  }
  return plan;
}

struct Measured {
  std::vector<double> tilts;  // degrees, one a print found
  double turnedWorst = 0;     // of the prints cut turned
  int upright = 0;            // prints within the finder's error of level, cut upright
  int prints = 0;
  QImage sheet;  // the first, for the timing
  zubrelt::TurnedCut cut;
};

const Measured& Measure() {
  static const Measured measured = [] {
    Measured m;
    for (int first = 0; first < kAngles; first += kPerSheet) {
      const sheets::Sheet sheet = sheets::RenderSheet(PlanOf(first));
      m.prints += static_cast<int>(sheet.truth.size());
      const QSize size = sheet.image.size();
      for (const zubrelt::FoundPhoto& found : zubrelt::FindPhotos(sheet.image)) {
        const zubrelt::TurnedCut cut = zubrelt::CutOfFoundPhoto(found, std::nullopt, size);
        if (cut.rect.IsEmpty()) continue;
        const QImage saved =
            zubrelt::DecodeJpeg(zubrelt::EncodeJpeg(zubrelt::CutTurnedRect(sheet.image, cut), 80));
        const double tilt = std::abs(sheets::StripeTiltDegrees(saved));
        if (!std::isfinite(tilt)) continue;
        m.tilts.push_back(tilt);
        if (cut.IsTurned()) {
          m.turnedWorst = std::max(m.turnedWorst, tilt);
        } else {
          ++m.upright;
        }
        if (m.sheet.isNull() && cut.IsTurned()) {
          m.sheet = sheet.image;
          m.cut = cut;
        }
      }
    }
    std::sort(m.tilts.begin(), m.tilts.end());
    return m;
  }();
  return measured;
}

struct AngleErrors {
  std::vector<double> errors;  // degrees, sorted
  int prints = 0;
};

// The print whose paper holds the found photo's centre, if one does.
const sheets::PhotoPlan* PrintUnder(const sheets::SheetPlan& plan, const zubrelt::FoundPhoto& f) {
  for (const sheets::PhotoPlan& print : plan.photos) {
    const double a = print.angle * std::numbers::pi / 180.0;
    const double dx = f.Centre.X - print.centre.x;
    const double dy = f.Centre.Y - print.centre.y;
    const double along = dx * std::cos(a) + dy * std::sin(a);
    const double across = -dx * std::sin(a) + dy * std::cos(a);
    if (std::abs(along) <= print.width / 2 && std::abs(across) <= print.height / 2) return &print;
  }
  return nullptr;
}

const AngleErrors& MeasureAngles() {
  static const AngleErrors measured = [] {
    constexpr std::uint32_t kSeed = 20240614;  // the finder benchmark's mixed sheets
    constexpr int kSheets = 24;
    AngleErrors m;
    for (int index = 0; index < kSheets; ++index) {
      const sheets::SheetPlan plan = sheets::PlanSheet(kSeed, index);
      m.prints += static_cast<int>(plan.photos.size());
      const sheets::Sheet sheet = sheets::RenderSheet(plan);
      for (const zubrelt::FoundPhoto& found : zubrelt::FindPhotos(sheet.image)) {
        const sheets::PhotoPlan* print = PrintUnder(plan, found);
        if (print == nullptr) continue;
        // A print's sides are a quarter turn apart: what matters is how far
        // the nearest of them is off.
        double off = std::fmod(std::abs(found.AngleDegrees - print->angle), 90.0);
        m.errors.push_back(std::min(off, 90.0 - off));
        if (std::getenv("ZUBRELT_ANGLE_REPORT") != nullptr && m.errors.back() > 0.2) {
          std::fprintf(stderr,
                       "sheet %d, print at (%.0f, %.0f) %gx%g turned %.3f, backdrop %d, "
                       "photograph %d, border %d: found at %.3f, %gx%g%s\n",
                       index, print->centre.x, print->centre.y, print->width, print->height,
                       print->angle, static_cast<int>(print->backdrop), print->photograph,
                       print->whiteBorder, found.AngleDegrees, found.Width, found.Height,
                       found.Certainty == zubrelt::Certainty::Uncertain ? ", uncertain" : "");
        }
      }
    }
    std::sort(m.errors.begin(), m.errors.end());
    return m;
  }();
  return measured;
}

void BM_FinderAngleError(benchmark::State& state) {
  const AngleErrors& m = MeasureAngles();
  if (m.errors.empty()) {
    state.SkipWithError("no print found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(m.errors.data());
  state.counters["angle_err_median"] = zubrelt::bench::Percentile(m.errors, 0.5);
  state.counters["angle_err_p95"] = zubrelt::bench::Percentile(m.errors, 0.95);
  state.counters["angle_err_max"] = m.errors.back();
  const auto over = [&m](double limit) {
    return static_cast<double>(
        std::count_if(m.errors.begin(), m.errors.end(), [limit](double e) { return e > limit; }));
  };
  state.counters["over_0.15"] = over(0.15);
  state.counters["over_0.3"] = over(0.3);
  state.counters["measured"] = static_cast<double>(m.errors.size());
  state.counters["prints"] = m.prints;
}
BENCHMARK(BM_FinderAngleError)->Iterations(1);

void BM_TurnedCut(benchmark::State& state) {
  const Measured& m = Measure();
  if (m.tilts.empty() || m.sheet.isNull()) {
    state.SkipWithError("no print found");
    return;
  }
  for (auto _ : state) {
    const QImage cut = zubrelt::CutTurnedRect(m.sheet, m.cut);
    benchmark::DoNotOptimize(cut.constBits());
  }
  state.counters["tilt_max"] = m.tilts.back();
  state.counters["tilt_median"] = m.tilts[m.tilts.size() / 2];
  state.counters["tilt_max_turned"] = m.turnedWorst;
  state.counters["upright"] = m.upright;
  state.counters["prints"] = m.prints;
  state.counters["measured"] = static_cast<double>(m.tilts.size());
  state.counters["width"] = static_cast<double>(m.cut.rect.Width());
  state.counters["height"] = static_cast<double>(m.cut.rect.Height());
}
BENCHMARK(BM_TurnedCut)->Unit(benchmark::kMillisecond);

void BM_UprightCut(benchmark::State& state) {
  const Measured& m = Measure();
  if (m.sheet.isNull()) {
    state.SkipWithError("no print found");
    return;
  }
  for (auto _ : state) {
    const QImage cut = zubrelt::CutRect(m.sheet, m.cut.rect);
    benchmark::DoNotOptimize(cut.constBits());
  }
}
BENCHMARK(BM_UprightCut)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
