// Draws a scanned sheet of student portraits, as the records office's scanner
// would leave it, and writes it as a 24-bit BMP (or a JPEG). With six photos
// or more, the fifth lies turned by 3 degrees and the sixth has a white
// backdrop, the two a photo search finds hardest.
//
// Usage: zubrelt_demo_sheet [--dpi N] OUTPUT.bmp|OUTPUT.jpg [WIDTH HEIGHT [COLUMNS ROWS]]
// Without a size the sheet is an A4 page at 150 dpi, or at N dpi with --dpi,
// which also writes N into the BMP's header, as a scanner does.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "bmp_writer.h"
#include "imaging/jpeg_codec.h"

namespace {

struct Look {
  QColor background, skin, hair, shirt;
  bool longHair;
  bool glasses;
};

const Look kLooks[] = {
    {QColor(120, 160, 220), QColor(240, 200, 170), QColor(30, 25, 20), QColor(200, 40, 40), false,
     false},
    {QColor(230, 230, 235), QColor(225, 185, 150), QColor(60, 40, 25), QColor(40, 90, 160), true,
     false},
    {QColor(200, 60, 60), QColor(245, 210, 180), QColor(20, 20, 20), QColor(250, 250, 250), false,
     true},
    {QColor(90, 170, 120), QColor(210, 170, 135), QColor(90, 60, 30), QColor(60, 60, 70), true,
     true},
    {QColor(240, 210, 120), QColor(235, 195, 160), QColor(40, 30, 30), QColor(30, 120, 80), false,
     false},
    // A white backdrop, barely apart from the paper: only the print's edge
    // tells where the photo ends.
    {QColor(251, 251, 251), QColor(230, 190, 160), QColor(15, 15, 15), QColor(180, 150, 60), true,
     false},
};

// The fifth photo lies turned, as a hand lays a print on the glass.
constexpr int kTiltedPhoto = 4;
constexpr double kTiltDegrees = 3;

void DrawPortrait(QPainter& p, const QRectF& box, const Look& look) {
  p.save();
  p.setClipRect(box);
  p.setPen(Qt::NoPen);
  p.fillRect(box, look.background);
  const double w = box.width(), h = box.height();
  const double cx = box.center().x();
  // Shoulders and shirt.
  QPainterPath shoulders;
  shoulders.addRoundedRect(QRectF(box.left() + w * 0.08, box.top() + h * 0.72, w * 0.84, h * 0.5),
                           w * 0.3, w * 0.3);
  p.setBrush(look.shirt);
  p.drawPath(shoulders);
  // Neck.
  p.setBrush(look.skin.darker(110));
  p.drawRect(QRectF(cx - w * 0.09, box.top() + h * 0.55, w * 0.18, h * 0.2));
  // Long hair behind the head.
  p.setBrush(look.hair);
  if (look.longHair) {
    p.drawRoundedRect(QRectF(cx - w * 0.3, box.top() + h * 0.18, w * 0.6, h * 0.55), w * 0.2,
                      w * 0.2);
  }
  // Head.
  const QRectF head(cx - w * 0.22, box.top() + h * 0.2, w * 0.44, h * 0.42);
  p.setBrush(look.skin);
  p.drawEllipse(head);
  // Hair on top.
  p.setBrush(look.hair);
  p.drawChord(QRectF(head.left() - w * 0.02, head.top() - h * 0.04, head.width() + w * 0.04,
                     head.height() * 0.8),
              0, 180 * 16);
  // Eyes, brows, nose and mouth.
  const double eyeY = head.top() + head.height() * 0.5;
  p.setBrush(QColor(40, 30, 30));
  for (double side : {-1.0, 1.0}) {
    p.drawEllipse(QPointF(cx + side * w * 0.09, eyeY), w * 0.025, h * 0.015);
    p.fillRect(QRectF(cx + side * w * 0.09 - w * 0.045, eyeY - h * 0.04, w * 0.09, h * 0.008),
               look.hair);
  }
  if (look.glasses) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 20, 20), std::max(1.0, w * 0.012)));
    for (double side : {-1.0, 1.0}) {
      p.drawEllipse(QPointF(cx + side * w * 0.09, eyeY), w * 0.065, h * 0.045);
    }
    p.drawLine(QPointF(cx - w * 0.025, eyeY), QPointF(cx + w * 0.025, eyeY));
    p.setPen(Qt::NoPen);
  }
  p.setBrush(look.skin.darker(125));
  p.drawEllipse(QPointF(cx, eyeY + h * 0.06), w * 0.02, h * 0.02);
  p.setPen(QPen(QColor(170, 60, 60), std::max(1.0, w * 0.015)));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(cx - w * 0.07, eyeY + h * 0.07, w * 0.14, h * 0.06), 200 * 16, 140 * 16);
  p.restore();
}

