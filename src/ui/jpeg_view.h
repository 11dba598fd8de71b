#pragma once

#include <memory>
#include <string>

#include <QImage>
#include <QWidget>

#include "output/jpeg_image.h"

namespace zubrelt {

// Image2 and Image3: a JPEG picture object fitted and centred in 140 x 188.
// The JPEG bytes are kept exactly as read, so saving writes them unchanged;
// the picture is decoded at its first drawing and kept.
class JpegView : public QWidget {
  Q_OBJECT

 public:
  explicit JpegView(QWidget* parent = nullptr);

  // Loads a file by its extension (a JPEG picture object for jpg and jpeg).
  // The shown picture is replaced only when the load succeeds; otherwise the
  // error goes on to the caller.
  void LoadFromFile(const QByteArray& gbkPath);
  void Clear();

  bool HasPicture() const { return jpeg_ != nullptr; }
  TJPEGImage* Jpeg() { return jpeg_.get(); }

  // What the control shows, drawn now if it was not yet (for tests).
  QImage Rendered();

 signals:
  // Decoding at the first drawing failed; the text is the error's.
  void drawFailed(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool EnsureRendered();

  std::unique_ptr<TJPEGImage> jpeg_;
  QImage rendered_;
  bool failed_ = false;
};

}  // namespace zubrelt
