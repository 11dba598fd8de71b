#pragma once

#include <QImage>
#include <QVector>
#include <QWidget>

namespace zubrelt {

// Image1: the source picture, shown 1:1 (actual size) or fitted into the
// box's client area. The selection frame is drawn into the picture's own
// pixels by the form; this widget only repaints what changed.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // The picture itself, RGB888; the form draws frames straight into it.
  QImage& Picture() { return picture_; }
  const QImage& Picture() const { return picture_; }
  bool HasPicture() const { return !picture_.isNull(); }
  void SetPicture(QImage picture);

  // Actual size: the control takes the picture's size. Fit: it takes fitArea
  // and the whole picture is drawn into it by the fit rule.
  void SetActualSize(bool actual, QSize fitArea);
  bool ActualSize() const { return actual_; }

  // After pixels of the picture changed inside `changed` (picture
  // coordinates). `frame` lists the strips of the frame now in the picture,
  // which the fitted view keeps visible even where scaling would drop them.
  void PictureChanged(const QVector<QRect>& changed, const QVector<QRect>& frame);

  // Where the whole picture lands in fit view (0, 0, dw, dh).
  QRect FittedRect() const { return QRect(0, 0, fitted_.width(), fitted_.height()); }
  // What the fitted view shows (for tests and screenshots).
  const QImage& FittedImage() const { return fitted_; }

 signals:
  void pressed(int x, int y);
  void moved(int x, int y);
  void released(int x, int y);
  // The pointer capture of a left-button drag was taken away.
  void captureLost();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void RebuildFitted();
  void ResampleFitted(const QRect& pictureRect);
  void PushFrame(const QVector<QRect>& frame);
  QRect FittedRectFor(const QRect& pictureRect) const;

  QImage picture_;
  QImage fitted_;
  QSize fitArea_;
  bool actual_ = true;
  bool leftHeld_ = false;
};

}  // namespace zubrelt
