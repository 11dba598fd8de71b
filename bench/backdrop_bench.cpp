// How well and how fast a photo's backdrop is told: the head benchmark's
// labelled faces (head_samples.h) composed on the offices' backdrops, white,
// light blue, blue, red and light grey, three shades of each, under a
// studio's light that is a little over or under exposed and falls off across
// the backdrop (by up to 10 % at its far corner), with the head's shadow
// thrown on the backdrop behind it (15 to 35 % darker) and the grain of a
// scan. Each print's head is measured by the head finder, the
// print saved as two offices save it (358 x 441 and 480 x 640, scaled to
// cover, JPEG at quality 75 to 95) and its backdrop measured round that head
// in the saved pixels, as the session does.
//
// Reported: the prints, those whose one face was found (the measure needs
// it: without one the session says it cannot measure), those the measure was
// unsure of, the share of measured prints whose colour was named right, and
// how many times a print was called meeting a rule of another office's
// colour (each of the five named colours and the graduate record's
// "100,197,255/20" as a rule); and the time to measure one saved photo.
//
// ZUBRELT_BACKDROP_REPORT=1 prints every print named wrong or left unsure to
// stderr, with the colour measured.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>

#include "head_print.h"
#include "head_samples.h"
#include "imaging/area_scale.h"
#include "imaging/backdrop_measure.h"
#include "imaging/jpeg_codec.h"
#include "modules/photo_finder/head_finder.h"
#include "session/rules/backdrop_check.h"
#include "session/rules/backdrop_rule.h"

namespace {

namespace heads = zubrelt::heads;
using zubrelt::BackdropClass;

struct Shade {
  BackdropClass named;
  QColor colour;
};

// Three shades of each office's colour: the value an office gives where it
// gives one (the graduate record's blue 100, 197, 255 and grey 240), and
// shades photo studios print as the same colour.
const Shade kShades[] = {
    {BackdropClass::White, QColor(255, 255, 255)},
    {BackdropClass::White, QColor(253, 253, 253)},
    {BackdropClass::White, QColor(252, 253, 255)},
    {BackdropClass::LightBlue, QColor(150, 200, 240)},
    {BackdropClass::LightBlue, QColor(170, 205, 235)},
    {BackdropClass::LightBlue, QColor(160, 210, 245)},
    {BackdropClass::Blue, QColor(100, 197, 255)},
    {BackdropClass::Blue, QColor(67, 142, 219)},
    {BackdropClass::Blue, QColor(80, 170, 240)},
    {BackdropClass::Red, QColor(200, 30, 40)},
    {BackdropClass::Red, QColor(220, 20, 60)},
    {BackdropClass::Red, QColor(230, 40, 40)},
    {BackdropClass::LightGrey, QColor(240, 240, 240)},
    {BackdropClass::LightGrey, QColor(236, 236, 236)},
    {BackdropClass::LightGrey, QColor(238, 238, 240)},
};
constexpr int kGraduateBlue = 6;  // the shade the graduate record's sRGB rule names

const QSize kSavedSizes[] = {QSize(358, 441), QSize(480, 640)};
constexpr int kVariants = 4;

struct Figures {
  int prints = 0;      // saved photos
  int faces = 0;       // of those, with one face found in the print
  int unsure = 0;      // of those, the backdrop not measured
  int right = 0;       // of the measured, the colour named right
  int wronglyMet = 0;  // (photo, rule) pairs: a rule of another colour met
  int graduateShade = 0, graduateShadeMet = 0;
  // How near the boundaries the measured colours come: the least lightness
  // of a white print and the most of a light grey one, the most saturation
  // of a light blue and the least of a blue.
  double whiteLeastL = 100, greyMostL = 0, lightBlueMostS = 0, blueLeastS = 10;
  std::map<int, std::vector<std::pair<QImage, zubrelt::HeadMeasure>>> timed;  // by saved width
  bool samples = false;
};

class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  double Uniform(double low, double high) {
    return low + (high - low) * double(engine_() >> 8) / 16777216.0;
  }

 private:
  std::mt19937 engine_;
};

std::string Name(BackdropClass named) { return zubrelt::BackdropClassName(named).toStdString(); }

const std::vector<zubrelt::BackdropRule>& NamedRules() {
  static const std::vector<zubrelt::BackdropRule> rules = [] {
    std::vector<zubrelt::BackdropRule> all;
    for (const zubrelt::BackdropRange& range : zubrelt::BackdropRanges()) {
      all.push_back({{zubrelt::BackdropColour{range.named, {}, 0}}});
    }
    return all;
  }();
  return rules;
}

