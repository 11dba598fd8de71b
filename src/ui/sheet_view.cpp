#include "ui/sheet_view.h"

#include <algorithm>
#include <cstdint>

#include <utility>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "imaging/fit.h"
#include "imaging/outline.h"
#include "ui/window_style.h"

namespace zubrelt {

namespace {

bool FrameInverts(const QVector<QRect>& areas, int x, int y) {
  bool odd = false;
  for (const QRect& area : areas) odd ^= area.contains(x, y);
  return odd;
}

// The sheet pixel (RGB888 or grey) as the frame leaves it in view, in
// RGB888: inverted where an odd number of the frame's areas cover it.
void CopyFramedPixel(const QImage& sheet, const QVector<QRect>& areas, int x, int y, uchar* out) {
  const uchar flip = FrameInverts(areas, x, y) ? 0xFF : 0x00;
  if (sheet.format() == QImage::Format_Grayscale8) {
    const uchar grey = sheet.constScanLine(y)[x];
    out[0] = grey ^ flip;
    out[1] = grey ^ flip;
    out[2] = grey;
    return;
  }
  const uchar* in = sheet.constScanLine(y) + 3 * std::ptrdiff_t{x};
  out[0] = in[0] ^ flip;
  out[1] = in[1] ^ flip;
  out[2] = in[2];
}

// A piece of the view in RGB888, each grey as red, green and blue: the frame
// over a grey sheet is blue and yellow, so only what it is drawn on is widened.
QImage AsRgbTile(const QImage& tile) {
  if (tile.format() != QImage::Format_Grayscale8) return tile;
  QImage rgb(tile.size(), QImage::Format_RGB888);
  if (rgb.isNull()) return rgb;
  for (int y = 0; y < tile.height(); ++y) {
    const uchar* in = tile.constScanLine(y);
    uchar* out = rgb.scanLine(y);
    for (int x = 0; x < tile.width(); ++x, out += 3) out[0] = out[1] = out[2] = in[x];
  }
  return rgb;
}

// Rounded towards minus infinity, for positions left of or above the sheet.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// The first view pixel that shows sheet pixel `sheet` or one after it, when
// view pixel d shows sheet pixel d * size / shown; held just outside the view
// on either side.
int FirstViewPixel(std::int64_t sheet, std::int64_t size, std::int64_t shown) {
  const std::int64_t d = -FloorDiv(-sheet * shown, size);
  return static_cast<int>(std::clamp<std::int64_t>(d, -1, shown + 1));
}

}  // namespace

SheetView::SheetView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void SheetView::SetPicture(QImage picture) { SetPicture(std::move(picture), QImage()); }

void SheetView::SetPicture(QImage picture, QImage fitted) {
  const bool kept = picture.isNull() || picture.format() == QImage::Format_RGB888 ||
                    picture.format() == QImage::Format_Grayscale8;
  picture_ = kept ? picture : picture.convertToFormat(QImage::Format_RGB888);
  frameAreas_ = frame_ ? FrameAreas(*frame_, picture_.size()) : QVector<QRect>();
  // Made from the picture as given: only good when that is the one kept.
  madeFitted_ = kept ? std::move(fitted) : QImage();
  fitted_ = QImage();
  SetActualSize(actual_, fitArea_);
}

QRect SheetView::OutlineRing(const PixelRect& cut) const {
  const QSize shown = actual_ ? picture_.size() : fitted_.size();
  const std::int64_t w = picture_.width(), h = picture_.height();
  const std::int64_t dw = shown.width(), dh = shown.height();
  return QRect(QPoint(FirstViewPixel(cut.Left, w, dw) - 1, FirstViewPixel(cut.Top, h, dh) - 1),
               QPoint(FirstViewPixel(cut.Right, w, dw), FirstViewPixel(cut.Bottom, h, dh)));
}

void SheetView::RebuildOutline() {
  const QRect shown = actual_ ? picture_.rect() : fitted_.rect();
  outlineDashes_.clear();
  turnedOutline_.clear();
  if (!outlined_ || shown.isEmpty() || outlined_->rect.IsEmpty()) return;
  if (!outlined_->IsTurned()) {
    outlineDashes_ = zubrelt::OutlineDashes(OutlineRing(outlined_->rect), shown);
    return;
  }
  for (const QPointF& corner : CutCornersOnSheet(*outlined_)) turnedOutline_ << ToView(corner);
}

void SheetView::UpdateOutline() {
  if (!turnedOutline_.isEmpty()) {
    update(turnedOutline_.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2));
  }
  if (outlineDashes_.isEmpty()) return;
  // The four sides, each a strip one pixel wide.
  QRect all;
  for (const QRect& dash : outlineDashes_) all |= dash;
  update(QRect(all.left(), all.top(), all.width(), 1));
  update(QRect(all.left(), all.bottom(), all.width(), 1));
  update(QRect(all.left(), all.top(), 1, all.height()));
  update(QRect(all.right(), all.top(), 1, all.height()));
}

void SheetView::SetOutline(const std::optional<PixelRect>& cut) {
  SetOutlined(cut ? std::optional<TurnedCut>(TurnedCut{*cut, 0}) : std::nullopt);
}

