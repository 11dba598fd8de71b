// The board of a 20-print A4 sheet as the clerk waits for it after the
// photo search, with the whole process held to 2 cores (a clerk's office
// machine; ZUBRELT_BOARD_CORES=N for another number): Ctrl+Enter's
// BoardReading on its own thread, as the session starts it, with every
// head already measured by the search, as the search leaves them: the
// labels read by the label reader (its engine started, as each read
// starts one on its thread), each photo's file made and each label's strip
// cut. Goal: ready within a second. Beside it, the search's own time on the
// same cores (the photos found and every head measured), and the reading
// again with no head measured, for a search whose heads failed. Sheets of
// the label benchmark's first set (tools/labelled_sheet_maker, fixed seed)
// at 300 dpi, each with twenty prints found; a quality of 60 and a 3:4 cut,
// as a clerk's settings leave them.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QImage>

#include "bench_support.h"
#include "labelled_sheet_maker.h"
#include "modules/label_reader/label_reader.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"
#include "session/board/board_reading.h"
#include "session/found/sheet_photos.h"
#include "session/loaders/label_reader_module.h"
#include "session/loaders/photo_finder_module.h"

namespace {

namespace sheets = zubrelt::sheets;
using zubrelt::BoardSource;

constexpr std::uint32_t kSeed = 20261217;
constexpr int kPrints = 20;
constexpr int kSheets = 4;
constexpr double kGoalMs = 1000;

int Cores() {
  const char* value = std::getenv("ZUBRELT_BOARD_CORES");
  return value && *value ? std::max(1, std::atoi(value)) : 2;
}

// Holds this process, and every thread it starts from now on, to the first
// `cores` of the processors it may run on. Done before any thread starts, so
// that OpenMP and OpenCV size their teams to it. The cores held to.
int HoldToCores(int cores) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  cpu_set_t held;
  CPU_ZERO(&held);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &held);
    ++taken;
  }
  return sched_setaffinity(0, sizeof held, &held) == 0 ? taken : 0;
}

int heldCores = 0;

// A board's source as the session hands it over after the search.
BoardSource SearchedSource(const QImage& sheet, bool headsMeasured) {
  BoardSource source;
  source.sheet = sheet;
  source.photos = zubrelt::FindPhotosWithModule(sheet);
  for (const zubrelt::FoundPhoto& photo : source.photos) {
    source.heads.push_back(
        headsMeasured ? BoardSource::KnownHead{true, zubrelt::MeasureHeadOfFound(photo, sheet)}
                      : BoardSource::KnownHead{});
  }
  source.alphabet = QStringLiteral("0123456789");
  source.ratio = zubrelt::LockRatio{};
  source.quality = 60;
  return source;
}

const std::vector<QImage>& Sheets() {
  static const std::vector<QImage> made = [] {
    std::vector<QImage> out;
    for (int i = 0; static_cast<int>(out.size()) < kSheets && i < 4 * kSheets; ++i) {
      const sheets::LabelledSheet sheet =
          sheets::RenderLabelledSheet(sheets::PlanLabelledSheet(kSeed, i), 300);
      if (static_cast<int>(zubrelt::FindPhotos(sheet.sheet.image).size()) == kPrints)
        out.push_back(sheet.sheet.image);
    }
    return out;
  }();
  return made;
}

const std::vector<BoardSource>& Sources(bool headsMeasured) {
  static const std::vector<BoardSource> measured = [] {
    std::vector<BoardSource> out;
    for (const QImage& sheet : Sheets()) out.push_back(SearchedSource(sheet, true));
    return out;
  }();
  static const std::vector<BoardSource> unmeasured = [] {
    std::vector<BoardSource> out;
    for (const QImage& sheet : Sheets()) out.push_back(SearchedSource(sheet, false));
    return out;
  }();
  return headsMeasured ? measured : unmeasured;
}

void Counters(benchmark::State& state) {
  state.counters["cores"] = heldCores;
  state.counters["prints"] = kPrints;
  state.counters["sheets"] = static_cast<double>(Sheets().size());
}

// Ctrl+Enter after the search: the reading on its own thread, from its
// start to the board handed over.
void ReadBoard(benchmark::State& state, bool headsMeasured) {
  const std::vector<BoardSource>& sources = Sources(headsMeasured);
  if (sources.empty()) {
    state.SkipWithError("no sheet of twenty prints");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const BoardSource& source = sources[next++ % sources.size()];
    zubrelt::BoardReading reading;
    const auto start = std::chrono::steady_clock::now();
    reading.Start(source, nullptr);
    const std::optional<zubrelt::BoardRead> read = reading.Take();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!read || static_cast<int>(read->photos.size()) != kPrints) {
      state.SkipWithError("the board was not read");
      return;
    }
    state.SetIterationTime(took.count());
  }
  Counters(state);
  state.counters["goal_ms"] = kGoalMs;
}

void BM_BoardReadyAfterSearch(benchmark::State& state) { ReadBoard(state, true); }
BENCHMARK(BM_BoardReadyAfterSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_BoardReadyHeadsUnmeasured(benchmark::State& state) { ReadBoard(state, false); }
BENCHMARK(BM_BoardReadyHeadsUnmeasured)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// The search the board follows, as the session runs it: the photos found,
// then every head measured.
void BM_BoardSearch(benchmark::State& state) {
  const std::vector<QImage>& sheets = Sheets();
  if (sheets.empty()) {
    state.SkipWithError("no sheet of twenty prints");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const BoardSource source = SearchedSource(sheets[next++ % sheets.size()], true);
    benchmark::DoNotOptimize(source.heads.data());
  }
  Counters(state);
}
BENCHMARK(BM_BoardSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  heldCores = HoldToCores(Cores());
  if (heldCores == 0) std::fprintf(stderr, "board_bench: cannot hold the process to its cores\n");
  zubrelt::UseLinkedPhotoFinder(&zubrelt::FindPhotos);
  zubrelt::UseLinkedHeadMeasurer(&zubrelt::MeasureHead);
  zubrelt::UseLinkedLabelReader(&zubrelt::ReadLabels);
  return zubrelt::bench::RunInOffscreenApplication(argc, argv);
}
