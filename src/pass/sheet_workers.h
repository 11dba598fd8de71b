#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pass/sheet_analysis.h"
#include "platform/background_job.h"

namespace zubrelt {

// Sheets looked at on a few background jobs at once, each job taking the
// next sheet nobody has taken yet, and handed over in the sheets' order:
// the pass decides and writes on its own thread, one sheet after another,
// while the jobs look at the sheets after it. A job keeps to its thread for
// all the sheets it takes.
class SheetWorkers {
 public:
  using Analyse = std::function<SheetAnalysis(std::size_t sheet)>;

  // Starts `jobs` jobs (at least one, at most one a sheet) over sheets 0 to
  // `sheets` - 1, each first calling `start` (when given) on its thread;
  // `analyse` throws nothing and is called on the jobs' threads, several at
  // once.
  SheetWorkers(std::size_t sheets, std::size_t jobs, Analyse analyse,
               std::function<void()> start = {});
  // Stops and waits for the jobs: a sheet begun is finished and dropped.
  ~SheetWorkers();
  SheetWorkers(const SheetWorkers&) = delete;
  SheetWorkers& operator=(const SheetWorkers&) = delete;

  // The analysis of `sheet`, once it is there; each sheet once, before Stop.
  SheetAnalysis Take(std::size_t sheet);
  // No sheet is begun after this.
  void Stop();

  std::size_t Jobs() const { return jobs_.size(); }

 private:
  // One job's loop; gives how many sheets it looked at.
  std::size_t Work();

  Analyse analyse_;
  std::function<void()> start_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::optional<SheetAnalysis>> analyses_;  // one for each sheet
  std::size_t next_ = 0;                                // the first sheet no job has taken
  bool stopped_ = false;
  // Last: the jobs start once everything they use exists, and are waited for
  // before it goes.
  std::vector<std::unique_ptr<BackgroundJob<std::size_t>>> jobs_;
};

}  // namespace zubrelt
