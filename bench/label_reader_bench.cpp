// How well and how fast the labels printed by the photos are read, on sets
// of generated A4 sheets of twenty 1-inch photos each
// (tools/labelled_sheet_maker, fixed seeds), each sheet drawn once and
// scanned at 300, 200 and 150 dpi, the truth beside it:
// - the first set, in the seven faces of its first edition, 8 to 14 pt;
// - a set for each printed face (Latin digits in DejaVu, Liberation, Noto;
//   the Chinese faces Debian ships), 9 to 14 pt;
// - prints turned 1 to 3 degrees, their labels turned with them;
// - numbers written by hand in Debian's handwriting faces, in ballpoint.
// For each: the share of printed labels read exactly and with confidence
// in the sizes each resolution must read (9 pt and up at 300 and 200 dpi,
// 12 pt and up at 150), the confident reads that name another number (the
// one figure that must stay 0: such a read saves a photo under another
// student's number), for handwriting every confident read at all (a
// handwritten number must never pair a photo on its own), the unlabelled
// photos read as such, and why the labels not read were not. The goals are
// printed as a table of rows after the benchmarks; the rows' figures ride
// on BM_LabelGoals as counters. Timed: every label of one sheet of the
// first set read, beside the finder's search of the same sheets.
//
// ZUBRELT_LABEL_SHEETS=N measures N sheets of each set (default 30 for the
// first set, a third of it for each of the others); ZUBRELT_LABEL_SETS
// names the sets to measure, apart by commas ("first set,NotoSerifCJK");
// ZUBRELT_LABEL_REPORT=1 prints every label not read exactly to stderr.

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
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
constexpr std::array<int, 3> kDpis = {300, 200, 150};
const QString kDigits = QStringLiteral("0123456789");

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// Labels read exactly and with confidence, of all labels.
struct Rate {
  int labels = 0;
  int exact = 0;
  double Share() const { return labels ? double(exact) / labels : 1; }
};

// What one set at one resolution came to.
struct Figures {
  std::array<Rate, 20> bySize;  // by point size
  int wrongConfident = 0;       // a confident read of another number
  int confident = 0;            // confident reads of any number
  int unlabelled = 0, absent = 0;
  int missedByFinder = 0;
  int sheets = 0;
  std::map<std::string, int> unread;  // labels not read exactly, by what came back
  Rate Band(int fromPoints, int toPoints) const {
    Rate r;
    for (int p = fromPoints; p <= toPoints && p < int(bySize.size()); ++p) {
      r.labels += bySize[static_cast<std::size_t>(p)].labels;
      r.exact += bySize[static_cast<std::size_t>(p)].exact;
    }
    return r;
  }
};

// The sizes a resolution must read.
int GoalFromPoints(int dpi) { return dpi >= 200 ? 9 : 12; }
double Goal(int dpi) { return dpi >= 200 ? 0.995 : 0.99; }

// A set of sheets: what it is called in the rows and how sheet `index` is
// planned.
struct SheetSet {
  std::string name;
  bool handwritten = false;
  int count = 0;
  std::function<sheets::LabelledSheetPlan(int index)> plan;
};

std::vector<SheetSet> Sets() {
  const int first = EnvInt("ZUBRELT_LABEL_SHEETS", 30);
  const int each = std::max(1, first / 3);
  std::vector<SheetSet> sets;
  sets.push_back(
      {"first set", false, first, [](int i) { return sheets::PlanLabelledSheet(kSeed, i); }});
  std::uint32_t seed = kSeed + 1000;
  for (const sheets::LabelFont& face : sheets::PrintedFaces()) {
    sets.push_back({face.name.toStdString(), false, each, [name = face.name, seed](int i) {
                      return sheets::PlanFaceSheet(seed, i, name);
                    }});
    seed += 1000;
  }
  sets.push_back(
      {"turned prints", false, each, [](int i) { return sheets::PlanTurnedSheet(kSeed + 77, i); }});
  sets.push_back({"handwriting", true, each,
                  [](int i) { return sheets::PlanHandwrittenSheet(kSeed + 99, i); }});
  // Only the sets named, when some are.
  const char* only = std::getenv("ZUBRELT_LABEL_SETS");
  if (only && *only) {
    const std::string names = "," + std::string(only) + ",";
    std::erase_if(sets, [&](const SheetSet& set) {
      return names.find("," + set.name + ",") == std::string::npos;
    });
  }
  return sets;
}

// The found photo whose centre lies in the true photo's box.
const FoundPhoto* FoundFor(const std::vector<FoundPhoto>& found, const sheets::TruePhoto& t) {
  for (const FoundPhoto& f : found) {
    if (f.Centre.X > t.left && f.Centre.X < t.right && f.Centre.Y > t.top && f.Centre.Y < t.bottom)
      return &f;
  }
  return nullptr;
}

