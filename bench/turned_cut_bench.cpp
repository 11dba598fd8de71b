// How level a print laid turned on the glass comes out, and what cutting it
// turned costs. Generated A4 sheets at 300 dpi (tools/photo_sheet_maker)
// carry one-inch prints of dark bands turned by -3 to 3 degrees; each is
// found by the finder and cut as Ctrl+N cuts it, encoded and decoded at
// quality 80 as it is saved, and the bands' slope in it measured: the
// residual tilt, its largest and median over every print (goal: within
// 0.2 degrees), and its largest over the prints cut turned alone: a print
// within the finder's error of level (0.3 degrees) is cut upright and keeps
// its own small turn. The time is that of the turned cut of one print, beside the
// bare cost of the upright cut of the same rectangle, a plain copy.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>

#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "modules/photo_finder/photo_finder.h"
#include "photo_sheet_maker.h"
#include "session/cut_steps.h"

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
