/*
 * Paints a planned form page by scaling the layout's millimetre rectangles to device units.
 * DrawFormPage lays the page out from the plan's shape and box count, then draws marks, page code,
 * header and boxes through one PageDrawer. RenderFormPage runs the same drawing over a white
 * image. The order of painting matters inside a box, where later fills cover earlier ones.
 */
#include "session/form/form_drawing.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "platform/gbk.h"

namespace zubrelt {

namespace {

namespace fg = form_geometry;

constexpr double kMillimetresPerInch = 25.4;
// Text heights here are font pixel sizes before scaling: 4.2 mm at 300 dpi is about 49.6, so 50
// pixels.
constexpr double kHeaderTextMm = 4.2;
constexpr double kSubheaderTextMm = 3.2;
constexpr double kNumberTextMm = 3.6;
constexpr double kNameTextMm = 3.4;

// Takes millimetres and multiplies by scale_ itself, so the painter must carry no scaling of its
// own. It holds the painter by reference and must not outlive it.
class PageDrawer {
 public:
  PageDrawer(QPainter& painter, double dotsPerMm) : painter_(painter), scale_(dotsPerMm) {}

  QRectF Device(const MmRect& r) const {
    return {r.left * scale_, r.top * scale_, r.width * scale_, r.height * scale_};
  }

  void Fill(const MmRect& r, const QColor& colour) { painter_.fillRect(Device(r), colour); }

  // The code's dark modules as one path, so no seam shows between two
  // neighbouring modules however the page is rendered; centred in `room`.
  void Code(const CodeMatrix& matrix, const MmRect& room) {
    // A code smaller than its room is centred: 21 modules are 10.5 mm, so in a 12.5 mm room it
    // starts 1 mm in.
    const double side = matrix.side * fg::kModule;
    const double left = room.left + (room.width - side) / 2;
    const double top = room.top + (room.height - side) / 2;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (std::int32_t y = 0; y < matrix.side; ++y) {
      // A run of dark modules along a row is one rectangle.
      for (std::int32_t x = 0; x < matrix.side;) {
        if (matrix.dark[static_cast<std::size_t>(y * matrix.side + x)] == 0) {
          ++x;
          continue;
        }
        // `end` stops one past the run. Dark modules 1 to 3 give x = 1 and end = 4, a rectangle
        // 1.5 mm wide starting 0.5 mm from the code's left.
        std::int32_t end = x;
        while (end < matrix.side && matrix.dark[static_cast<std::size_t>(y * matrix.side + end)]) {
          ++end;
        }
        path.addRect(Device(
            {left + x * fg::kModule, top + y * fg::kModule, (end - x) * fg::kModule, fg::kModule}));
        x = end;
      }
    }
    painter_.fillPath(path, Qt::black);
  }

  // Lines x + y = c, c a whole number of pitches from the page's corner,
  // so the hatch lies the same way in every box.
  void Hatch(const MmRect& inside) {
    // Raising c by one step moves a line by step / √2 across its direction, so the factor √2 makes
    // the true distance between lines kPitchMm.
    const double step = form_tint::kPitchMm * std::sqrt(2.0);
    QPainterPath path;
    // The first multiple of the step at or past the top-left corner, where x + y is smallest; the
    // loop ends at the bottom-right corner, where it is largest.
    const double first = std::ceil((inside.left + inside.top) / step) * step;
    for (double c = first; c < inside.Right() + inside.Bottom(); c += step) {
      path.moveTo(Device({c - inside.top, inside.top, 0, 0}).topLeft());
      path.lineTo(Device({c - inside.Bottom(), inside.Bottom(), 0, 0}).topLeft());
    }
    painter_.save();
    // Each line runs the full height between the top and bottom edges, so near the corners its
    // ends lie left or right of the box. The clip cuts them off, and save and restore keep it from
    // the later drawing.
    painter_.setClipRect(Device(inside));
    painter_.strokePath(
        path, QPen(form_tint::kColour, form_tint::kLineMm * scale_, Qt::SolidLine, Qt::FlatCap));
    painter_.restore();
  }