std::string ReasonName(LabelRead::Reason reason) {
  using Reason = LabelRead::Reason;
  switch (reason) {
    case Reason::TooFaint:
      return "too faint";
    case Reason::Cut:
      return "cut";
    case Reason::NotListsCharacters:
      return "not the list's characters";
    case Reason::Handwritten:
      return "handwritten";
    case Reason::Unsure:
      return "unsure";
    case Reason::OutOfPlace:
      return "out of place";
    case Reason::None:
      break;
  }
  return "no reason";
}

std::string WhatCameBack(const LabelRead& read) {
  switch (read.state) {
    case LabelRead::State::Absent:
      return "absent";
    case LabelRead::State::Unreadable:
      return "unreadable (" + ReasonName(read.reason) + ")";
    case LabelRead::State::Read:
      break;
  }
  return read.confidence >= zubrelt::kConfidentLabel ? "another number" : "not confident";
}

void Tally(Figures& out, const sheets::LabelledSheet& sheet, const std::vector<FoundPhoto>& found,
           const std::vector<LabelRead>& reads, const std::string& set, int index) {
  ++out.sheets;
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
    out.confident += confident ? 1 : 0;
    if (confident && text != truth.number) ++out.wrongConfident;
    if (truth.number.isEmpty()) {
      ++out.unlabelled;
      out.absent += read.state == LabelRead::State::Absent ? 1 : 0;
      continue;
    }
    Rate& rate =
        out.bySize[std::min(out.bySize.size() - 1, static_cast<std::size_t>(truth.points))];
    ++rate.labels;
    const bool exact = confident && text == truth.number;
    rate.exact += exact ? 1 : 0;
    // A written number read with confidence is reported however right it
    // is: it must never pair a photo on its own.
    if (exact && !truth.handwritten) continue;
    const std::string what = exact ? "read although written" : WhatCameBack(read);
    ++out.unread[what];
    if (EnvInt("ZUBRELT_LABEL_REPORT", 0) > 0) {
      std::fprintf(stderr, "%s, %d dpi, sheet %d, photo %zu: %s %s %g pt %s -> %s '%s' %.1f\n",
                   set.c_str(), sheet.dpi, index, t, qPrintable(truth.number),
                   qPrintable(truth.name), truth.points, qPrintable(truth.family), what.c_str(),
                   qPrintable(read.text), read.confidence);
    }
  }
}

// One sheet drawn, scanned at every resolution, waiting to be read.
struct Job {
  std::size_t set = 0;
  int index = 0;
  std::vector<sheets::LabelledSheet> scans;
};

// Hands the drawn sheets to the readers, holding only a few at a time.
class JobQueue {
 public:
  void Push(Job job) {
    std::unique_lock<std::mutex> lock(mutex_);
    roomy_.wait(lock, [&] { return jobs_.size() < 6; });
    jobs_.push_back(std::move(job));
    ready_.notify_one();
  }
  void Close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }
  std::optional<Job> Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
    if (jobs_.empty()) return std::nullopt;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    roomy_.notify_one();
    return job;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, roomy_;
  std::deque<Job> jobs_;
  bool closed_ = false;
};

struct Measured {
  std::vector<SheetSet> sets;
  // By set and resolution.
  std::map<std::pair<std::size_t, int>, Figures> figures;
  // A few sheets of the first set at each resolution, to time.
  std::map<int, std::vector<QImage>> timed;
};

// Draws the sheets on this thread (fonts are drawn here), while a few
// threads find and read them.
Measured MeasureAll() {
  Measured out;
  out.sets = Sets();
  JobQueue queue;
  std::mutex tally;
  auto read = [&] {
    while (std::optional<Job> job = queue.Pop()) {
      for (const sheets::LabelledSheet& scan : job->scans) {
        const std::vector<FoundPhoto> found = zubrelt::FindPhotos(scan.sheet.image);
        const std::vector<LabelRead> reads = zubrelt::ReadLabels(scan.sheet.image, found, kDigits);
        const std::lock_guard<std::mutex> lock(tally);
        Tally(out.figures[{job->set, scan.dpi}], scan, found, reads, out.sets[job->set].name,
              job->index);
      }
    }
  };
  std::vector<std::thread> readers;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 6u);
  for (unsigned i = 0; i < threads; ++i) readers.emplace_back(read);
  for (std::size_t s = 0; s < out.sets.size(); ++s) {
    for (int i = 0; i < out.sets[s].count; ++i) {
      const sheets::LabelledSheet drawn = sheets::RenderLabelledSheet(out.sets[s].plan(i), 300);
      Job job{s, i, {}};
      for (const int dpi : kDpis) {
        job.scans.push_back(sheets::ScannedAt(drawn, dpi));
        if (s == 0 && out.timed[dpi].size() < 6)
          out.timed[dpi].push_back(job.scans.back().sheet.image);
      }
      queue.Push(std::move(job));
    }
  }
  queue.Close();
  for (std::thread& t : readers) t.join();
  return out;
}

// Measured once, by the first benchmark that needs the figures.
const Measured* measuredOnce = nullptr;

const Measured& All() {
  static const Measured measured = MeasureAll();
  measuredOnce = &measured;
  return measured;
}

