/*
 * Shows one shared photo at preview size, drawing it only when it is first painted or asked for.
 * Show swaps the picture and drops the old drawing; painting and Rendered both go through
 * EnsureRendered, which keeps its result. A failed decode is remembered too, so repaints neither
 * retry it nor emit drawFailed again.
 */
#include "ui/photo_view.h"

#include <new>
#include <utility>

#include <QPainter>

#include "imaging/fit.h"
#include "imaging/jpeg_picture.h"
#include "platform/error.h"

namespace zubrelt {

PhotoView::PhotoView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

PhotoView::~PhotoView() = default;

void PhotoView::Show(std::shared_ptr<JpegPicture> picture) {
  // Showing the same object again keeps its drawing, and also its failure: only a different
  // pointer brings a new attempt.
  if (picture == picture_) return;
  picture_ = std::move(picture);
  rendered_ = QImage();
  failed_ = false;
  update();
}

bool PhotoView::EnsureRendered() {
  if (!picture_ || failed_) return false;
  if (!rendered_.isNull()) return true;
  // Drawn ahead (the start-up preview): no decode before the first frame.
  if (picture_->PreviewBox().size() == QSize(kPreviewWidth, kPreviewHeight)) {
    rendered_ = picture_->PreviewBox();
    return true;
  }
  try {
    const QImage& decoded = picture_->Picture();
    QImage target(kPreviewWidth, kPreviewHeight, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    DrawPreview(decoded, target);
    // Assigned only after drawing succeeds, so an exception leaves rendered_ null.
    rendered_ = target;
    return true;
  } catch (const Error& error) {
    // Shown once; the box keeps showing its background.
    failed_ = true;
    emit drawFailed(error.text());
    return false;
  } catch (const std::bad_alloc&) {
    failed_ = true;
    emit drawFailed(OutOfMemoryError().text());
    return false;
  }
}

QImage PhotoView::Rendered() {
  EnsureRendered();
  return rendered_;
}

void PhotoView::paintEvent(QPaintEvent*) {
  if (!EnsureRendered()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, rendered_);
}

}  // namespace zubrelt