  // One line of text, its glyphs heightMm tall or as much smaller as makes
  // it fit the line's width; nothing of it is ever cut off.
  void Text(const MmRect& line, const QString& text, double heightMm, bool bold) {
    QFont font(QString::fromLatin1(kFormFamily));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setBold(bold);
    double pixels = heightMm * scale_;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    // Measured against the painter's own device, so the width is the one the text will have there.
    const double width = QFontMetricsF(font, painter_.device()).horizontalAdvance(text);
    const QRectF room = Device(line);
    if (width > room.width()) {
      pixels *= room.width() / width;
      // Rounded down, since rounding up could make the line too wide again: 40 pixels for a text
      // 120 wide in a room of 100 become 33.3, then 33. Pixel sizes must be above zero, hence the
      // least of 1.
      font.setPixelSize(std::max(1, static_cast<int>(std::floor(pixels))));
    }
    painter_.setFont(font);
    painter_.setPen(Qt::black);
    painter_.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, text);
  }

 private:
  QPainter& painter_;
  double scale_;
};

void DrawBox(PageDrawer& drawer, const FormBox& box, const FormStudent& student,
             const CodeMatrix& code) {
  // The frame's line is what stays black once the white inside is painted over the full rectangle.
  // The hatch has to follow the white fill or it would be covered.
  drawer.Fill(box.frame, Qt::black);
  drawer.Fill(box.inside, Qt::white);
  drawer.Hatch(box.inside);
  drawer.Text(box.numberLine, FromGbk(student.number), kNumberTextMm, true);
  drawer.Text(box.nameLine, FromGbk(student.name), kNameTextMm, false);
  drawer.Code(code, box.code);
}

}  // namespace

QString FormHeaderText(const FormPlan& plan) {
  return QStringLiteral("班级：＿＿＿＿＿＿＿＿　日期：%1　把学生的相片贴在自己的框里")
      .arg(plan.date.toString(Qt::ISODate));
}

QString FormSubheaderText(const FormPlan& plan, std::size_t page) {
  return QStringLiteral("第 %1 页，共 %2 页　相片不要盖住框下的学号、姓名和码")
      .arg(page + 1)
      .arg(plan.pages.size());
}

void DrawFormPage(QPainter& painter, const FormPlan& plan, std::size_t page, double dotsPerMm) {
  const FormPlanPage& planned = plan.pages[page];
  // The box count comes from the page code's data, so the drawn page is the one a reader lays out
  // from that code. `page` counts from 0 and must be below plan.pages.size().
  const FormPage layout = PageLayout(plan.shape, planned.code.boxes);
  PageDrawer drawer(painter, dotsPerMm);
  for (const FormMark& mark : layout.marks) {
    drawer.Fill(mark.across, Qt::black);
    drawer.Fill(mark.down, Qt::black);
    if (mark.key) drawer.Fill(*mark.key, Qt::black);
  }
  drawer.Code(planned.pageCode, layout.pageCode);
  drawer.Text(layout.headerLine, FormHeaderText(plan), kHeaderTextMm, true);
  drawer.Text(layout.subheaderLine, FormSubheaderText(plan, page), kSubheaderTextMm, false);
  // Box i belongs to student i and code i, so both lists need at least as many entries as the
  // layout has boxes.
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    DrawBox(drawer, layout.boxes[i], planned.students[i], planned.boxCodes[i]);
  }
}

QImage RenderFormPage(const FormPlan& plan, std::size_t page, int dotsPerInch) {
  const double dotsPerMm = dotsPerInch / kMillimetresPerInch;
  // At 150 dpi a millimetre is 5.906 pixels, which makes the page 1240 by 1754.
  QImage image(static_cast<int>(std::lround(fg::kPageWidth * dotsPerMm)),
               static_cast<int>(std::lround(fg::kPageHeight * dotsPerMm)), QImage::Format_RGB888);
  image.fill(Qt::white);
  const int dotsPerMetre = static_cast<int>(std::lround(dotsPerMm * 1000));
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  DrawFormPage(painter, plan, page, dotsPerMm);
  return image;
}

}  // namespace zubrelt
