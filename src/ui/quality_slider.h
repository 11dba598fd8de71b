#pragma once

#include <QSlider>

namespace zubrelt {

// TrackBar1. Qt's valueChanged fires only on a change, but the quality must be
// reported on every user step and again when the interaction ends, even with
// the position unchanged; a change made by the program reports only when the
// value really changes. All of that is decided here, once.
class QualitySlider : public QSlider {
  Q_OBJECT

 public:
  explicit QualitySlider(QWidget* parent = nullptr);

  // The position as the user sees it now (also in the middle of an action).
  int Position() const { return sliderPosition(); }
  // A change by the program: reports only when the value changes.
  void SetPosition(int position);

 signals:
  void reported();

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool mouseInteraction_ = false;
};

}  // namespace zubrelt
