// Writes the photo finder's benchmark set: scanned A4 sheets of printed photos
// drawn from a fixed seed, each as a high-quality JPEG with its truth beside it
// in a small JSON file (every photo's corners and axis-aligned box). Also
// writes one sheet as a 24-bit BMP, the way the records application leaves a
// scan, with its truth beside it (OUTPUT less ".bmp", plus ".json"), for the
// end-to-end tests.
//
// Usage: zubrelt_photo_sheets FOLDER [COUNT [SEED]]
//        zubrelt_photo_sheets --one INDEX OUTPUT.bmp [SEED]
//        zubrelt_photo_sheets --labelled INDEX OUTPUT.bmp [DPI [FIRST]]
//        zubrelt_photo_sheets --banded ANGLE OUTPUT.bmp
//        zubrelt_photo_sheets --head OUTPUT.bmp
//        zubrelt_photo_sheets --backdrops R,G,B... OUTPUT.bmp
// --labelled writes a sheet of the label reader's set with eight-digit
// numbers as labels (the truth adds "labels": each photo's number, "" for
// none), from FIRST (default 20250000) up, the same on every sheet: give each
// sheet of a class its own FIRST.
// --banded writes a small sheet with one one-inch print of dark bands laid
// turned by ANGLE degrees, whose bands tell how level a cut of it comes out.
// --head writes a small sheet with one ID print of scikit-image's astronaut
// on a light-blue backdrop, her hair 12 rows under the print's top edge; the
// truth gives the print's box, the crown's row in it and the backdrop.
// --backdrops writes a sheet of ID prints of the astronaut side by side, one
// on each backdrop colour given, lit a little unevenly and with her shadow
// behind her, each labelled under it with an eight-digit number (20250001
// up) in DejaVu Sans; the truth adds each print's number ("labels") and its
// backdrop ("backdrops").

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <QPainter>

#include "bmp_writer.h"
#include "head_print.h"
#include "imaging/jpeg_codec.h"
#include "labelled_sheet_maker.h"
#include "photo_sheet_maker.h"

namespace {

constexpr std::uint32_t kDefaultSeed = 20240614;

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) {
    return true;
  }
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

bool WriteTruth(const QString& path, const zubrelt::sheets::SheetPlan& plan,
                const zubrelt::sheets::Sheet& sheet) {
  const std::string json = TruthJson(plan, sheet.truth);
  return WriteFile(path, QByteArray(json.data(), static_cast<qsizetype>(json.size())));
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s FOLDER [COUNT [SEED]]\n"
               "       %s --one INDEX OUTPUT.bmp [SEED]\n"
               "       %s --labelled INDEX OUTPUT.bmp [DPI [FIRST]]\n"
               "       %s --banded ANGLE OUTPUT.bmp\n"
               "       %s --head OUTPUT.bmp\n"
               "       %s --backdrops R,G,B... OUTPUT.bmp\n",
               program, program, program, program, program, program);
  return 2;
}

