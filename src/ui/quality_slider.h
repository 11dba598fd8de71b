#pragma once

#include <QSet>
#include <QSlider>

namespace zubrelt {

// The quality slider, 0 at the top (quality 100) to 100 at the bottom. Qt's
// valueChanged fires only on a change, but the quality must be reported on
// every user step and again when the interaction ends, even with the position
// unchanged. All of that is decided here, once.
class QualitySlider : public QSlider {
  Q_OBJECT

 public:
  explicit QualitySlider(QWidget* parent = nullptr);

  // The position as the user sees it now (also in the middle of an action).
  int Position() const { return sliderPosition(); }
  // A change by the program, which the session already knows of: no report.
  void SetPositionQuietly(int position);

 signals:
  void reported();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool mouseInteraction_ = false;
  // Step keys whose press the slider took. A key whose press went to a
  // window shortcut (Ctrl+Down moves the cut) ends no interaction here.
  QSet<int> stepKeysDown_;
};

}  // namespace zubrelt
