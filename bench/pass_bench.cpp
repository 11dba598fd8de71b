// zubrelt-pass over sixteen generated A4 sheets of twenty labelled photos at
// 300 dpi (tools/labelled_sheet_maker, fixed seed; each sheet its own twenty
// numbers of one class list), run as a clerk runs it: the real program with
// its modules, in a child process, into an empty photo folder, with one job
// and with 2, 4 and 8 at once. Each run's wall-clock time; its speed-up
// against one job, beside the goal of 0.7 times the jobs; the child's peak
// resident memory (its VmHWM, read until it ends: the child's ru_maxrss
// would take in this process's memory, which a spawned child shares until
// its exec); whether its table and every
// file it wrote are those of one job, byte for byte; and the machine's load
// when it started, since other work on the machine takes cores from it.
//
// ZUBRELT_PASS_SHEETS=N passes over N sheets instead (default 16).
//
// Beside it, what the pass's look for a page of the class form costs on a
// sheet that is none: ReadFormPageIfAny on each of these sheets as the pass
// decodes it, the form's code linked in (the program loads the same code
// from its module once), on one core.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "bench_support.h"
#include "bmp_writer.h"
#include "labelled_sheet_maker.h"
#include "modules/form/form_codes.h"
#include "modules/form/form_page.h"
#include "pass/sheet_file.h"
#include "platform/gbk.h"
#include "session/form/form_reading.h"
#include "session/loaders/form_module.h"

extern char** environ;

namespace {

namespace sheets = zubrelt::sheets;

constexpr std::uint32_t kSeed = 20261217;
constexpr double kGoalShare = 0.7;  // of the jobs' number, as the speed-up

int SheetCount() {
  const char* value = std::getenv("ZUBRELT_PASS_SHEETS");
  return value && *value ? std::max(1, std::atoi(value)) : 16;
}

// The sheets, their settings file and the photo folder, made once.
class Class {
 public:
  Class() {
    QDir().mkpath(dir_.filePath(QStringLiteral("photos")));
    QByteArray list = "[student]\r\n";
    for (int s = 0; s < SheetCount(); ++s) {
      sheets::LabelledSheetPlan plan = sheets::PlanLabelledSheet(kSeed, s);
      // Eight digits, as a class list has them, the same on no two sheets.
      for (std::size_t i = 0; i < plan.labels.size(); ++i) {
        if (plan.labels[i].number.isEmpty()) continue;
        plan.labels[i].number =
            QString::number(20250000 + 10000 * s + 7919 * static_cast<int>(i + 1) % 10000);
        list += zubrelt::ToGbk(plan.labels[i].number + QStringLiteral(" 学生=\r\n"));
        ++labelled_;
      }
      const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(plan, 300);
      const QString path =
          dir_.filePath(QStringLiteral("sheet%1.bmp").arg(s, 2, 10, QLatin1Char('0')));
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly) ||
          file.write(zubrelt::EncodeBmp24(sheet.sheet.image)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      }
      sheets_.push_back(path.toStdString());
    }
    list +=
        "[xppath]\r\npathx=" + PhotoDir().toLocal8Bit() + "/\r\n[position]\r\nxhrightlenx=8\r\n";
    QFile settings(dir_.filePath(QStringLiteral("xjpara.ini")));
    if (settings.open(QIODevice::WriteOnly)) settings.write(list);
  }

  QString PhotoDir() const { return dir_.filePath(QStringLiteral("photos")); }
  std::string Settings() const { return dir_.filePath(QStringLiteral("xjpara.ini")).toStdString(); }
  std::string Table() const { return dir_.filePath(QStringLiteral("table.txt")).toStdString(); }
  const std::vector<std::string>& Sheets() const { return sheets_; }
  int Labelled() const { return labelled_; }

  // Every photo file: its name and a hash of its bytes, one a line; then
  // the folder is emptied for the next run.
  QByteArray TakePhotos() const {
    QByteArray listing;
    QDir photos(PhotoDir());
    for (const QString& name : photos.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
      QFile file(photos.filePath(name));
      if (!file.open(QIODevice::ReadOnly)) continue;
      listing += name.toUtf8() + ' ' +
                 QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex() +
                 '\n';
      file.close();
      photos.remove(name);
    }
    return listing;
  }

 private:
  QTemporaryDir dir_;
  std::vector<std::string> sheets_;
  int labelled_ = 0;
};

const Class& TheClass() {
  static const Class made;
  return made;
}

