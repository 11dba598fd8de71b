// Prints glued into the boxes of a rendered page of the class form, then the
// page laid on a scanner's glass: what a clerk's scan of a filled-in form
// is, for the end-to-end tests of the board and the pass.
//
//   zubrelt_glue_form_prints PAGE DPI OUT [--turns N] [--grey] [--quality Q]
//                            [--prints DIR] BOX[:DX,DY[,DEG]][:over]...
//
// PAGE is the page as `pdftoppm -r DPI` renders it (PNG or PPM), upright.
// Its page code is read and the boxes laid out from it, as a reader does,
// so the prints go where the form that was printed has them. Each BOX
// (1-based, in the page's order) gets a print of its own: a backdrop of its
// own colour with two blocks that tell its top from its bottom, no face.
// DX, DY move it from its place (millimetres), DEG turns it (clockwise);
// `over` moves it down over its box's code, as a print glued too low. The
// page is then turned by N quarter turns clockwise and written as OUT, a
// 24-bit BMP (or an 8-bit grey one with --grey) holding the DPI, or a JPEG
// (.jpg) at quality Q. With --prints, each print is also written upright as
// DIR/print-BOX.bmp, for the test to compare a saved photo with.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>

#include "bmp_writer.h"
#include "imaging/jpeg_codec.h"
#include "modules/form/form_codes.h"
#include "session/form/form_layout.h"
#include "session/form/form_payload.h"

namespace zubrelt {
namespace {

constexpr double kMillimetresPerInch = 25.4;

struct Gluing {
  int box = 0;  // 1-based
  double dxMm = 0;
  double dyMm = 0;
  double degrees = 0;
  bool overCode = false;
};

struct Options {
  QString page;
  int dotsPerInch = 0;
  QString out;
  int turns = 0;
  bool grey = false;
  int quality = 92;
  QString printsDir;
  std::vector<Gluing> gluings;
};

[[noreturn]] void Fail(const QString& why) {
  std::fprintf(stderr, "zubrelt_glue_form_prints: %s\n", why.toLocal8Bit().constData());
  std::exit(2);
}

// "3", "3:1.5,-2", "3:1.5,-2,4", "3:over", "3:0.5,0,2:over".
Gluing GluingOf(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  Gluing gluing;
  bool ok = false;
  gluing.box = parts[0].toInt(&ok);
  if (!ok || gluing.box < 1) Fail(QStringLiteral("not a box: ") + text);
  for (qsizetype k = 1; k < parts.size(); ++k) {
    if (parts[k] == QLatin1String("over")) {
      gluing.overCode = true;
      continue;
    }
    const QStringList figures = parts[k].split(QLatin1Char(','));
    std::vector<double> values;
    for (const QString& figure : figures) {
      values.push_back(figure.toDouble(&ok));
      if (!ok) Fail(QStringLiteral("not a number in ") + text);
    }
    if (values.size() < 2 || values.size() > 3) Fail(QStringLiteral("DX,DY[,DEG] in ") + text);
    gluing.dxMm = values[0];
    gluing.dyMm = values[1];
    if (values.size() == 3) gluing.degrees = values[2];
  }
  return gluing;
}

Options OptionsOf(int argc, char** argv) {
  Options options;
  std::vector<QString> plain;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const auto value = [&]() {
      if (i + 1 >= argc) Fail(arg + QStringLiteral(" needs a value"));
      return QString::fromLocal8Bit(argv[++i]);
    };
    if (arg == QLatin1String("--turns")) {
      options.turns = value().toInt();
    } else if (arg == QLatin1String("--grey")) {
      options.grey = true;
    } else if (arg == QLatin1String("--quality")) {
      options.quality = value().toInt();
    } else if (arg == QLatin1String("--prints")) {
      options.printsDir = value();
    } else {
      plain.push_back(arg);
    }
  }
  if (plain.size() < 3) {
    Fail(
        QStringLiteral("usage: PAGE DPI OUT [--turns N] [--grey] [--quality Q] [--prints DIR] "
                       "BOX[:DX,DY[,DEG]][:over]..."));
  }
  options.page = plain[0];
  options.dotsPerInch = plain[1].toInt();
  options.out = plain[2];
  if (options.dotsPerInch < 50 || options.dotsPerInch > 1200) Fail(QStringLiteral("DPI 50-1200"));
  if (options.turns < 0 || options.turns > 3) Fail(QStringLiteral("--turns 0-3"));
  if (options.quality < 1 || options.quality > 100) Fail(QStringLiteral("--quality 1-100"));
  for (std::size_t k = 3; k < plain.size(); ++k) options.gluings.push_back(GluingOf(plain[k]));
  return options;
}

QRect PixelsOf(const MmRect& rect, double perMm) {
  return QRect(static_cast<int>(std::floor(rect.left * perMm)),
               static_cast<int>(std::floor(rect.top * perMm)),
               static_cast<int>(std::ceil(rect.width * perMm)),
               static_cast<int>(std::ceil(rect.height * perMm)));
}

// The page's layout from its own page code, read as the reader reads it.
FormPage LayoutOfPage(const QImage& page, double perMm) {
  const MmRect cell = PageLayout(FormShape{}, 1).pageCodeCell;
  const CodeRead read = DecodeCode(page.copy(PixelsOf(cell.Inset(-1), perMm)));
  if (read.kind == CodeKind::None) Fail(QStringLiteral("no page code on the page"));
  const std::optional<PageCode> code = PageCodeFromPayload(read.text);
  if (!code) Fail(QStringLiteral("the page code names no page: ") + QString::fromLatin1(read.text));
  return PageLayout(code->shape, code->boxes);
}

// A print no other print and no backdrop of the form looks like, in colour
// and in grey: its own colour (never the tint's green), a dark block high
// on the left in a place of its own and a light one low on the right, so
// that a photo turned over is told too.
QImage PrintOf(int box, const MmRect& place, double perMm) {
  static const QColor kBackdrops[] = {
      {220, 80, 80},   {240, 160, 60}, {230, 215, 80}, {90, 130, 230},  {170, 90, 210},
      {240, 140, 200}, {150, 105, 70}, {80, 200, 220}, {200, 200, 200}, {110, 110, 150}};
  constexpr int kColours = static_cast<int>(std::size(kBackdrops));
  QColor backdrop = kBackdrops[(box - 1) % kColours];
  // Past the palette, the same colours darker, round after round.
  backdrop = backdrop.darker(100 + 25 * ((box - 1) / kColours % 3));
  QImage print(static_cast<int>(std::lround(place.width * perMm)),
               static_cast<int>(std::lround(place.height * perMm)), QImage::Format_RGB888);
  print.fill(backdrop);
  QPainter painter(&print);
  const double w = print.width();
  const double h = print.height();
  const double across = 0.2 + 0.07 * ((box - 1) % 4);
  const double down = 0.2 + 0.06 * ((box - 1) / 4 % 3);
  painter.fillRect(QRectF(w * across, h * down, w * 0.25, h * 0.2), backdrop.darker(300));
  painter.fillRect(QRectF(w * 0.5, h * 0.62, w * 0.3, h * 0.16), QColor(245, 240, 230));
  return print;
}

// Where a glued print lies on the page, in millimetres.
MmRect GluedPlace(const FormBox& box, const Gluing& gluing) {
  MmRect place = box.print;
  place.left += gluing.dxMm;
  place.top += gluing.dyMm;
  if (gluing.overCode) place.top += box.codeCell.top + box.codeCell.height / 2 - box.print.Bottom();
  return place;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    Fail(QStringLiteral("cannot write ") + path);
  }
}