template <typename Work>
void TimeEachSheet(benchmark::State& state, const std::vector<QImage>& timed, Work work) {
  if (timed.empty()) {
    state.SkipWithError("no sheets");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const QImage& sheet = timed[next++ % timed.size()];
    const std::vector<FoundPhoto> found = zubrelt::FindPhotos(sheet);
    const auto start = std::chrono::steady_clock::now();
    work(sheet, found);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
}

// Every label of a 20-photo sheet of the first set read, Tesseract's start
// included; the argument is the sheets' dots per inch. The first set's
// figures ride on it as counters.
void BM_ReadLabels(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const Measured& all = All();
  TimeEachSheet(state, all.timed.at(dpi),
                [](const QImage& sheet, const std::vector<FoundPhoto>& found) {
                  auto reads = zubrelt::ReadLabels(sheet, found, kDigits);
                  benchmark::DoNotOptimize(reads.data());
                });
  const Figures& figures = all.figures.at({0, dpi});
  const Rate small = figures.Band(8, GoalFromPoints(dpi) - 1);
  const Rate goal = figures.Band(GoalFromPoints(dpi), 14);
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
    ->Arg(200)
    ->Arg(150);

// The finder's search on the same sheets, for comparison in the same run.
void BM_FindPhotosOnLabelledSheet(benchmark::State& state) {
  TimeEachSheet(state, All().timed.at(static_cast<int>(state.range(0))),
                [](const QImage& sheet, const std::vector<FoundPhoto>&) {
                  auto found = zubrelt::FindPhotos(sheet);
                  benchmark::DoNotOptimize(found.data());
                });
}
BENCHMARK(BM_FindPhotosOnLabelledSheet)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Arg(300)
    ->Arg(200)
    ->Arg(150);

// A row's name in the counters: set and resolution, as "NotoSansCJK@300".
std::string RowKey(const std::string& set, int dpi) {
  std::string key = set;
  std::replace(key.begin(), key.end(), ' ', '_');
  return key + "@" + std::to_string(dpi);
}

// The goal rows, as counters: for each set and resolution the share read
// exactly in the goal band ("KEY:exact"), its labels ("KEY:labels") and the
// confident reads of another number ("KEY:wrong"); for handwriting every
// confident read ("KEY:confident").
void BM_LabelGoals(benchmark::State& state) {
  const Measured& all = All();
  for (auto _ : state) benchmark::DoNotOptimize(all.figures.size());
  for (const auto& [at, figures] : all.figures) {
    const SheetSet& set = all.sets[at.first];
    const std::string key = RowKey(set.name, at.second);
    state.counters[key + ":wrong"] = figures.wrongConfident;
    if (set.handwritten) {
      state.counters[key + ":confident"] = figures.confident;
      state.counters[key + ":labels"] = figures.Band(0, 19).labels;
      continue;
    }
    const Rate goal = figures.Band(GoalFromPoints(at.second), 19);
    state.counters[key + ":exact"] = goal.Share();
    state.counters[key + ":labels"] = goal.labels;
  }
}
BENCHMARK(BM_LabelGoals)->Iterations(1);

std::string Reasons(const Figures& f) {
  std::string text;
  for (const auto& [what, count] : f.unread) {
    text += (text.empty() ? "" : ", ") + what + " " + std::to_string(count);
  }
  return text.empty() ? "-" : text;
}

// The goals as a table, one row a set and resolution.
void PrintGoalRows(const Measured& all) {
  std::printf("\n%-22s %4s %-7s %7s %9s %-9s %4s %5s  %s\n", "labels", "dpi", "band", "labels",
              "exact", "goal", "met", "wrong", "not read exactly");
  for (const auto& [at, f] : all.figures) {
    const SheetSet& set = all.sets[at.first];
    const int dpi = at.second;
    if (set.handwritten) {
      const int labels = f.Band(0, 19).labels;
      std::printf("%-22s %4d %-7s %7d %9s %-9s %4s %5d  confident %d (goal 0): %s\n",
                  set.name.c_str(), dpi, "all", labels, "-", "wrong 0",
                  f.wrongConfident == 0 && f.confident == 0 ? "yes" : "NO", f.wrongConfident,
                  f.confident, Reasons(f).c_str());
      continue;
    }
    const Rate goal = f.Band(GoalFromPoints(dpi), 19);
    const bool met = goal.Share() >= Goal(dpi) && f.wrongConfident == 0;
    std::printf("%-22s %4d %2d pt+  %7d %8.2f%% >= %4.1f%% %4s %5d  %s\n", set.name.c_str(), dpi,
                GoalFromPoints(dpi), goal.labels, 100 * goal.Share(), 100 * Goal(dpi),
                met ? "yes" : "NO", f.wrongConfident, Reasons(f).c_str());
  }
}

}  // namespace

// Labels are drawn in real fonts, which takes an application.
int main(int argc, char** argv) {
  const int result = zubrelt::bench::RunInOffscreenApplication(argc, argv);
  if (result == 0 && measuredOnce != nullptr) PrintGoalRows(*measuredOnce);
  return result;
}
