// What the benchmarks share: generated sheets, a program folder and a
// working directory to start the window in, prompts that only remember, the
// median of single steps, and a main that brings up an offscreen application
// first.

#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

#include "bmp_writer.h"
#include "session/photo_session.h"
#include "session/preview/sheet_prefetch.h"
#include "session/prompts.h"
#include "ui/crop_window.h"
#include "ui/session_window.h"

namespace zubrelt::bench {

// An A4 sheet scanned at 300 dpi.
inline constexpr int kSheetWidth = 2480;
inline constexpr int kSheetHeight = 3508;

// A scanned sheet of photos: paper with soft shading, photo-sized patches of
// smooth colour with some edges in them, and a little sensor grain
// everywhere, so libjpeg meets the mix of flat and busy blocks a real scan
// gives it.
inline QImage MakeSheet(int width, int height) {
  QImage sheet(width, height, QImage::Format_RGB888);
  constexpr int kCellWidth = 420;
  constexpr int kCellHeight = 560;
  constexpr int kMargin = 40;
  for (int y = 0; y < height; ++y) {
    uchar* row = sheet.scanLine(y);
    const int cy = y % kCellHeight;
    for (int x = 0; x < width; ++x) {
      std::uint32_t h =
          static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 2246822519u;
      h ^= h >> 15;
      const int grain = static_cast<int>(h & 7) - 3;
      const int cx = x % kCellWidth;
      int r, g, b;
      if (cx >= kMargin && cy >= kMargin) {
        r = 70 + cx * 140 / kCellWidth;
        g = 50 + cy * 160 / kCellHeight;
        b = 100 + (((cx / 9) ^ (cy / 11)) & 63);
      } else {
        r = g = b = 236 + (x + y) % 13;
      }
      row[3 * x + 0] = static_cast<uchar>(std::clamp(r + grain, 0, 255));
      row[3 * x + 1] = static_cast<uchar>(std::clamp(g + grain, 0, 255));
      row[3 * x + 2] = static_cast<uchar>(std::clamp(b + grain, 0, 255));
    }
  }
  return sheet;
}

// The sheet as an 8-bit grey BMP with a palette of 256 greys, bottom-up, the
// way a scanner in grey mode leaves it.
inline QByteArray EncodeGreyBmp8(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  QImage grey(rgb.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* src = rgb.constScanLine(y);
    uchar* dst = grey.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      dst[x] =
          static_cast<uchar>((77 * src[3 * x] + 150 * src[3 * x + 1] + 29 * src[3 * x + 2]) >> 8);
    }
  }
  return EncodeBmp8(grey);
}

// Prompts that nobody answers: a benchmark that shows one has gone wrong,
// and says so with the first text.
class SilentPrompts : public Prompts {
 public:
  void ShowPlain(const QString& text) override { shown.push_back(text); }
  void ShowInformation(const QString& text) override { shown.push_back(text); }
  Answer AskConfirmation(const QString& text) override {
    shown.push_back(text);
    return Answer::No;
  }
  Answer AskYesNoCancel(const QString& text) override {
    shown.push_back(text);
    return Answer::Cancel;
  }
  void ShowError(const QString& text) override { shown.push_back(text); }
  QString AskSavePath(const QString& title, const QString& /*suggested*/,
                      const QString& /*filter*/) override {
    shown.push_back(title);
    return QString();
  }

  std::vector<QString> shown;
};

using BenchWindow = SessionWindow;

// A program folder with its sysx folder and a working directory, the process
// moved into the latter for the workspace's lifetime. The folder name is kept
// short: the program folder is cut to 80 bytes.
class Workspace {
 public:
  Workspace() : root_(QDir::tempPath() + QStringLiteral("/zb-XXXXXX")) {
    previous_ = QDir::currentPath();
    valid_ = root_.isValid() && QDir().mkpath(ProgDir() + QStringLiteral("sysx")) &&
             QDir().mkpath(WorkDir()) && QDir::setCurrent(WorkDir());
  }
  ~Workspace() { QDir::setCurrent(previous_); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  bool Valid() const { return valid_; }
  QString ProgDir() const { return root_.path() + QStringLiteral("/prog/"); }
  QString WorkDir() const { return root_.path() + QStringLiteral("/work/"); }
  QString WorkFile(const QString& name) const { return WorkDir() + name; }

  // Settings lines in ASCII; stored with CRLF line ends like the records
  // application writes them.
  bool WriteSettings(const QByteArray& lines) {
    QByteArray crlf = lines;
    crlf.replace("\n", "\r\n");
    return Write(ProgDir() + QStringLiteral("sysx/xjpara.ini"), crlf);
  }
  bool WriteSheet(const QByteArray& bmp) {
    return Write(WorkFile(QStringLiteral("tempyy.bmp")), bmp);
  }

  // The window built and its start-up run, not shown, in the program's own
  // order: the sheet's prefetch begins before the window is built.
  std::unique_ptr<BenchWindow> Start() {
    const QByteArray programDir = ProgDir().toLocal8Bit();
    auto prefetch = std::make_unique<SheetPrefetch>(programDir);
    auto window = std::make_unique<BenchWindow>(prompts, programDir);
    window->Session().UsePrefetch(std::move(prefetch));
    window->Start();
    return window;
  }

  static bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
  }

