/*
 * Composes a print by laying one cut-out head over a coloured backdrop, and reports where the head
 * landed. The backdrop comes first, then the shadow if wanted, then the head; shadow and head need
 * the same headHeight and crownAt to line up. One soft mask shapes both. The pixel loops treat
 * each row as 32-bit QRgb, which is why Backdrop creates its image in that format.
 */
#include "head_print.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QPainter>
#include <QRect>
#include <QTransform>

namespace zubrelt::heads {

namespace {

// How opaque the cut-out is at a source pixel: an ellipse round the head
// whose top passes through the crown, and below the chin a neck widening into
// shoulders. 0.5 on the outline, fading over `feather` pixels, so the crown
// label stays the hair's edge on the print.
double MaskAt(double x, double y, const HeadLabels& labels, double feather) {
  // Each length is a share of the crown-to-chin height, so chin must lie below crown. The centre
  // sits one half-axis under the crown: for crown 100 and chin 200, b is 55 and cy 155, so at y
  // 100 on the centre line d is 1 and alpha 0.5.
  const double head = labels.chin - labels.crown;
  const double a = 0.42 * head;
  const double b = 0.55 * head;
  const double cy = labels.crown + b;
  const double dx = (x - labels.centreX) / a;
  const double dy = (y - cy) / b;
  const double d = std::sqrt(dx * dx + dy * dy);
  double alpha = 0.5 + (1 - d) * b / feather;
  if (y > labels.chin - 0.2 * head) {
    // For a head 100 high the neck is 28 to each side until 12 below the chin; at 32 below it is
    // 28 + 20 * 1.6 = 60. Taking the larger alpha joins it to the ellipse without a seam.
    const double half = 0.28 * head + std::max(0.0, y - labels.chin - 0.12 * head) * 1.6;
    alpha = std::max(alpha, 0.5 + (half - std::abs(x - labels.centreX)) / feather);
  }
  return std::clamp(alpha, 0.0, 1.0);
}

}  // namespace

HeadTruth DrawHead(QImage& print, const QImage& source, const HeadLabels& labels, double headHeight,
                   QPointF crownAt) {
  const double head = labels.chin - labels.crown;
  const QRect region = QRect(int(labels.centreX - 1.3 * head), int(labels.crown - 0.1 * head),
                             int(2.6 * head), int(2.2 * head))
                           .intersected(source.rect());
  QImage cut = source.copy(region).convertToFormat(QImage::Format_ARGB32);
  const double feather = std::max(2.0, 0.03 * head);
  for (int y = 0; y < cut.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(cut.scanLine(y));
    for (int x = 0; x < cut.width(); ++x) {
      // The mask works in source coordinates, so the region's offset is added back, and 0.5
      // samples the pixel's centre.
      const double alpha = MaskAt(x + region.x() + 0.5, y + region.y() + 0.5, labels, feather);
      const QRgb p = row[x];
      row[x] = qRgba(qRed(p), qGreen(p), qBlue(p), int(std::lround(alpha * 255)));
    }
  }
  const double s = headHeight / head;
  // Source point p lands at crownAt + s * (p - (centreX, crown)).
  QTransform place;
  // QTransform applies the step added last first: scale, then move. With s 0.5, crown 100 and
  // crownAt.y 50 the move is 0, and source row 300 lands on 150.
  place.translate(crownAt.x() - s * labels.centreX, crownAt.y() - s * labels.crown);
  place.scale(s, s);
  QPainter painter(&print);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setTransform(place);
  painter.drawImage(region.topLeft(), cut);
  painter.end();
  return {crownAt.y(), crownAt.y() + headHeight, crownAt.y() + s * (labels.eyeLine - labels.crown),
          crownAt.x()};
}

QImage Backdrop(int height, QColor colour) {
  QImage print(std::max(1, int(std::lround(height * 0.75))), height, QImage::Format_RGB32);
  print.fill(colour);
  return print;
}

void AddGrain(QImage& print, unsigned seed) {
  for (int y = 0; y < print.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(print.scanLine(y));
    for (int x = 0; x < print.width(); ++x) {
      // The grain is a hash of position and seed, not a running generator, so a pixel's grain
      // doesn't depend on the order of the loop. All three channels get the same step of -3 to 3,
      // which leaves the hue nearly alone.
      std::uint32_t h =
          std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 2246822519u ^ seed * 3266489917u;
      h ^= h >> 15;
      h *= 2246822519u;
      h ^= h >> 13;
      const int grain = int(h % 7) - 3;
      const QRgb p = row[x];
      row[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                    std::clamp(qBlue(p) + grain, 0, 255));
    }
  }
}

QImage LitBackdrop(int height, QColor colour, const BackdropLight& light) {
  QImage print = Backdrop(height, colour);
  const double bx = light.brightest.x() * print.width();
  const double by = light.brightest.y() * print.height();
  // Starting at 1 keeps the division below from ever being by zero.
  double farthest = 1;
  for (const QPointF corner : {QPointF(0, 0), QPointF(print.width(), 0), QPointF(0, print.height()),
                               QPointF(print.width(), print.height())}) {
    farthest = std::max(farthest, std::hypot(corner.x() - bx, corner.y() - by));
  }
  const int levels[] = {colour.red(), colour.green(), colour.blue()};
  for (int y = 0; y < print.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(print.scanLine(y));
    for (int x = 0; x < print.width(); ++x) {
      const double lit =
          light.exposure * (1 - light.falloff * std::hypot(x + 0.5 - bx, y + 0.5 - by) / farthest);
      int out[3];
      for (int c = 0; c < 3; ++c) out[c] = std::clamp(int(std::lround(levels[c] * lit)), 0, 255);
      row[x] = qRgb(out[0], out[1], out[2]);
    }
  }
  return print;
}

void DrawHeadShadow(QImage& print, double headHeight, QPointF crownAt, const HeadShadow& shadow) {
  // The head's outline in its own labels: a head of headHeight whose crown
  // lies at the moved crown.
  const HeadLabels moved{crownAt.y() + shadow.offset.y() * headHeight,
                         crownAt.y() + (1 + shadow.offset.y()) * headHeight, 0,
                         crownAt.x() + shadow.offset.x() * headHeight};
  const double feather = std::max(3.0, 0.12 * headHeight);
  for (int y = 0; y < print.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(print.scanLine(y));
    for (int x = 0; x < print.width(); ++x) {
      const double dark = shadow.depth * MaskAt(x + 0.5, y + 0.5, moved, feather);
      if (dark <= 0) continue;
      const QRgb p = row[x];
      row[x] =
          qRgb(int(std::lround(qRed(p) * (1 - dark))), int(std::lround(qGreen(p) * (1 - dark))),
               int(std::lround(qBlue(p) * (1 - dark))));
    }
  }
}

}  // namespace zubrelt::heads