// One saved photo of a print, judged against every rule.
void Judge(const QImage& saved, const zubrelt::HeadMeasure& head, QSize print, int shade,
           const std::string& what, Figures& f) {
  const Shade& s = kShades[shade];
  ++f.prints;
  if (!head.OneFace()) return;
  ++f.faces;
  const zubrelt::HeadMeasure in = zubrelt::HeadInCoveringPhoto(head, QSizeF(print), saved.size());
  const zubrelt::BackdropSample sample = zubrelt::MeasureBackdrop(saved, in);
  const bool report = std::getenv("ZUBRELT_BACKDROP_REPORT") != nullptr;
  const auto rgb = zubrelt::RgbOfLab(sample.colour);
  if (!sample.Measured()) {
    ++f.unsure;
    if (report) std::fprintf(stderr, "%s: unsure (%d)\n", what.c_str(), int(sample.doubt));
    return;
  }
  const std::optional<BackdropClass> named = zubrelt::ClassOf(sample.colour);
  const double lightness = sample.colour.L, saturation = sample.colour.Saturation();
  if (s.named == BackdropClass::White) f.whiteLeastL = std::min(f.whiteLeastL, lightness);
  if (s.named == BackdropClass::LightGrey) f.greyMostL = std::max(f.greyMostL, lightness);
  if (s.named == BackdropClass::LightBlue)
    f.lightBlueMostS = std::max(f.lightBlueMostS, saturation);
  if (s.named == BackdropClass::Blue) f.blueLeastS = std::min(f.blueLeastS, saturation);
  f.right += named == s.named ? 1 : 0;
  if (report && named != s.named) {
    std::fprintf(stderr, "%s: named %s, L %.1f C %.1f h %.0f C/L %.3f (%d, %d, %d)\n", what.c_str(),
                 named ? Name(*named).c_str() : "none", sample.colour.L, sample.colour.Chroma(),
                 sample.colour.HueDegrees(), sample.colour.Saturation(), rgb[0], rgb[1], rgb[2]);
  }
  for (const zubrelt::BackdropRule& rule : NamedRules()) {
    if (rule.allowed[0].named == s.named) continue;
    f.wronglyMet += zubrelt::JudgeBackdrop(sample, rule).verdict == zubrelt::BackdropVerdict::Meets;
  }
  static const zubrelt::BackdropRule graduate = *zubrelt::ParseBackdropRule("100,197,255/20");
  const bool met =
      zubrelt::JudgeBackdrop(sample, graduate).verdict == zubrelt::BackdropVerdict::Meets;
  if (shade == kGraduateBlue) {
    ++f.graduateShade;
    f.graduateShadeMet += met ? 1 : 0;
  } else if (s.named != BackdropClass::Blue) {
    f.wronglyMet += met ? 1 : 0;
  }
}

// One print of a labelled head on one shade, lit and shadowed as drawn from
// its number, saved at both sizes.
void MeasurePrint(const QImage& source, const zubrelt::bench::LabelledHead& l, int shade,
                  int variant, std::uint32_t number, Figures& f) {
  Dice dice(number * 2654435761u + 17);
  heads::BackdropLight light;
  // A white backdrop is lit to white, as studios light it: 3 to 8 % over,
  // its best-lit levels held at 255. The other colours come out within 2 %
  // of theirs: light grey 240 is only 6 % darker than white, so a grey lit
  // further over is white to anyone who reads its pixels. The light falls
  // off by up to 10 % at the corner farthest from where it is brightest.
  light.exposure = kShades[shade].named == BackdropClass::White ? dice.Uniform(1.03, 1.08)
                                                                : dice.Uniform(0.98, 1.02);
  light.brightest = QPointF(dice.Uniform(0.2, 0.8), dice.Uniform(0.0, 0.45));
  light.falloff = dice.Uniform(0.0, 0.10);
  const int height = variant % 2 ? 600 : 400;
  QImage print = heads::LitBackdrop(height, kShades[shade].colour, light);
  const double headHeight = dice.Uniform(0.5, 0.64) * height;
  const QPointF crownAt(dice.Uniform(0.46, 0.54) * print.width(),
                        dice.Uniform(0.07, 0.13) * height);
  heads::HeadShadow shadow;
  shadow.offset =
      QPointF((variant / 2 % 2 ? 1 : -1) * dice.Uniform(0.04, 0.12), dice.Uniform(0.0, 0.08));
  shadow.depth = dice.Uniform(0.15, 0.35);
  heads::DrawHeadShadow(print, headHeight, crownAt, shadow);
  heads::DrawHead(print, source, l.labels, headHeight, crownAt);
  heads::AddGrain(print, number);
  const zubrelt::HeadMeasure head = zubrelt::MeasureHead(print);
  for (const QSize size : kSavedSizes) {
    const QImage scaled = zubrelt::ScaleToCover(print, size.width(), size.height());
    const auto quality = static_cast<std::uint8_t>(dice.Uniform(75, 95));
    const QImage saved = zubrelt::DecodeJpeg(zubrelt::EncodeJpeg(scaled, quality));
    const std::string what = l.picture + " at x " + std::to_string(int(l.labels.centreX)) + " on " +
                             kShades[shade].colour.name().toStdString() + ", " +
                             std::to_string(size.width()) + " wide, variant " +
                             std::to_string(variant);
    Judge(saved, head, print.size(), shade, what, f);
    auto& timed = f.timed[size.width()];
    if (head.OneFace() && timed.size() < 32) {
      timed.emplace_back(saved,
                         zubrelt::HeadInCoveringPhoto(head, QSizeF(print.size()), saved.size()));
    }
  }
}

