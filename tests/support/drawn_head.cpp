/*
 * Draws a simple ID photograph and gives the head measurements that belong to it. DrawnHeadIn
 * alone decides where the head sits, as shares of the picture size, and DrawIdPrint places its
 * shapes from that result, so the measurements and the pixels agree. Painting goes from back to
 * front: backdrop, optional shadow, jacket, hair, face.
 */
#include "support/drawn_head.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace zubrelt::test {

namespace {

constexpr double kCrown = 0.12;     // of the height
constexpr double kFaceHalf = 0.17;  // of the width, each side of the centre

// Takes the share `by` away from a level: 200 with 0.25 gives 150.
int Darker(int level, double by) { return std::clamp(int(std::lround(level * (1 - by))), 0, 255); }

}  // namespace

// For 300 x 400 and a share of 0.5, the face spans 99 to 201, the crown is at 48, the chin at 248
// and the eyes at 138.
HeadMeasure DrawnHeadIn(QSize picture, double headShare) {
  HeadMeasure head;
  head.Faces = 1;
  head.FaceLeft = (0.5 - kFaceHalf) * picture.width();
  head.FaceRight = (0.5 + kFaceHalf) * picture.width();
  head.Crown = kCrown * picture.height();
  head.Chin = (kCrown + headShare) * picture.height();
  head.EyeLine = (kCrown + 0.45 * headShare) * picture.height();
  return head;
}

QImage DrawIdPrint(const PrintLook& look) {
  const int w = look.size.width();
  const int h = look.size.height();
  QImage print(look.size, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    uchar* row = print.scanLine(y);
    for (int x = 0; x < w; ++x) {
      // The backdrop darkens from left to right, measured at pixel centres: falloff 0.2 over 100
      // pixels runs from 0.001 to 0.199.
      const double dim = look.falloff * (x + 0.5) / w;
      row[3 * x] = static_cast<uchar>(Darker(look.backdrop.red(), dim));
      row[3 * x + 1] = static_cast<uchar>(Darker(look.backdrop.green(), dim));
      row[3 * x + 2] = static_cast<uchar>(Darker(look.backdrop.blue(), dim));
    }
  }
  const HeadMeasure head = DrawnHeadIn(look.size, look.headShare);
  const double headHeight = head.HeadHeight();
  const double centre = head.FaceCentre();
  const double hairHalf = (kFaceHalf + look.hair) * w;
  const QRectF hair(centre - hairHalf, head.Crown, 2 * hairHalf, 0.8 * headHeight);
  // Starts a fifth below the crown and ends at the chin, leaving hair visible above.
  const QRectF face(head.FaceLeft, head.Crown + 0.2 * headHeight, head.FaceWidth(),
                    0.8 * headHeight);
  QPolygonF body;
  body << QPointF(centre - 0.09 * w, head.Chin - 0.05 * h)
       << QPointF(centre + 0.09 * w, head.Chin - 0.05 * h)
       << QPointF(centre + 0.1 * w, head.Chin + 0.06 * h) << QPointF(w + 0.2 * w, 0.95 * h)
       << QPointF(w + 0.2 * w, h) << QPointF(-0.2 * w, h) << QPointF(-0.2 * w, 0.95 * h)
       << QPointF(centre - 0.1 * w, head.Chin + 0.06 * h);
  QPainter painter(&print);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (look.shadow > 0) {
    // The head and shoulders once more, moved right and down, darkening
    // what lies under them.
    QPainterPath outline;
    outline.addEllipse(hair);
    outline.addPolygon(body);
    painter.save();
    painter.translate(0.06 * w, 0.02 * h);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // Multiplying scales by keep/255: shadow 0.2 keeps 204, turning a level of 200 into 160.
    const int keep = Darker(255, look.shadow);
    painter.fillPath(outline, QColor(keep, keep, keep));
    painter.restore();
  }
  painter.setBrush(QColor(60, 70, 110));  // a dark jacket
  painter.drawPolygon(body);
  painter.setBrush(look.hairColour);
  painter.drawEllipse(hair);
  painter.setBrush(QColor(225, 185, 160));
  painter.drawEllipse(face);
  return print;
}

}  // namespace zubrelt::test
