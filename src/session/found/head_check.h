#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QString>

#include "imaging/contracts/head_measure.h"
#include "platform/background_job.h"

namespace zubrelt {

// The head in the current cut, measured off the event loop, so that the
// readout follows whatever made the cut (a drag, a step, a photo taken)
// without holding the window up. One measure at a time: asked while one is
// under way, nothing starts, and the caller asks again from its `finished`.
class HeadCheck {
 public:
  using Measure = std::function<HeadMeasure(const QImage& photo)>;
  explicit HeadCheck(Measure measure) : measure_(std::move(measure)) {}

  // Measures these pixels unless they are measured, or another measure is
  // under way. `finished` runs on the measuring thread once it is in.
  void MeasureLater(const QImage& cut, std::function<void()> finished);
  // Waits for a measure under way, so that its `finished` has run.
  void Finish() {
    if (job_) job_->Wait();
  }
  // The measure of exactly these pixels, once it is in; nothing while it is
  // under way, for other pixels, or when it failed (see Failure).
  std::optional<HeadMeasure> Of(const QImage& cut);
  // Why the last measure failed ("不能找人脸：…"), empty when it did not.
  const QString& Failure() {
    TakeFinished();
    return error_;
  }

 private:
  void TakeFinished();

  Measure measure_;
  std::unique_ptr<BackgroundJob<HeadMeasure>> job_;
  qint64 jobKey_ = 0;
  std::optional<HeadMeasure> measured_;
  qint64 measuredKey_ = 0;
  QString error_;
};

}  // namespace zubrelt
