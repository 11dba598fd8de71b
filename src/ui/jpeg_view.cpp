/*
 * Shows one JPEG picture, decoded late and drawn from a cached image. Loading only stores the
 * picture and schedules a repaint; the first paint or Rendered() call goes through EnsureRendered,
 * which decodes it and keeps the result. A decoding failure is remembered, so it is signalled once
 * per load rather than at each repaint.
 */
#include "ui/jpeg_view.h"

#include <QPainter>

#include "output/preview.h"
#include "platform/error.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/picture_kind.h"

namespace zubrelt {

JpegView::JpegView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void JpegView::LoadFromFile(const QByteArray& gbkPath) {
  const PictureKind kind = PictureKindOf(gbkPath);
  if (kind != PictureKind::Jpeg) {
    // Only JPEG photos are ever shown here; other kinds are not drawable.
    throw Error::Format(QStringLiteral("未知的图象文件扩展名 (.%s)"),
                        FromGbk(gbkPath.mid(gbkPath.lastIndexOf('.') + 1)));
  }
  // Loaded into a local object, so a throw here leaves the current picture, its cached image and
  // the failure flag untouched.
  auto loaded = std::make_unique<TJPEGImage>();
  loaded->LoadFromFile(ToFsPath(gbkPath), FromGbk(gbkPath));
  jpeg_ = std::move(loaded);
  rendered_ = QImage();
  failed_ = false;
  update();
}

void JpegView::Clear() {
  jpeg_.reset();
  rendered_ = QImage();
  failed_ = false;
  update();
}

bool JpegView::EnsureRendered() {
  if (!jpeg_ || failed_) return false;
  if (!rendered_.isNull()) return true;
  try {
    const QImage& picture = jpeg_->Picture();
    QImage target(kPreviewWidth, kPreviewHeight, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    DrawPreview(picture, target);
    rendered_ = target;
    return true;
  } catch (const Error& error) {
    // Set before the signal: a repaint caused by a connected slot then returns early instead of
    // decoding and reporting again.
    failed_ = true;
    emit drawFailed(error.text());
    return false;
  }
}

QImage JpegView::Rendered() {
  EnsureRendered();
  return rendered_;
}

void JpegView::paintEvent(QPaintEvent*) {
  if (!EnsureRendered()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, rendered_);
}

}  // namespace zubrelt