struct PassRun {
  double seconds = 0;
  long peakKb = 0;  // the child's VmHWM
  int status = -1;
  QByteArray table;
  QByteArray photos;
};

// The high-water mark of a process's resident memory, in kB; 0 once it is gone.
long PeakKbOf(pid_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return 0;
}

// The pass as a child process, its table into a file; nothing else is timed.
PassRun RunPass(const Class& sheets, int jobs) {
  std::vector<std::string> arguments = {ZUBRELT_PASS_PROGRAM, "--jobs", std::to_string(jobs),
                                        "--settings", sheets.Settings()};
  arguments.insert(arguments.end(), sheets.Sheets().begin(), sheets.Sheets().end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, sheets.Table().c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  PassRun run;
  pid_t child = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // The mark only rises: its last reading before the end is the peak.
    while (waitpid(child, &status, WNOHANG) == 0) {
      run.peakKb = std::max(run.peakKb, PeakKbOf(child));
      ::usleep(2000);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    run.seconds = took.count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&files);
  QFile table(QString::fromStdString(sheets.Table()));
  if (table.open(QIODevice::ReadOnly)) run.table = table.readAll();
  run.photos = sheets.TakePhotos();
  return run;
}

// One job's run, the reference for the others' bytes and speed-up.
const PassRun& OneJob() {
  static const PassRun run = RunPass(TheClass(), 1);
  return run;
}

void BM_Pass(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const Class& sheets = TheClass();
  const PassRun& alone = OneJob();
  if (alone.status < 0 || alone.table.isEmpty()) {
    state.SkipWithError("zubrelt-pass did not run");
    return;
  }
  double loads[1] = {0};
  getloadavg(loads, 1);
  long peakKb = 0;
  bool same = true;
  int written = 0;
  for (auto _ : state) {
    const PassRun run = RunPass(sheets, jobs);
    state.SetIterationTime(run.seconds);
    peakKb = std::max(peakKb, run.peakKb);
    same = same && run.status == alone.status && run.table == alone.table &&
           run.photos == alone.photos;
    written = static_cast<int>(run.photos.count('\n'));
  }
  state.counters["jobs"] = jobs;
  state.counters["sheets"] = static_cast<double>(sheets.Sheets().size());
  state.counters["labelled"] = sheets.Labelled();
  state.counters["written"] = written;
  state.counters["peak_mb"] = static_cast<double>(peakKb) / 1024.0;
  state.counters["same_as_one_job"] = same ? 1 : 0;
  state.counters["load_at_start"] = loads[0];
  state.counters["goal_speedup"] = kGoalShare * jobs;
}
BENCHMARK(BM_Pass)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8);

// The form check on every sheet of the class, decoded as the pass decodes
// it; the time is a sheet's.
void BM_FormCheckOnSheet(benchmark::State& state) {
  std::vector<QImage> sheets;
  for (const std::string& path : TheClass().Sheets())
    sheets.push_back(zubrelt::LoadPassSheet(path));
  std::size_t next = 0;
  int forms = 0;
  for (auto _ : state) {
    if (zubrelt::ReadFormPageIfAny(sheets[next])) ++forms;
    next = (next + 1) % sheets.size();
  }
  state.counters["sheets"] = static_cast<double>(sheets.size());
  state.counters["taken_for_forms"] = forms;
  if (forms > 0) state.SkipWithError("a labelled sheet was taken for a page of the form");
}
BENCHMARK(BM_FormCheckOnSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  zubrelt::UseLinkedFormCodes({&zubrelt::EncodeCode, &zubrelt::DecodeCode, &zubrelt::ReadFormPage});
  zubrelt::bench::RatioReporter reporter;
  const int status = zubrelt::bench::RunInOffscreenApplication(argc, argv, &reporter);
  // The speed-up of each number of jobs against one job, in the same
  // process (the last repetition of each).
  std::map<int, double> byJobs;
  for (const auto& [name, seconds] : reporter.times) {
    if (!name.starts_with("BM_Pass/")) continue;
    byJobs[std::atoi(name.c_str() + name.find('/') + 1)] = seconds;
  }
  if (byJobs.count(1) > 0) {
    for (const auto& [jobs, seconds] : byJobs) {
      std::printf("%d jobs: %.2f times as fast as one (goal %.1f)\n", jobs, byJobs[1] / seconds,
                  kGoalShare * jobs);
    }
  }
  return status;
}