void SheetView::SetOutline(const TurnedCut& cut) { SetOutlined(cut); }

void SheetView::SetOutlined(const std::optional<TurnedCut>& cut) {
  if (cut == outlined_) return;
  UpdateOutline();
  outlined_ = cut;
  RebuildOutline();
  UpdateOutline();
}

void SheetView::PaintTurnedOutline(QPainter& painter, const QRect& painted) const {
  if (turnedOutline_.isEmpty()) return;
  if (!turnedOutline_.boundingRect().adjusted(-2, -2, 2, 2).intersects(painted)) return;
  painter.save();
  // Dashes and gaps of 4 pixels, as the upright outline's.
  QPen pen(QColor(kOutlineColour), 1);
  pen.setCosmetic(true);
  pen.setDashPattern({4, 4});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolygon(turnedOutline_);
  painter.restore();
}

void SheetView::SetFoundMarks(std::vector<FoundMark> marks) {
  if (marks.empty() && foundMarks_.empty()) return;
  foundMarks_ = std::move(marks);
  // Rare (a found photo taken), so the whole view rather than the marks' areas.
  update();
}

QPointF SheetView::ToView(QPointF sheet) const {
  if (actual_ || fitted_.isNull()) return sheet;
  return QPointF(sheet.x() * fitted_.width() / picture_.width(),
                 sheet.y() * fitted_.height() / picture_.height());
}

void SheetView::PaintFoundMarks(QPainter& painter, const QRect& painted) const {
  if (foundMarks_.empty()) return;
  const QColor ink = kFoundMarkInk;
  painter.save();
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const FoundMark& mark : foundMarks_) {
    QPolygonF outline;
    for (const QPointF& corner : mark.corners) outline << ToView(corner);
    const QString number = QString::number(mark.number);
    // The number in a small tag inside the photo's top-left corner.
    const QRectF tag(outline[0] + QPointF(4, 4),
                     QSizeF(metrics.horizontalAdvance(number) + 8, metrics.height() + 2));
    if (!(outline.boundingRect() | tag).adjusted(-2, -2, 2, 2).intersects(painted)) continue;
    QColor line = ink;
    line.setAlpha(mark.taken ? 255 : 120);
    painter.setPen(QPen(line, mark.taken ? 2.0 : 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(outline);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark.taken ? QColor(ink) : kFoundMarkPaper);
    painter.drawRoundedRect(tag, 3, 3);
    painter.setPen(mark.taken ? QColor(Qt::white) : line);
    painter.drawText(tag, Qt::AlignCenter, number);
  }
  painter.restore();
}

void SheetView::SetActualSize(bool actual, QSize fitArea) {
  const bool changed = actual != actual_ || fitArea != fitArea_ || (!actual && fitted_.isNull());
  actual_ = actual;
  fitArea_ = fitArea;
  if (actual_) {
    fitted_ = QImage();
    resize(HasPicture() ? picture_.size() : fitArea_);
  } else {
    resize(fitArea_);
    if (changed || fitted_.isNull()) RebuildFitted();
  }
  RebuildOutline();
  update();
}

void SheetView::RebuildFitted() {
  fitted_ = QImage();
  QImage made = std::move(madeFitted_);
  madeFitted_ = QImage();
  if (!HasPicture() || fitArea_.isEmpty()) return;
  const FitSize size = FitRule(picture_.width(), picture_.height(), fitArea_.width(),
                               fitArea_.height(), FitPrecision::Extended);
  if (size.dw <= 0 || size.dh <= 0) return;
  const bool usable =
      made.size() == QSize(size.dw, size.dh) &&
      made.format() == (picture_.format() == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8
                                                                       : QImage::Format_RGB888);
  fitted_ = usable ? std::move(made) : ScaleNearest(picture_, size.dw, size.dh);
}

