#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QVector>
#include <QWidget>

#include "imaging/frame.h"
#include "imaging/turned_cut.h"
#include "platform/pixel_rect.h"

class QPainter;

namespace zubrelt {

// A photo found on the sheet, as the view outlines it: its corners in sheet
// coordinates (top-left, top-right, bottom-right, bottom-left), its number in
// reading order, and whether it is the one last taken.
struct FoundMark {
  std::array<QPointF, 4> corners;
  int number = 0;
  bool taken = false;
};

// The sheet, shown 1:1 (actual size, in a scrolling box) or fitted into the
// box's client area, with the drag frame and the current cut's outline drawn
// over it. Both are painted over what the view shows and never written into
// the sheet's pixels, so a move repaints only the strips the old and the new
// frame (or outline) touch.
class SheetView : public QWidget {
  Q_OBJECT

 public:
  explicit SheetView(QWidget* parent = nullptr);

  const QImage& Picture() const { return picture_; }
  bool HasPicture() const { return !picture_.isNull(); }
  // RGB888 or Grayscale8 (any other format is converted to RGB888), shared
  // with the session, never written to. A grey sheet is shown grey, and only
  // the pieces the frame is drawn over are widened to RGB.
  void SetPicture(QImage picture);
  // The same, with its fit view already made (FittedView of the picture in
  // the fit area, off the event loop): used when it is the view this fit
  // area needs, so a start in fit view does not scale the sheet again.
  void SetPicture(QImage picture, QImage fitted);

  // Actual size: the control takes the picture's size. Fit: it takes fitArea
  // and the whole picture is drawn into it by the fit rule, nearest pixel.
  void SetActualSize(bool actual, QSize fitArea);
  bool ActualSize() const { return actual_; }

  void SetFrame(const std::optional<SelectionFrame>& frame);
  const std::optional<SelectionFrame>& Frame() const { return frame_; }

  // The current cut in sheet pixels, outlined just outside its border in
  // either view, or nothing.
  void SetOutline(const std::optional<PixelRect>& cut);
  // The same for a cut that may be turned: a turned one is outlined where the
  // print it takes lies on the sheet, a dashed line in the same colour along
  // its turned border; an upright one as above.
  void SetOutline(const TurnedCut& cut);
  const std::optional<TurnedCut>& Outlined() const { return outlined_; }
  // The outline's dashes in view pixels, within the shown sheet (none for a
  // turned cut, whose line is drawn along TurnedOutline).
  const QVector<QRect>& OutlineDashes() const { return outlineDashes_; }
  // A turned cut's border in view coordinates; empty for an upright cut.
  const QPolygonF& TurnedOutline() const { return turnedOutline_; }

  // The found photos, outlined faintly with their numbers over either view
  // (the taken one plainly), or none.
  void SetFoundMarks(std::vector<FoundMark> marks);
  const std::vector<FoundMark>& FoundMarks() const { return foundMarks_; }

  // Where the whole picture lands in fit view (0, 0, dw, dh).
  QRect FittedRect() const { return QRect(QPoint(0, 0), fitted_.size()); }
  // What the view shows over `area` of itself, frame included but not the
  // outline, which the paint draws on top; RGB888 whatever the sheet's format.
  QImage Rendered(const QRect& area) const;
  // All of the fitted view, frame included (fit view only).
  QImage FittedImage() const { return Rendered(FittedRect()); }

 signals:
  void pressed(QPoint at);
  void moved(QPoint at);
  void released(QPoint at);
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
  // The view pixels that show any of the sheet pixels in `sheetRect`.
  QRect ViewRectFor(const QRect& sheetRect) const;
  void UpdateFrameAreas(const QVector<QRect>& areas);
  void FitRendered(QImage& tile, const QRect& area, const QVector<QRect>& frameAreas) const;
  // The view pixels around the cut: its border pixels are the outline's line.
  QRect OutlineRing(const PixelRect& cut) const;
  void SetOutlined(const std::optional<TurnedCut>& cut);
  void RebuildOutline();
  void UpdateOutline();
  void PaintTurnedOutline(QPainter& painter, const QRect& painted) const;
  // Sheet coordinates to the view's, in either view.
  QPointF ToView(QPointF sheet) const;
  void PaintFoundMarks(QPainter& painter, const QRect& painted) const;

  QImage picture_;
  QImage fitted_;      // the fitted view's pixels, without the frame
  QImage madeFitted_;  // a fit view made off the event loop, until used
  QSize fitArea_;
  bool actual_ = true;
  std::optional<SelectionFrame> frame_;
  QVector<QRect> frameAreas_;
  std::optional<TurnedCut> outlined_;
  QVector<QRect> outlineDashes_;
  QPolygonF turnedOutline_;
  std::vector<FoundMark> foundMarks_;
  bool leftHeld_ = false;
};

}  // namespace zubrelt
