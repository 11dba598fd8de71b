/*
 * Builds synthetic scans for tests together with the truth they are checked against. MakeFormScan
 * draws a form page, paints a made-up print into its boxes, then lays the page on a white scan
 * under one transform and optionally greys, blurs and noises it. That same transform, with the
 * millimetre scale put in front, gives the true centres, so picture and truth agree. TypicalGluing
 * and VariedGluing supply the per-box list it takes, matched to boxes by index. Random parts are
 * drawn from explicit seeds.
 */
#include "session/form/form_scans.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <QPainter>
#include <QPainterPath>

#include "head_print.h"
#include "session/form/form_drawing.h"
#include "session/form/form_layout.h"

namespace zubrelt::test {

namespace {

constexpr double kMillimetresPerInch = 25.4;

// A print: a backdrop, shoulders and a head, at `dotsPerMm`.
QImage PrintImage(const MmRect& place, double dotsPerMm, bool white, unsigned seed) {
  const int height = static_cast<int>(std::lround(place.height * dotsPerMm));
  QImage print = heads::Backdrop(height, white ? QColor(246, 246, 244) : QColor(90, 150, 220));
  print = print.scaled(static_cast<int>(std::lround(place.width * dotsPerMm)), height);
  QPainter painter(&print);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = print.width();
  const double h = print.height();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(40, 40, 60));
  painter.drawEllipse(QRectF(w * 0.1, h * 0.72, w * 0.8, h * 0.5));
  painter.setBrush(QColor(225, 180, 150));
  painter.drawEllipse(QRectF(w * 0.3, h * 0.22, w * 0.4, h * 0.5));
  painter.setBrush(QColor(30, 25, 20));
  // Qt counts arc angles in sixteenths of a degree from three o'clock, so this fills the upper
  // half of the ellipse: hair from 0.16 to 0.31 of the height, over the top of the head.
  painter.drawChord(QRectF(w * 0.28, h * 0.16, w * 0.44, h * 0.3), 0, 180 * 16);
  painter.end();
  heads::AddGrain(print, seed);
  return print;
}

// Where a glued print lies on the page, in millimetres.
MmRect GluedPlace(const FormBox& box, const GluedPrint& glued) {
  MmRect place = box.print;
  // The shift must use the old width and height, so it comes before they are replaced. A 33 mm
  // wide print on a 25 mm place moves left by 4 mm.
  if (glued.sizeMm) {
    place.left += (place.width - glued.sizeMm->width()) / 2;
    place.top += (place.height - glued.sizeMm->height()) / 2;
    place.width = glued.sizeMm->width();
    place.height = glued.sizeMm->height();
  }
  if (glued.kind == Glued::OverCode) {
    // Its bottom over the middle of the code's cell.
    place.top += box.codeCell.top + box.codeCell.height / 2 - place.Bottom();
  }
  // Added last, so for OverCode the offset counts from the place over the code, not from the
  // print's usual one.
  place.left += glued.offMm.x();
  place.top += glued.offMm.y();
  return place;
}

// A scanner's optics, a [1 2 1] / 4 blur each way, then its sensor's noise.
void BlurAndNoise(QImage& scan, unsigned seed) {
  const int channels = scan.depth() / 8;
  // The copy shares its pixels until the first scanLine call detaches `scan`; after that it keeps
  // the unblurred values, so no pixel is averaged from already blurred neighbours.
  const QImage sharp = scan;
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 4);
  for (int y = 0; y < scan.height(); ++y) {
    const uchar* above = sharp.constScanLine(std::max(0, y - 1));
    const uchar* line = sharp.constScanLine(y);
    const uchar* below = sharp.constScanLine(std::min(scan.height() - 1, y + 1));
    uchar* out = scan.scanLine(y);
    const int bytes = scan.width() * channels;
    for (int x = 0; x < bytes; ++x) {
      // Neighbours are a whole pixel away, so red mixes only with red. At the edges the pixel
      // stands in for its missing neighbour, which keeps the weights adding up to 16.
      const int left = x >= channels ? x - channels : x;
      const int right = x + channels < bytes ? x + channels : x;
      const auto at = [&](const uchar* row) { return row[left] + 2 * row[x] + row[right]; };
      const double value = (at(above) + 2 * at(line) + at(below)) / 16.0 + noise(random);
      // Clamped before the cast, as noise can push a value below 0 or above 255, and converting
      // such a double to a byte is undefined.
      out[x] = static_cast<uchar>(std::clamp(value, 0.0, 255.0));
    }
  }
}

}  // namespace

std::vector<GluedPrint> TypicalGluing(std::size_t boxes) {
  std::vector<GluedPrint> glued;
  for (std::size_t i = 0; i < boxes; ++i) {
    // Odd boxes mirror even ones. Box 11 gets -3 * 0.9 = -2.7 mm across, 2 * 1.4 = 2.8 mm down and
    // a turn of -5 degrees.
    const double sign = i % 2 == 0 ? 1 : -1;
    GluedPrint print{
        Glued::Print,
        QPointF(sign * static_cast<double>(i % 4) * 0.9, -sign * static_cast<double>(i % 3) * 1.4),
        sign * static_cast<double>(i % 6), std::nullopt};
    if (i == 5) print.kind = Glued::Empty;
    if (i == 7) print.kind = Glued::WhitePrint;
    if (i == 12) print = {Glued::OverCode, QPointF(0.5, 0), 2, std::nullopt};
    glued.push_back(print);
  }
  return glued;
}