// A print on the scanner's glass: its paper throws a faint shadow and its
// edge shows as a thin grey line, turned by `degrees` about its centre.
void DrawPrint(QPainter& p, const QRectF& box, const Look& look, double degrees) {
  p.save();
  p.translate(box.center());
  p.rotate(degrees);
  const QRectF paper(-box.width() / 2, -box.height() / 2, box.width(), box.height());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 22));
  p.drawRect(paper.translated(1.5, 1.5));
  DrawPortrait(p, paper, look);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, 40), 1.0));
  p.drawRect(paper);
  p.restore();
}

// The students of the demo's class list, in its order.
const char* const kNames[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊"};

// The label under the photo, as the office prints it on the sheet: the
// student's number and name.
void DrawLabel(QPainter& p, const QRectF& box, int index) {
  const double w = box.width(), h = box.height();
  p.save();
  QFont font = p.font();
  font.setPixelSize(std::max(8, static_cast<int>(h * 0.08)));
  p.setFont(font);
  p.setPen(Qt::black);
  const QString label =
      QString::number(1001 + index) + QLatin1Char(' ') + QString::fromUtf8(kNames[index % 6]);
  p.drawText(QRectF(box.left() - w * 0.2, box.bottom() + h * 0.05, w * 1.4, h * 0.12),
             Qt::AlignHCenter | Qt::AlignTop, label);
  p.restore();
}

}  // namespace

int main(int argc, char** argv) {
  char* const program = argv[0];
  int dpi = 0;
  if (argc > 2 && std::strcmp(argv[1], "--dpi") == 0) {
    dpi = std::atoi(argv[2]);
    if (dpi < 50 || dpi > 1200) {
      std::fprintf(stderr, "%s: --dpi takes 50 to 1200\n", program);
      return 2;
    }
    argc -= 2;
    argv += 2;
    argv[0] = program;
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s [--dpi N] OUTPUT.bmp|OUTPUT.jpg [WIDTH HEIGHT [COLUMNS ROWS]]\n"
                 "  an A4 sheet at 150 dpi, or at N dpi with --dpi (written in the BMP)\n",
                 program);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // A4 is 210 x 297 mm.
  const int a4Width = dpi ? static_cast<int>(std::lround(210 / 25.4 * dpi)) : 1240;
  const int a4Height = dpi ? static_cast<int>(std::lround(297 / 25.4 * dpi)) : 1754;
  const int width = argc > 3 ? std::atoi(argv[2]) : a4Width;
  const int height = argc > 3 ? std::atoi(argv[3]) : a4Height;
  const int columns = argc > 5 ? std::atoi(argv[4]) : 3;
  const int rows = argc > 5 ? std::atoi(argv[5]) : 2;
  if (width < 1 || height < 1 || columns < 1 || rows < 1) return 2;

  QImage sheet(width, height, QImage::Format_ARGB32);
  sheet.fill(QColor(252, 252, 248));
  {
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    // Photos 3 wide to 4 high, with margins, slightly off-grid like a hand-laid sheet.
    const double cellW = double(width) / columns, cellH = double(height) / (rows + 0.6);
    const double photoW = std::min(cellW * 0.7, cellH * 0.75 * 0.75);
    const double photoH = photoW * 4 / 3;
    int index = 0;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c, ++index) {
        const double x = c * cellW + (cellW - photoW) / 2 + ((index * 37) % 17) - 8;
        const double y = cellH * 0.3 + r * cellH + (cellH - photoH) / 3 + ((index * 53) % 13) - 6;
        const QRectF box(x, y, photoW, photoH);
        DrawPrint(p, box, kLooks[index % 6], index == kTiltedPhoto ? kTiltDegrees : 0);
        DrawLabel(p, box, index);
      }
    }
  }
  const QImage rgb = sheet.convertToFormat(QImage::Format_RGB888);
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QByteArray bytes = out.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)
                               ? zubrelt::EncodeJpeg(rgb, 90)
                               : zubrelt::EncodeBmp24(rgb, dpi);
  QFile file(out);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