  SilentPrompts prompts;

 private:
  QTemporaryDir root_;
  QString previous_;
  bool valid_ = false;
};

// The settings of a sheet whose saved rectangle is (0, 0)-(width, height),
// the slider at `position`, every other value as the records application
// leaves it.
inline QByteArray SettingsFor(int width, int height, int position) {
  return QByteArrayLiteral(
             "[student]\n1001 Zhang Wei=\n1002 Wang Fang=\n[xppath]\npathx=\n"
             "pathy=\nnamex=\nisonefile=0\n[position]\nxhrightlenx=4\nmex1=0\nmey1=0\n") +
         "mex2=" + QByteArray::number(width) + "\nmey2=" + QByteArray::number(height) +
         "\n[rotat]\nrotatenum=0\nis3to4=1\n[compres]\ncomprerate=" + QByteArray::number(position) +
         "\n";
}

// Ends the benchmark with the first box a run showed, if any.
inline bool NoBoxShown(benchmark::State& state, const SilentPrompts& prompts) {
  if (prompts.shown.empty()) return true;
  state.SkipWithError(("a box was shown: " + prompts.shown.front().toStdString()).c_str());
  return false;
}

// The A4 sheet, made once, and its 24-bit BMP.
inline const QImage& A4Sheet() {
  static const QImage sheet = MakeSheet(kSheetWidth, kSheetHeight);
  return sheet;
}

inline const QByteArray& A4SheetBmp() {
  static const QByteArray bmp = EncodeBmp24(A4Sheet());
  return bmp;
}

// Waits until everything written so far is on the disk. Called before timing:
// a flush measured later would otherwise queue behind the writeback of the
// sheet the setup has just written, a cost the workspace causes, not the tool.
inline void SettleDisk() { ::sync(); }

// A window started on the A4 sheet with the saved rectangle (0, 0)-(w, h),
// so start-up has cut that crop; `extra` adds lines to the settings.
struct StartedWindow {
  StartedWindow(benchmark::State& state, int width, int height, int position,
                const QByteArray& extra = QByteArray()) {
    if (!workspace.Valid() || !workspace.WriteSheet(A4SheetBmp()) ||
        !workspace.WriteSettings(SettingsFor(width, height, position) + extra)) {
      state.SkipWithError("cannot make the program folder and working directory");
      return;
    }
    form = workspace.Start();
    if (!NoBoxShown(state, workspace.prompts)) return;
    if (form->Session().Refused() ||
        form->Session().CutAfterDecode().Pixels().size() != QSize(width, height)) {
      state.SkipWithError("start-up did not cut the saved rectangle");
      return;
    }
    SettleDisk();
    ready = true;
  }

  Workspace workspace;
  std::unique_ptr<BenchWindow> form;
  bool ready = false;
};

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// Keeps each run's time per iteration so a ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Runs the benchmarks the command line chooses, through `reporter` when one
// is given (a program that prints ratios afterwards reads them from it).
// False when the command line holds an argument the library does not know.
inline bool RunBenchmarks(int& argc, char** argv,
                          benchmark::BenchmarkReporter* reporter = nullptr) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  if (reporter != nullptr) {
    benchmark::RunSpecifiedBenchmarks(reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return true;
}

// The window needs an application; offscreen, so no display is needed.
inline int RunInOffscreenApplication(int argc, char** argv,
                                     benchmark::BenchmarkReporter* reporter = nullptr) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zubrelt"));
  return RunBenchmarks(argc, argv, reporter) ? 0 : 1;
}

}  // namespace zubrelt::bench
