#pragma once

#include <QObject>
#include <QPointer>

class QScrollBar;
class QTimer;

namespace zubrelt {

// Scrolls the sheet the way the clerk's old box did: a click beside the thumb
// moves by p = v * 9 / 10 of the visible extent v, an arrow by p / 10, each
// carried out in equal steps at least 10 ms apart (12 for a page, 4 for an
// arrow) and a last step for the remainder.
class ScrollStepper : public QObject {
  Q_OBJECT

 public:
  explicit ScrollStepper(QScrollBar* bar);

  static constexpr int kPageSteps = 12;
  static constexpr int kArrowSteps = 4;
  static constexpr int kStepIntervalMs = 10;

 private:
  void OnAction(int action);
  void Step();
  void Finish();

  QPointer<QScrollBar> bar_;
  QTimer* timer_;
  int target_ = 0;
  int step_ = 0;
  int stepsLeft_ = 0;
};

}  // namespace zubrelt