Figures& Measured() {
  static Figures figures = [] {
    Figures f;
    std::map<std::string, QImage> pictures;
    std::uint32_t number = 0;
    for (const zubrelt::bench::LabelledHead& l : zubrelt::bench::ReadHeadLabels()) {
      if (!l.upright) continue;
      QImage& source = pictures[l.picture];
      if (source.isNull()) source = zubrelt::bench::LoadHeadPicture(l.picture);
      if (source.isNull()) continue;
      f.samples = f.samples || l.picture != "astronaut.png";
      for (int shade = 0; shade < int(std::size(kShades)); ++shade) {
        for (int variant = 0; variant < kVariants; ++variant) {
          MeasurePrint(source, l, shade, variant, ++number, f);
        }
      }
    }
    if (!f.samples) {
      std::fprintf(stderr,
                   "backdrop_bench: no sample faces in %s (scripts/install-deps --bench fetches "
                   "them); the astronaut alone is measured\n",
                   qPrintable(zubrelt::bench::FaceSampleFolder()));
    }
    return f;
  }();
  return figures;
}

// One row a saved size: the time to measure one saved photo's backdrop and
// judge it, with the accuracy over every print.
void BM_MeasureBackdrop(benchmark::State& state) {
  Figures& f = Measured();
  const auto& photos = f.timed[int(state.range(0))];
  if (photos.empty()) {
    state.SkipWithError("no photos");
    return;
  }
  static const zubrelt::BackdropRule rule = *zubrelt::ParseBackdropRule("\xb5\xad\xc0\xb6");
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [saved, head] = photos[next++ % photos.size()];
    const auto start = std::chrono::steady_clock::now();
    const zubrelt::BackdropJudgement judged =
        zubrelt::JudgeBackdrop(zubrelt::MeasureBackdrop(saved, head), rule);
    benchmark::DoNotOptimize(judged.verdict);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
  const int measured = f.faces - f.unsure;
  state.counters["prints"] = f.prints;
  state.counters["faces"] = f.faces;
  state.counters["unsure"] = f.unsure;
  state.counters["class_right"] = measured ? double(f.right) / measured : 0;
  state.counters["wrongly_met"] = f.wronglyMet;
  state.counters["white_least_L"] = f.whiteLeastL;
  state.counters["grey_most_L"] = f.greyMostL;
  state.counters["light_blue_most_sat"] = f.lightBlueMostS;
  state.counters["blue_least_sat"] = f.blueLeastS;
  state.counters["graduate_shade_met"] =
      f.graduateShade ? double(f.graduateShadeMet) / f.graduateShade : 0;
}
BENCHMARK(BM_MeasureBackdrop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(64)
    ->Arg(358)
    ->Arg(480);

// A photo saved at the cut's own size, 900 x 1200: the sampling grid keeps
// the time from growing with the photo.
void BM_MeasureLargeBackdrop(benchmark::State& state) {
  Figures& f = Measured();
  const auto& photos = f.timed[480];
  if (photos.empty()) {
    state.SkipWithError("no photos");
    return;
  }
  const auto& [small, head] = photos.front();
  const QImage large = small.scaled(900, 1200);
  const zubrelt::HeadMeasure at =
      zubrelt::HeadInCoveringPhoto(head, QSizeF(small.size()), large.size());
  for (auto _ : state) {
    const zubrelt::BackdropSample sample = zubrelt::MeasureBackdrop(large, at);
    benchmark::DoNotOptimize(sample.colour.L);
  }
}
BENCHMARK(BM_MeasureLargeBackdrop)->Unit(benchmark::kMillisecond)->Iterations(32);

}  // namespace

BENCHMARK_MAIN();
