// Every photo the finder finds and every head it measures on the benchmarks'
// sets, printed in full to stdout, so that two builds can be compared bit for
// bit (`cmp` of their outputs): a change meant to leave the finder as it was
// shows here first, long before a recall figure moves.
//
// The sets are those of photo_finder_bench (the generated sheets at 300, 200
// and 150 dpi, the white-on-white and the labelled sheets), some of them also
// as grey, grey-palette, ARGB and padded scans, and those of
// head_finder_bench (the labelled heads on every backdrop and height, the
// faceless prints, the prints laid on turned sheets). Each line names its
// case; doubles are printed with 17 significant digits.
//
// ZUBRELT_PHOTO_SHEETS, ZUBRELT_WHITE_SHEETS and ZUBRELT_LABELLED_SHEETS cut
// the sets short as in the benchmark; ZUBRELT_FACE_SAMPLES names the sample
// faces' folder (default ~/.cache/zubrelt/face-api-1.7.15).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "head_print.h"
#include "head_samples.h"
#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "labelled_sheet_maker.h"
#include "modules/photo_finder/head_finder.h"
#include "modules/photo_finder/photo_finder.h"
#include "photo_sheet_maker.h"

namespace {

namespace heads = zubrelt::heads;
namespace sheets = zubrelt::sheets;

constexpr std::uint32_t kSeed = 20240614;
constexpr int kDpis[] = {300, 200, 150};

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string Describe(const std::vector<zubrelt::FoundPhoto>& found) {
  std::string out = std::to_string(found.size()) + " found\n";
  for (const zubrelt::FoundPhoto& f : found) {
    out += "  centre " + Number(f.Centre.X) + " " + Number(f.Centre.Y) + " size " +
           Number(f.Width) + " " + Number(f.Height) + " angle " + Number(f.AngleDegrees) +
           " corners";
    for (const zubrelt::SheetPoint& c : f.Corners) out += " " + Number(c.X) + " " + Number(c.Y);
    out += " box " + std::to_string(f.Box.Left) + " " + std::to_string(f.Box.Top) + " " +
           std::to_string(f.Box.Right) + " " + std::to_string(f.Box.Bottom);
    out += f.Certainty == zubrelt::Certainty::Uncertain ? " uncertain\n" : " sure\n";
  }
  return out;
}

std::string Describe(const zubrelt::HeadMeasure& m) {
  return "faces " + std::to_string(m.Faces) + " left " + Number(m.FaceLeft) + " right " +
         Number(m.FaceRight) + " crown " + Number(m.Crown) + " chin " + Number(m.Chin) + " eyes " +
         Number(m.EyeLine) + "\n";
}

// Runs the jobs on a few threads and prints their texts in the jobs' order.
void RunInOrder(const std::vector<std::function<std::string()>>& jobs) {
  std::vector<std::string> texts(jobs.size());
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) texts[i] = jobs[i]();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  for (const std::string& text : texts) std::fputs(text.c_str(), stdout);
}

// The sheet in the other ways a scanner or a file may hand it over: grey,
// grey with a palette, ARGB, and RGB rows padded past their pixels.
std::vector<std::pair<std::string, QImage>> Formats(const QImage& sheet) {
  QImage padded(sheet.width() + 3, sheet.height(), QImage::Format_RGB888);
  padded.fill(Qt::black);
  for (int y = 0; y < sheet.height(); ++y) {
    std::copy_n(sheet.constScanLine(y), 3 * sheet.width(), padded.scanLine(y));
  }
  padded = padded.copy(0, 0, sheet.width(), sheet.height());
  return {{"grey", sheet.convertToFormat(QImage::Format_Grayscale8)},
          {"palette", sheets::GreyPaletteScan(sheet)},
          {"argb", sheet.convertToFormat(QImage::Format_ARGB32)},
          {"padded", padded}};
}

