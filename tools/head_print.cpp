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
  const double head = labels.chin - labels.crown;
  const double a = 0.42 * head;
  const double b = 0.55 * head;
  const double cy = labels.crown + b;
  const double dx = (x - labels.centreX) / a;
  const double dy = (y - cy) / b;
  const double d = std::sqrt(dx * dx + dy * dy);
  double alpha = 0.5 + (1 - d) * b / feather;
  if (y > labels.chin - 0.2 * head) {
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
      const double alpha = MaskAt(x + region.x() + 0.5, y + region.y() + 0.5, labels, feather);
      const QRgb p = row[x];
      row[x] = qRgba(qRed(p), qGreen(p), qBlue(p), int(std::lround(alpha * 255)));
    }
  }
  const double s = headHeight / head;
  // Source point p lands at crownAt + s * (p - (centreX, crown)).
  QTransform place;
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

}  // namespace zubrelt::heads