std::vector<GluedPrint> VariedGluing(std::size_t boxes, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> off(-3, 3);
  std::uniform_real_distribution<double> turn(-5, 5);
  std::vector<GluedPrint> glued;
  for (std::size_t i = 0; i < boxes; ++i) {
    // Drawn in separate statements because the order in which QPointF's arguments are evaluated is
    // not fixed, and a seed must give the same x and y.
    const double x = off(random);
    const double y = off(random);
    glued.push_back({Glued::Print, QPointF(x, y), turn(random), std::nullopt});
  }
  std::vector<std::size_t> order(boxes);
  for (std::size_t i = 0; i < boxes; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  const auto count = [&](int least, int most) {
    return static_cast<std::size_t>(std::uniform_int_distribution<int>(least, most)(random));
  };
  // A quarter of the boxes at most of each kind, so a page of few boxes
  // still has mostly blue prints.
  const std::size_t most = std::max<std::size_t>(1, boxes / 4);
  const std::size_t empty = std::min(count(2, 4), most);
  const std::size_t overCode = std::min(count(1, 3), most);
  const std::size_t white = std::min(count(2, 5), most);
  // Shared by the three mark calls, so each goes on along the shuffled order where the last
  // stopped and no box is marked twice. When boxes run out, the later kinds get fewer or none.
  std::size_t next = 0;
  const auto mark = [&](std::size_t how, Glued kind) {
    for (std::size_t k = 0; k < how && next < order.size(); ++k) glued[order[next++]].kind = kind;
  };
  mark(empty, Glued::Empty);
  mark(overCode, Glued::OverCode);
  mark(white, Glued::WhitePrint);
  return glued;
}

FormScan MakeFormScan(const FormPlan& plan, std::size_t page, const std::vector<GluedPrint>& glued,
                      const ScanOptions& options) {
  QImage sheet = RenderFormPage(plan, page, options.dotsPerInch);
  const double dotsPerMm = options.dotsPerInch / kMillimetresPerInch;
  const FormPage layout =
      PageLayout(plan.shape, static_cast<std::int32_t>(plan.pages[page].students.size()));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  std::vector<MmRect> places(layout.boxes.size());
  for (std::size_t i = 0; i < layout.boxes.size() && i < glued.size(); ++i) {
    if (glued[i].kind == Glued::Empty) continue;
    places[i] = GluedPlace(layout.boxes[i], glued[i]);
    const QImage print = PrintImage(places[i], dotsPerMm, glued[i].kind == Glued::WhitePrint,
                                    static_cast<unsigned>(i) + options.seed * 1000u);
    painter.save();
    // The origin moves to the print's centre first, so the turn leaves that centre in place and
    // the truth below can use the unturned rectangle's centre.
    painter.translate((places[i].left + places[i].width / 2) * dotsPerMm,
                      (places[i].top + places[i].height / 2) * dotsPerMm);
    painter.rotate(glued[i].turnDegrees);
    painter.drawImage(QPointF(-print.width() / 2.0, -print.height() / 2.0), print);
    painter.restore();
  }
  painter.end();

  // The page onto the glass: turned and scaled about its centre, the scan
  // as large as the page turned by its quarters.
  const bool sideways = options.quarterTurns % 2 == 1;
  const QSize size = sideways ? sheet.size().transposed() : sheet.size();
  // QTransform applies the call written last first: the sheet's centre goes to the origin, is
  // scaled and turned there, then moves to the scan's centre.
  QTransform onGlass;
  onGlass.translate(size.width() / 2.0, size.height() / 2.0);
  onGlass.rotate(options.quarterTurns * 90 + options.skewDegrees);
  onGlass.scale(options.scale, options.scale);
  onGlass.translate(-sheet.width() / 2.0, -sheet.height() / 2.0);
  QImage scan(size, QImage::Format_RGB888);
  // A new QImage holds undefined pixels, and a skewed or shrunken sheet leaves some of them
  // uncovered.
  scan.fill(Qt::white);
  QPainter glass(&scan);
  glass.setRenderHint(QPainter::SmoothPixmapTransform);
  glass.setTransform(onGlass);
  glass.drawImage(0, 0, sheet);
  glass.end();
  // Greyed before the noise, so a grey scan gets one noise value a pixel instead of a mix of
  // three.
  if (options.grey) scan = scan.convertToFormat(QImage::Format_Grayscale8);
  if (options.blurAndNoise)
    BlurAndNoise(scan, static_cast<unsigned>(options.dotsPerInch) + options.seed * 7919u);

  // In a QTransform product the left factor acts first: millimetres to sheet dots, then sheet to
  // scan.
  FormScan made{scan, QTransform::fromScale(dotsPerMm, dotsPerMm) * onGlass, {}};
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    PrintTruth truth;
    // Empty boxes and those beyond `glued` keep the default truth but are still pushed, so
    // prints[i] stays box i.
    if (i < glued.size() && glued[i].kind != Glued::Empty) {
      const MmRect& place = places[i];
      // Width and height run along the print's own sides, so only the scale changes them. The
      // angle is relative to the page, without skew or quarter turns.
      truth = {true,
               made.toScan.map(QPointF(place.left + place.width / 2, place.top + place.height / 2)),
               place.width * dotsPerMm * options.scale, place.height * dotsPerMm * options.scale,
               glued[i].turnDegrees};
    }
    made.prints.push_back(truth);
  }
  return made;
}

}  // namespace zubrelt::test
