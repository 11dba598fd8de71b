#include "session/found/head_check.h"

#include <utility>

#include "platform/error.h"

namespace zubrelt {

void HeadCheck::TakeFinished() {
  if (!job_ || !job_->Finished()) return;
  std::unique_ptr<BackgroundJob<HeadMeasure>> job = std::move(job_);
  measuredKey_ = jobKey_;
  measured_.reset();
  error_.clear();
  try {
    measured_ = job->Take();
  } catch (const Error& e) {
    error_ = QStringLiteral("不能找人脸：") + e.text();
  } catch (const std::exception& e) {
    error_ = QStringLiteral("不能找人脸：") + QString::fromLocal8Bit(e.what());
  }
}

void HeadCheck::MeasureLater(const QImage& cut, std::function<void()> finished) {
  if (cut.isNull()) return;
  TakeFinished();
  const qint64 key = cut.cacheKey();
  if (measuredKey_ == key && (measured_ || !error_.isEmpty())) return;
  // One at a time: the one under way ends with its `finished`, after which
  // the caller asks again for the pixels it then shows.
  if (job_) return;
  jobKey_ = key;
  // The pixels are shared, not copied: a cut is never written once made.
  job_ = std::make_unique<BackgroundJob<HeadMeasure>>(
      [measure = measure_, cut] { return measure(cut); }, std::move(finished));
}

std::optional<HeadMeasure> HeadCheck::Of(const QImage& cut) {
  TakeFinished();
  if (cut.isNull() || measuredKey_ != cut.cacheKey()) return std::nullopt;
  return measured_;
}

}  // namespace zubrelt