// The labelled sheet, its truth with each photo's label.
int WriteLabelledSheet(int argc, char** argv) {
  using namespace zubrelt::sheets;
  if (argc < 4) return Usage(argv[0]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Labels are drawn with fonts.
  QGuiApplication app(argc, argv);
  const int dpi = argc > 4 ? std::atoi(argv[4]) : 300;
  const int first = argc > 5 ? std::atoi(argv[5]) : 20250000;
  LabelledSheetPlan plan = PlanLabelledSheet(kDefaultSeed, std::atoi(argv[2]));
  // A class list's numbers are all of one length (the settings' number
  // length): eight digits here, each label keeping its font, size and place.
  for (std::size_t i = 0; i < plan.labels.size(); ++i) {
    if (plan.labels[i].number.isEmpty()) continue;
    plan.labels[i].number = QString::number(first + 7919 * static_cast<int>(i + 1) % 10000);
  }
  const LabelledSheet sheet = RenderLabelledSheet(plan, dpi);
  std::string json = TruthJson(plan.sheet, sheet.sheet.truth);
  while (!json.empty() && json.back() != '}') json.pop_back();
  json.pop_back();
  json += ", \"labels\": [";
  for (std::size_t i = 0; i < sheet.labels.size(); ++i) {
    json += (i ? ", \"" : "\"") + sheet.labels[i].number.toStdString() + "\"";
  }
  json += "]}\n";
  QString truth = QString::fromLocal8Bit(argv[3]);
  if (truth.endsWith(QStringLiteral(".bmp"))) truth.chop(4);
  return WriteFile(QString::fromLocal8Bit(argv[3]), zubrelt::EncodeBmp24(sheet.sheet.image)) &&
                 WriteFile(truth + QStringLiteral(".json"),
                           QByteArray(json.data(), static_cast<qsizetype>(json.size())))
             ? 0
             : 1;
}

// The sheet drawn to `path` as a 24-bit BMP, its truth beside it in a .json
// of the same stem; 0 when both were written.
int WriteBmpSheet(const zubrelt::sheets::SheetPlan& plan, const char* path) {
  const zubrelt::sheets::Sheet sheet = zubrelt::sheets::RenderSheet(plan);
  const QString bmp = QString::fromLocal8Bit(path);
  QString truth = bmp;
  if (truth.endsWith(QStringLiteral(".bmp"))) truth.chop(4);
  return WriteFile(bmp, zubrelt::EncodeBmp24(sheet.image)) &&
                 WriteTruth(truth + QStringLiteral(".json"), plan, sheet)
             ? 0
             : 1;
}

// One print of bands on a sheet of 1000 x 900, its truth beside it.
int WriteBandedSheet(int argc, char** argv) {
  using namespace zubrelt::sheets;
  if (argc < 4) return Usage(argv[0]);
  SheetPlan plan;
  plan.kind = SheetKind::Random;
  plan.width = 1000;
  plan.height = 900;
  PhotoPlan photo;
  photo.centre = {480.3, 430.6};
  photo.width = 295;
  photo.height = 413;
  photo.angle = std::atof(argv[2]);
  photo.stripes = true;
  plan.photos.push_back(photo);
  return WriteBmpSheet(plan, argv[3]);
}

// The astronaut, labelled by hand in her 512 x 512 pixels.
constexpr zubrelt::heads::HeadLabels kAstronaut{16, 176, 102, 226};

int WriteHeadSheet(int argc, char** argv) {
  using namespace zubrelt;
  if (argc < 3) return Usage(argv[0]);
  const QImage astronaut(
      QDir(sheets::PhotographFolder()).filePath(QStringLiteral("astronaut.png")));
  if (astronaut.isNull()) {
    std::fprintf(stderr, "no astronaut.png in %s\n", qPrintable(sheets::PhotographFolder()));
    return 1;
  }
  const QColor backdrop(170, 205, 235);
  QImage print = heads::Backdrop(414, backdrop);
  const heads::HeadTruth head = heads::DrawHead(print, astronaut, kAstronaut, 0.6 * print.height(),
                                                QPointF(print.width() / 2.0, 12));
  heads::AddGrain(print, 7);
  QImage sheet(1000, 900, QImage::Format_RGB888);
  sheet.fill(QColor(248, 248, 246));
  const QPoint at(345, 243);
  {
    QPainter painter(&sheet);
    painter.drawImage(at, print);
    // The print's paper edge, as a scanner shows it.
    painter.setPen(QColor(200, 200, 200));
    painter.drawRect(QRect(at, print.size()).adjusted(-1, -1, 0, 0));
  }
  QString truth = QString::fromLocal8Bit(argv[2]);
  if (truth.endsWith(QStringLiteral(".bmp"))) truth.chop(4);
  const QByteArray json = QStringLiteral(
                              "{\"print\": [%1, %2, %3, %4], \"crown\": %5, \"chin\": %6, "
                              "\"backdrop\": [%7, %8, %9]}\n")
                              .arg(at.x())
                              .arg(at.y())
                              .arg(print.width())
                              .arg(print.height())
                              .arg(head.crown)
                              .arg(head.chin)
                              .arg(backdrop.red())
                              .arg(backdrop.green())
                              .arg(backdrop.blue())
                              .toUtf8();
  return WriteFile(QString::fromLocal8Bit(argv[2]), EncodeBmp24(sheet)) &&
                 WriteFile(truth + QStringLiteral(".json"), json)
             ? 0
             : 1;
}

// The astronaut on `backdrop` as an ID print 413 pixels high (35 mm at 300
// dpi), the light brightest at the upper left and her shadow to the right.
QImage AstronautPrint(const QImage& astronaut, QColor backdrop) {
  using namespace zubrelt;
  heads::BackdropLight light;
  light.brightest = QPointF(0.3, 0.1);
  light.falloff = 0.06;
  QImage print = heads::LitBackdrop(413, backdrop, light);
  const double headHeight = 0.6 * print.height();
  const QPointF crownAt(print.width() / 2.0, 0.1 * print.height());
  heads::DrawHeadShadow(print, headHeight, crownAt, heads::HeadShadow{QPointF(0.07, 0.03), 0.22});
  heads::DrawHead(print, astronaut, kAstronaut, headHeight, crownAt);
  heads::AddGrain(print, static_cast<unsigned>(backdrop.rgb()));
  return print;
}

int WriteBackdropSheet(int argc, char** argv) {
  using namespace zubrelt;
  if (argc < 4) return Usage(argv[0]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // labels are drawn with fonts
  const QImage astronaut(
      QDir(sheets::PhotographFolder()).filePath(QStringLiteral("astronaut.png")));
  const sheets::LabelFont* font = sheets::LabelFontNamed(QStringLiteral("DejaVuSans"));
  if (astronaut.isNull() || font == nullptr) {
    std::fprintf(stderr, "no astronaut.png in %s or no DejaVu Sans\n",
                 qPrintable(sheets::PhotographFolder()));
    return 1;
  }
  sheets::LabelledSheetPlan plan;
  plan.sheet.kind = sheets::SheetKind::Random;
  plan.sheet.width = 160 + 420 * (argc - 3);
  plan.sheet.height = 760;
  std::string backdrops;
  const char* output = argv[argc - 1];
  for (int i = 2; i < argc - 1; ++i) {
    const QStringList levels = QString::fromLocal8Bit(argv[i]).split(QLatin1Char(','));
    if (levels.size() != 3) return Usage(argv[0]);
    const QColor colour(levels[0].toInt(), levels[1].toInt(), levels[2].toInt());
    sheets::PhotoPlan photo;
    photo.picture = AstronautPrint(astronaut, colour);
    photo.width = photo.picture.width();
    photo.height = photo.picture.height();
    photo.centre = {290.0 + 420 * (i - 2), 330};
    plan.sheet.photos.push_back(photo);
    sheets::LabelPlan label;
    label.number = QString::number(20250001 + (i - 2));
    label.family = font->family;
    plan.labels.push_back(label);
    backdrops += (i > 2 ? ", [" : "[") + levels.join(QStringLiteral(", ")).toStdString() + "]";
  }
  const sheets::LabelledSheet sheet = sheets::RenderLabelledSheet(plan, 300);
  std::string json = TruthJson(plan.sheet, sheet.sheet.truth);
  while (!json.empty() && json.back() != '}') json.pop_back();
  json.pop_back();
  json += ", \"labels\": [";
  for (std::size_t i = 0; i < plan.labels.size(); ++i) {
    json += (i ? ", \"" : "\"") + plan.labels[i].number.toStdString() + "\"";
  }
  json += "], \"backdrops\": [" + backdrops + "]}\n";
  QString truth = QString::fromLocal8Bit(output);
  if (truth.endsWith(QStringLiteral(".bmp"))) truth.chop(4);
  return WriteFile(QString::fromLocal8Bit(output), EncodeBmp24(sheet.sheet.image)) &&
                 WriteFile(truth + QStringLiteral(".json"),
                           QByteArray(json.data(), static_cast<qsizetype>(json.size())))
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zubrelt::sheets;
  if (argc < 2) return Usage(argv[0]);
  if (std::string(argv[1]) == "--labelled") return WriteLabelledSheet(argc, argv);
  if (std::string(argv[1]) == "--banded") return WriteBandedSheet(argc, argv);
  if (std::string(argv[1]) == "--head") return WriteHeadSheet(argc, argv);
  if (std::string(argv[1]) == "--backdrops") return WriteBackdropSheet(argc, argv);
  if (Photographs().empty()) {
    std::fprintf(stderr, "no photographs in %s (scripts/install-deps installs them)\n",
                 qPrintable(PhotographFolder()));
    return 1;
  }
  if (std::string(argv[1]) == "--one") {
    if (argc < 4) return Usage(argv[0]);
    const int index = std::atoi(argv[2]);
    const auto seed =
        argc > 4 ? static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)) : kDefaultSeed;
    return WriteBmpSheet(PlanSheet(seed, index), argv[3]);
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const int count = argc > 2 ? std::atoi(argv[2]) : 200;
  const auto seed =
      argc > 3 ? static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)) : kDefaultSeed;
  if (count < 1 || !QDir().mkpath(folder)) return Usage(argv[0]);
  for (int i = 0; i < count; ++i) {
    const SheetPlan plan = PlanSheet(seed, i);
    const Sheet sheet = RenderSheet(plan);
    const QString stem =
        QDir(folder).filePath(QStringLiteral("sheet-%1").arg(i, 3, 10, QLatin1Char('0')));
    if (!WriteFile(stem + QStringLiteral(".jpg"), zubrelt::EncodeJpeg(sheet.image, 95)) ||
        !WriteTruth(stem + QStringLiteral(".json"), plan, sheet)) {
      return 1;
    }
    std::printf("%s: %s, %zu photos\n", qPrintable(stem), KindName(plan.kind), sheet.truth.size());
  }
  return 0;
}
