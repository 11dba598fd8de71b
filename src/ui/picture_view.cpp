#include "ui/picture_view.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "workspace/view_geometry.h"

namespace zubrelt {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureView::SetPicture(QImage picture) {
  picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB888);
  SetActualSize(actual_, fitArea_);
}

void PictureView::SetActualSize(bool actual, QSize fitArea) {
  actual_ = actual;
  fitArea_ = fitArea;
  if (actual_) {
    fitted_ = QImage();
    resize(HasPicture() ? picture_.size() : fitArea_);
  } else {
    resize(fitArea_);
    RebuildFitted();
  }
  update();
}

void PictureView::RebuildFitted() {
  fitted_ = QImage();
  if (!HasPicture() || fitArea_.isEmpty()) return;
  const FitSize size =
      FitRule(picture_.width(), picture_.height(), fitArea_.width(), fitArea_.height(), true);
  if (size.dw <= 0 || size.dh <= 0) return;
  fitted_ = QImage(size.dw, size.dh, QImage::Format_RGB888);
  ResampleFitted(picture_.rect());
}

QRect PictureView::FittedRectFor(const QRect& r) const {
  const qint64 w = picture_.width(), h = picture_.height();
  const qint64 dw = fitted_.width(), dh = fitted_.height();
  // Destination pixel d shows source pixel d * w / dw; cover every d whose
  // source lies in r, with one pixel to spare on each side.
  const int x0 = static_cast<int>(std::max<qint64>(0, qint64{r.left()} * dw / w - 1));
  const int y0 = static_cast<int>(std::max<qint64>(0, qint64{r.top()} * dh / h - 1));
  const int x1 = static_cast<int>(std::min<qint64>(dw - 1, (qint64{r.right()} + 1) * dw / w + 1));
  const int y1 = static_cast<int>(std::min<qint64>(dh - 1, (qint64{r.bottom()} + 1) * dh / h + 1));
  return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

void PictureView::ResampleFitted(const QRect& pictureRect) {
  if (fitted_.isNull()) return;
  const QRect d = FittedRectFor(pictureRect);
  const qint64 w = picture_.width(), h = picture_.height();
  const qint64 dw = fitted_.width(), dh = fitted_.height();
  for (int y = d.top(); y <= d.bottom(); ++y) {
    const uchar* src = picture_.constScanLine(static_cast<int>(y * h / dh));
    uchar* dst = fitted_.scanLine(y) + 3 * d.left();
    for (int x = d.left(); x <= d.right(); ++x, dst += 3) {
      const uchar* p = src + 3 * (x * w / dw);
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
    }
  }
}

// A frame line is 3 picture pixels wide; at a seventh of the size the nearest
// pixel rule would mostly skip it. Every frame pixel is pushed onto the
// destination pixel it falls in, so the line shows at any scale.
void PictureView::PushFrame(const QVector<QRect>& frame) {
  if (fitted_.isNull()) return;
  const qint64 w = picture_.width(), h = picture_.height();
  const qint64 dw = fitted_.width(), dh = fitted_.height();
  for (const QRect& strip : frame) {
    const QRect r = strip.intersected(picture_.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const uchar* src = picture_.constScanLine(y);
      uchar* dst = fitted_.scanLine(static_cast<int>(y * dh / h));
      for (int x = r.left(); x <= r.right(); ++x) {
        const uchar* p = src + 3 * x;
        uchar* q = dst + 3 * (x * dw / w);
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
      }
    }
  }
}

void PictureView::PictureChanged(const QVector<QRect>& changed, const QVector<QRect>& frame) {
  if (!HasPicture()) return;
  if (actual_) {
    for (const QRect& r : changed) update(r);
    return;
  }
  QRect dirty;
  for (const QRect& r : changed) {
    ResampleFitted(r);
    dirty |= FittedRectFor(r);
  }
  PushFrame(frame);
  for (const QRect& r : frame) dirty |= FittedRectFor(r);
  if (!dirty.isEmpty()) update(dirty);
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& shown = actual_ ? picture_ : fitted_;
  for (const QRect& r : event->region()) {
    const QRect inside = r.intersected(shown.rect());
    if (!inside.isEmpty()) painter.drawImage(inside.topLeft(), shown, inside);
  }
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) leftHeld_ = true;
  const QPoint p = event->position().toPoint();
  emit pressed(p.x(), p.y());
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Only the left button holds the pointer for the control; the others see
  // moves only over it.
  if (!leftHeld_ && !rect().contains(p)) return;
  emit moved(p.x(), p.y());
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    leftHeld_ = false;
    emit released(p.x(), p.y());
  } else if (rect().contains(p)) {
    emit released(p.x(), p.y());
  }
}

// Losing the activation takes the pointer away. Only the window itself gets
// ActivationChange; a control inside it learns of it from WindowDeactivate,
// which the window hands on to its children.
bool PictureView::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && leftHeld_) {
    leftHeld_ = false;
    emit captureLost();
  }
  return QWidget::event(event);
}

}  // namespace zubrelt
