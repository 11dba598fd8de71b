#include "ui/quality_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zubrelt {

QualitySlider::QualitySlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
  setRange(0, 100);
  setSingleStep(1);
  setPageStep(10);
  setTickInterval(10);
  setTickPosition(QSlider::TicksLeft);
  // Position 0 at the top and Down adding 1, like the platform's track bar.
  setInvertedAppearance(true);
  setInvertedControls(true);
  setTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Fires for every step (key, page click, thumb move, wheel), also at a bound
  // where the value does not change; the new position is already in
  // sliderPosition() at this point.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { emit reported(); });
}

void QualitySlider::SetPositionQuietly(int position) { setValue(position); }

namespace {

bool IsStepKey(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

}  // namespace

void QualitySlider::keyPressEvent(QKeyEvent* event) {
  // Noted first: a box the step opens takes the focus, and with it the key.
  if (IsStepKey(event->key())) stepKeysDown_.insert(event->key());
  QSlider::keyPressEvent(event);
}

void QualitySlider::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  if (event->isAutoRepeat()) return;
  // The end of a key interaction reports once more.
  if (stepKeysDown_.remove(event->key())) emit reported();
}

void QualitySlider::focusOutEvent(QFocusEvent* event) {
  QSlider::focusOutEvent(event);
  stepKeysDown_.clear();
}

void QualitySlider::mousePressEvent(QMouseEvent* event) {
  QSlider::mousePressEvent(event);
  mouseInteraction_ = event->isAccepted();
}

void QualitySlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (mouseInteraction_) {
    mouseInteraction_ = false;
    emit reported();
  }
}

}  // namespace zubrelt
