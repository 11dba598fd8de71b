#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

namespace zubrelt {

class JpegPicture;

// A photo box: a JPEG picture fitted and centred in kPreviewWidth x
// kPreviewHeight, nearest pixel. The picture is shared with the session,
// which keeps its bytes for saving; it is decoded at its first drawing and
// kept.
class PhotoView : public QWidget {
  Q_OBJECT

 public:
  explicit PhotoView(QWidget* parent = nullptr);
  ~PhotoView() override;

  // Shows the picture, or nothing for none; the same picture again changes
  // nothing.
  void Show(std::shared_ptr<JpegPicture> picture);
  bool HasPicture() const { return picture_ != nullptr; }
  const std::shared_ptr<JpegPicture>& Picture() const { return picture_; }

  // What the control shows, drawn now if it was not yet.
  QImage Rendered();

 signals:
  // Decoding at the first drawing failed; the text is the error's.
  void drawFailed(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool EnsureRendered();

  std::shared_ptr<JpegPicture> picture_;
  QImage rendered_;
  bool failed_ = false;
};

}  // namespace zubrelt