QRect SheetView::ViewRectFor(const QRect& r) const {
  if (actual_) return r;
  if (fitted_.isNull()) return QRect();
  const std::int64_t w = picture_.width(), h = picture_.height();
  const std::int64_t dw = fitted_.width(), dh = fitted_.height();
  // View pixel d shows sheet pixel d * w / dw; cover every d whose sheet pixel
  // lies in r, and every d a pixel of r is pushed onto, with one to spare.
  const auto x0 = static_cast<int>(std::max<std::int64_t>(0, std::int64_t{r.left()} * dw / w - 1));
  const auto y0 = static_cast<int>(std::max<std::int64_t>(0, std::int64_t{r.top()} * dh / h - 1));
  const auto x1 =
      static_cast<int>(std::min<std::int64_t>(dw - 1, (std::int64_t{r.right()} + 1) * dw / w + 1));
  const auto y1 =
      static_cast<int>(std::min<std::int64_t>(dh - 1, (std::int64_t{r.bottom()} + 1) * dh / h + 1));
  return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

void SheetView::UpdateFrameAreas(const QVector<QRect>& areas) {
  for (const QRect& area : areas) {
    const QRect shown = ViewRectFor(area);
    if (!shown.isEmpty()) update(shown);
  }
}

void SheetView::SetFrame(const std::optional<SelectionFrame>& frame) {
  if (frame == frame_) return;
  const QVector<QRect> before = frameAreas_;
  frame_ = frame;
  frameAreas_ = frame_ ? FrameAreas(*frame_, picture_.size()) : QVector<QRect>();
  UpdateFrameAreas(before);
  UpdateFrameAreas(frameAreas_);
}

// In fit view the frame goes through the same nearest-pixel scaling as the
// sheet, and then every frame pixel is pushed onto the view pixel it falls
// in: at a seventh of the size the scaling alone would skip most of a line
// 3 sheet pixels wide. Where several frame pixels fall in one view pixel the
// last one pushed shows (the last area, its lowest row, its rightmost
// column), worked out here per view pixel rather than by walking the sheet.
void SheetView::FitRendered(QImage& tile, const QRect& area,
                            const QVector<QRect>& frameAreas) const {
  const std::int64_t w = picture_.width(), h = picture_.height();
  const std::int64_t dw = fitted_.width(), dh = fitted_.height();
  // The sheet columns (rows) whose pixels land in view column (row) d.
  auto firstOf = [](std::int64_t d, std::int64_t sheet, std::int64_t view) {
    return (d * sheet + view - 1) / view;
  };
  for (const QRect& frameArea : frameAreas) {
    const QRect scaled = ViewRectFor(frameArea).intersected(area);
    for (int y = scaled.top(); y <= scaled.bottom(); ++y) {
      const std::int64_t rowsFrom = firstOf(y, h, dh);
      const std::int64_t rowsTo = firstOf(y + 1, h, dh) - 1;
      uchar* out = tile.scanLine(y - area.top()) + 3 * std::ptrdiff_t{scaled.left() - area.left()};
      for (int x = scaled.left(); x <= scaled.right(); ++x, out += 3) {
        const std::int64_t colsFrom = firstOf(x, w, dw);
        const std::int64_t colsTo = firstOf(x + 1, w, dw) - 1;
        int sx = -1;
        int sy = -1;
        for (auto it = frameAreas.crbegin(); it != frameAreas.crend(); ++it) {
          const std::int64_t lastCol = std::min<std::int64_t>(it->right(), colsTo);
          const std::int64_t lastRow = std::min<std::int64_t>(it->bottom(), rowsTo);
          if (lastCol >= std::max<std::int64_t>(it->left(), colsFrom) &&
              lastRow >= std::max<std::int64_t>(it->top(), rowsFrom)) {
            sx = static_cast<int>(lastCol);
            sy = static_cast<int>(lastRow);
            break;
          }
        }
        if (sx < 0) {
          // No frame pixel lands here: the nearest sheet pixel, as framed.
          sx = static_cast<int>(NearestSource(x, w, dw));
          sy = static_cast<int>(NearestSource(y, h, dh));
          if (!FrameInverts(frameAreas, sx, sy)) continue;
        }
        CopyFramedPixel(picture_, frameAreas, sx, sy, out);
      }
    }
  }
}

QImage SheetView::Rendered(const QRect& requested) const {
  const QImage& shown = actual_ ? picture_ : fitted_;
  const QRect area = requested.intersected(shown.rect());
  if (area.isEmpty()) return QImage();
  QImage tile = AsRgbTile(shown.copy(area));
  if (tile.isNull()) return tile;
  if (actual_) {
    InvertFrameAreas(tile, area.topLeft(), frameAreas_);
  } else {
    FitRendered(tile, area, frameAreas_);
  }
  return tile;
}

void SheetView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& shown = actual_ ? picture_ : fitted_;
  for (const QRect& r : event->region()) {
    const QRect inside = r.intersected(shown.rect());
    if (inside.isEmpty()) continue;
    bool framed = false;
    for (const QRect& area : frameAreas_) framed |= ViewRectFor(area).intersects(inside);
    if (framed) {
      painter.drawImage(inside.topLeft(), Rendered(inside));
    } else {
      painter.drawImage(inside.topLeft(), shown, inside);
    }
  }
  const QRect painted = event->rect();
  for (const QRect& dash : outlineDashes_) {
    if (dash.intersects(painted)) painter.fillRect(dash, QColor(kOutlineColour));
  }
  PaintTurnedOutline(painter, painted);
  PaintFoundMarks(painter, painted);
}

void SheetView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) leftHeld_ = true;
  emit pressed(event->position().toPoint());
}

void SheetView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Only the left button holds the pointer for the control; the others see
  // moves only over it.
  if (!leftHeld_ && !rect().contains(p)) return;
  emit moved(p);
}

void SheetView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    leftHeld_ = false;
    emit released(p);
  } else if (rect().contains(p)) {
    emit released(p);
  }
}

// Losing the activation takes the pointer away. Only the window itself gets
// ActivationChange; a control inside it learns of it from WindowDeactivate,
// which the window hands on to its children.
bool SheetView::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && leftHeld_) {
    leftHeld_ = false;
    emit captureLost();
  }
  return QWidget::event(event);
}

}  // namespace zubrelt
