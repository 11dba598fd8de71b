/*
 * Replaces a scroll bar's own arrow and page steps with a short timed scroll. OnAction works out
 * the target and step size and starts the timer, Step advances the bar on each tick, and Finish
 * stops the timer and lands exactly on the target.
 */
#include "ui/scroll_stepper.h"

#include <algorithm>

#include <QScrollBar>
#include <QTimer>

namespace zubrelt {

ScrollStepper::ScrollStepper(QScrollBar* bar) : QObject(bar), bar_(bar), timer_(new QTimer(this)) {
  timer_->setInterval(kStepIntervalMs);
  connect(timer_, &QTimer::timeout, this, &ScrollStepper::Step);
  connect(bar, &QAbstractSlider::actionTriggered, this, &ScrollStepper::OnAction);
}

void ScrollStepper::OnAction(int action) {
  int direction = 0;
  bool page = false;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      direction = 1;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      direction = -1;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      direction = 1;
      page = true;
      break;
    case QAbstractSlider::SliderPageStepSub:
      direction = -1;
      page = true;
      break;
    default:
      return;
  }
  // The bar has already moved its position by its own step; take it back and
  // carry out the scroll ourselves. A scroll still running ends at once.
  Finish();
  // Read after Finish, so a quick second click starts from the previous scroll's target, not from
  // halfway.
  const int start = bar_->value();
  bar_->setSliderPosition(start);
  const int visible = bar_->pageStep();
  // With a page step of 200, a page scroll covers 180 and an arrow scroll 18.
  const int p = visible * 9 / 10;
  const int distance = page ? p : p / 10;
  const int steps = page ? kPageSteps : kArrowSteps;
  target_ = std::clamp(start + direction * distance, bar_->minimum(), bar_->maximum());
  // Integer division: a distance smaller than the step count gives 0, and the first tick then
  // jumps straight to the target.
  step_ = direction * (distance / steps);
  stepsLeft_ = steps;
  if (target_ != start) timer_->start();
}

void ScrollStepper::Step() {
  if (!bar_) return;
  if (stepsLeft_ > 0 && step_ != 0) {
    --stepsLeft_;
    const int next = bar_->value() + step_;
    const bool past = step_ > 0 ? next >= target_ : next <= target_;
    bar_->setValue(past ? target_ : next);
    if (!past) return;
  }
  // The last step carries the remainder.
  Finish();
}

void ScrollStepper::Finish() {
  if (!timer_->isActive()) return;
  timer_->stop();
  stepsLeft_ = 0;
  if (bar_) bar_->setValue(target_);
}

}  // namespace zubrelt