void DumpGeneratedSheets() {
  const int mixed = EnvInt("ZUBRELT_PHOTO_SHEETS", 200);
  const int white = EnvInt("ZUBRELT_WHITE_SHEETS", 20);
  std::vector<std::function<std::string()>> jobs;
  for (const int dpi : kDpis) {
    for (int i = 0; i < mixed + white; ++i) {
      jobs.push_back([dpi, i, mixed] {
        const bool isWhite = i >= mixed;
        const int index = isWhite ? i - mixed : i;
        const sheets::SheetPlan plan =
            isWhite ? sheets::PlanWhiteOnWhiteSheet(kSeed, index) : sheets::PlanSheet(kSeed, index);
        const QImage image = sheets::RenderSheetAt(plan, dpi).image;
        const std::string name = std::string(isWhite ? "white" : "mixed") + " " +
                                 std::to_string(index) + " at " + std::to_string(dpi) + " dpi";
        std::string out = name + ": " + Describe(zubrelt::FindPhotos(image));
        if (dpi == 300 && index % 10 < 2) {
          for (const auto& [format, other] : Formats(image)) {
            out += name + " " + format + ": " + Describe(zubrelt::FindPhotos(other));
          }
        }
        return out;
      });
    }
  }
  RunInOrder(jobs);
}

// Labels are drawn in fonts on this thread; the sheets are searched on others.
void DumpLabelledSheets() {
  const int count = EnvInt("ZUBRELT_LABELLED_SHEETS", 20);
  std::vector<std::function<std::string()>> jobs;
  for (const int dpi : kDpis) {
    for (int i = 0; i < count; ++i) {
      const QImage image =
          sheets::RenderLabelledSheet(sheets::PlanLabelledSheet(kSeed, i), dpi).sheet.image;
      jobs.push_back([image, dpi, i] {
        return "labelled " + std::to_string(i) + " at " + std::to_string(dpi) +
               " dpi: " + Describe(zubrelt::FindPhotos(image));
      });
    }
  }
  RunInOrder(jobs);
}

// The labelled faces, as the other head benchmarks read them.
using Labelled = zubrelt::bench::LabelledHead;
std::vector<Labelled> ReadLabels() { return zubrelt::bench::ReadHeadLabels(); }

QImage LoadPicture(const std::string& name) {
  const QString file = QString::fromStdString(name);
  if (file.endsWith(QStringLiteral(".png"))) {
    return QImage(QDir(sheets::PhotographFolder()).filePath(file));
  }
  const QByteArray env = qgetenv("ZUBRELT_FACE_SAMPLES");
  const QString folder = env.isEmpty()
                             ? QDir::homePath() + QStringLiteral("/.cache/zubrelt/face-api-1.7.15")
                             : QString::fromLocal8Bit(env);
  QFile jpeg(QDir(folder).filePath(file));
  if (!jpeg.open(QIODevice::ReadOnly)) return {};
  try {
    return zubrelt::DecodeJpeg(jpeg.readAll()).convertToFormat(QImage::Format_RGB32);
  } catch (...) {
    return {};
  }
}

const QColor kBackdrops[] = {QColor(250, 250, 248), QColor(150, 200, 240), QColor(200, 30, 40),
                             QColor(160, 160, 160)};
constexpr int kHeights[] = {150, 300, 600, 1200};

// The head benchmark's prints, made as it makes them: every labelled head on
// every backdrop and height, then the faceless prints. Every print is also
// measured as RGB888 and grey, the formats the measure converts.
void DumpHeads(const std::map<std::string, QImage>& pictures, const std::vector<Labelled>& labels) {
  std::vector<std::pair<std::string, QImage>> prints;
  int variant = 0;
  for (const Labelled& l : labels) {
    const QImage& source = pictures.at(l.picture);
    if (source.isNull()) continue;
    for (int b = 0; b < 4; ++b) {
      for (int h = 0; h < 4; ++h, ++variant) {
        const int height = kHeights[h];
        QImage print = heads::Backdrop(height, kBackdrops[b]);
        const double share = variant % 2 ? 0.62 : 0.5;
        const double crownAt = (variant / 2) % 2 ? 0.14 : 0.08;
        const double across = 0.5 + ((variant / 4) % 2 ? 0.04 : -0.04);
        heads::DrawHead(print, source, l.labels, share * height,
                        QPointF(across * print.width(), crownAt * height));
        heads::AddGrain(print, unsigned(variant * 31 + h));
        prints.emplace_back(l.picture + " x " + std::to_string(int(l.labels.centreX)) + " b " +
                                std::to_string(b) + " h " + std::to_string(height),
                            print);
      }
    }
  }
  for (const QColor& colour : kBackdrops) {
    for (const int height : kHeights) {
      QImage print = heads::Backdrop(height, colour);
      heads::AddGrain(print, unsigned(height));
      prints.emplace_back("faceless " + colour.name().toStdString() + " " + std::to_string(height),
                          print);
    }
  }
  const std::vector<QImage>& photographs = sheets::Photographs();
  for (std::size_t p = 1; p < photographs.size(); ++p) {
    const QImage& photo = photographs[p];
    const int w = std::min(photo.width(), photo.height() * 3 / 4);
    prints.emplace_back("photograph " + std::to_string(p),
                        photo.copy((photo.width() - w) / 2, 0, w, photo.height()));
  }
  std::vector<std::function<std::string()>> jobs;
  for (const auto& [name, print] : prints) {
    jobs.push_back([name, print] {
      return "head " + name + ": " + Describe(zubrelt::MeasureHead(print)) + "head " + name +
             " rgb888: " +
             Describe(zubrelt::MeasureHead(print.convertToFormat(QImage::Format_RGB888))) +
             "head " + name + " grey: " +
             Describe(zubrelt::MeasureHead(print.convertToFormat(QImage::Format_Grayscale8)));
    });
  }
  RunInOrder(jobs);
}

