/*
 * Hands out sheet indexes to background jobs under one mutex. Work fills a sheet's slot and
 * signals; Take sleeps until that slot is full, then empties it. A second Take of the same sheet,
 * or one for a sheet not begun before Stop, would wait for ever.
 */
#include "pass/sheet_workers.h"

#include <algorithm>
#include <utility>

namespace zubrelt {

SheetWorkers::SheetWorkers(std::size_t sheets, std::size_t jobs, Analyse analyse,
                           std::function<void()> start)
    : analyse_(std::move(analyse)), start_(std::move(start)), analyses_(sheets) {
  // Eight jobs for 3 sheets give 3; with no sheets the upper bound stays 1, which keeps the
  // clamp's range valid.
  const std::size_t count = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(sheets, 1));
  for (std::size_t j = 0; j < count; ++j) {
    jobs_.push_back(std::make_unique<BackgroundJob<std::size_t>>([this] { return Work(); }));
  }
}

SheetWorkers::~SheetWorkers() {
  // Must precede the clear, whose joins would otherwise last until all remaining sheets were
  // analysed.
  Stop();
  jobs_.clear();
}

std::size_t SheetWorkers::Work() {
  if (start_) start_();
  std::size_t looked = 0;
  for (;;) {
    std::size_t sheet = 0;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      if (stopped_ || next_ == analyses_.size()) return looked;
      sheet = next_++;
    }
    // Runs unlocked so that jobs work side by side; the index claimed above is this job's alone.
    SheetAnalysis analysis = analyse_(sheet);
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      analyses_[sheet] = std::move(analysis);
    }
    done_.notify_all();
    ++looked;
  }
}

SheetAnalysis SheetWorkers::Take(std::size_t sheet) {
  std::unique_lock<std::mutex> hold(mutex_);
  done_.wait(hold, [&] { return analyses_[sheet].has_value(); });
  SheetAnalysis analysis = std::move(*analyses_[sheet]);
  // What was taken is not kept: only the sheets ahead take memory.
  analyses_[sheet].reset();
  return analysis;
}

void SheetWorkers::Stop() {
  const std::lock_guard<std::mutex> hold(mutex_);
  stopped_ = true;
}

}  // namespace zubrelt