QByteArray ScanBytes(const QImage& scan, const Options& options) {
  if (options.out.endsWith(QLatin1String(".jpg"))) {
    return EncodeJpeg(scan, static_cast<std::uint8_t>(options.quality),
                      static_cast<std::uint16_t>(options.dotsPerInch));
  }
  if (options.grey) return EncodeBmp8(scan);
  return EncodeBmp24(scan, options.dotsPerInch);
}

}  // namespace
}  // namespace zubrelt

int main(int argc, char** argv) {
  using namespace zubrelt;
  const Options options = OptionsOf(argc, argv);
  QImage page(options.page);
  if (page.isNull()) Fail(QStringLiteral("cannot read ") + options.page);
  page = page.convertToFormat(QImage::Format_RGB888);
  const double perMm = options.dotsPerInch / kMillimetresPerInch;
  const FormPage layout = LayoutOfPage(page, perMm);

  QPainter painter(&page);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const Gluing& gluing : options.gluings) {
    if (gluing.box > static_cast<int>(layout.boxes.size())) {
      Fail(QStringLiteral("the page has %1 boxes").arg(layout.boxes.size()));
    }
    const FormBox& box = layout.boxes[static_cast<std::size_t>(gluing.box - 1)];
    const MmRect place = GluedPlace(box, gluing);
    const QImage print = PrintOf(gluing.box, place, perMm);
    if (!options.printsDir.isEmpty()) {
      WriteFile(options.printsDir + QStringLiteral("/print-%1.bmp").arg(gluing.box),
                EncodeBmp24(print));
    }
    painter.save();
    painter.translate((place.left + place.width / 2) * perMm,
                      (place.top + place.height / 2) * perMm);
    painter.rotate(gluing.degrees);
    painter.drawImage(QPointF(-print.width() / 2.0, -print.height() / 2.0), print);
    painter.restore();
  }
  painter.end();

  QImage scan = page.transformed(QTransform().rotate(90 * options.turns));
  if (options.grey) scan = scan.convertToFormat(QImage::Format_Grayscale8);
  WriteFile(options.out, ScanBytes(scan, options));
  return 0;
}