// The upright heads laid 25 to an A4 sheet, turned a little, found and each
// found print's head measured in its box turned level.
void DumpHeadSheets(const std::map<std::string, QImage>& pictures,
                    const std::vector<Labelled>& labels) {
  constexpr double kTurns[] = {-3, 2.2, -1.4, 0.7, 0, -0.4, 1.1, -2.3, 2.9, -0.8};
  std::vector<sheets::SheetPlan> plans;
  sheets::SheetPlan plan;
  int n = 0;
  const auto flush = [&] {
    if (plan.photos.empty()) return;
    plan.kind = sheets::SheetKind::Random;
    plan.seed = 9100u + unsigned(n);
    plans.push_back(plan);
    plan.photos.clear();
  };
  for (const Labelled& l : labels) {
    const QImage& source = pictures.at(l.picture);
    if (!l.upright || source.isNull()) continue;
    for (int b = 0; b < 4; ++b, ++n) {
      QImage print = heads::Backdrop(531, kBackdrops[b]);
      const double share = n % 2 ? 0.62 : 0.52;
      heads::DrawHead(print, source, l.labels, share * print.height(),
                      QPointF(print.width() * (n % 3 ? 0.48 : 0.53), 0.1 * print.height()));
      sheets::PhotoPlan p;
      const int slot = int(plan.photos.size());
      p.centre = {260.0 + 490 * (slot % 5), 380.0 + 690 * (slot / 5)};
      p.width = print.width();
      p.height = print.height();
      p.angle = kTurns[n % std::size(kTurns)];
      p.edgeLine = 9;
      p.shadowStrength = 22;
      p.picture = print;
      plan.photos.push_back(p);
      if (plan.photos.size() == 25) flush();
    }
  }
  flush();
  std::vector<std::function<std::string()>> jobs;
  for (std::size_t s = 0; s < plans.size(); ++s) {
    jobs.push_back([&plans, s] {
      const QImage image = sheets::RenderSheet(plans[s]).image;
      const std::vector<zubrelt::FoundPhoto> found = zubrelt::FindPhotos(image);
      std::string out = "head sheet " + std::to_string(s) + ": " + Describe(found);
      for (std::size_t i = 0; i < found.size(); ++i) {
        const QImage cut =
            zubrelt::CutTurnedRect(image, zubrelt::TurnedCut{found[i].Box, found[i].AngleDegrees});
        out += "head sheet " + std::to_string(s) + " print " + std::to_string(i) + ": " +
               Describe(zubrelt::MeasureHead(cut));
      }
      return out;
    });
  }
  RunInOrder(jobs);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  DumpGeneratedSheets();
  DumpLabelledSheets();
  const std::vector<Labelled> labels = ReadLabels();
  std::map<std::string, QImage> pictures;
  for (const Labelled& l : labels) {
    if (!pictures.contains(l.picture)) pictures[l.picture] = LoadPicture(l.picture);
  }
  DumpHeads(pictures, labels);
  DumpHeadSheets(pictures, labels);
  return 0;
}
