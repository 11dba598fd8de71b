#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace zubrelt {

// Work that runs off the event loop: loading the sheet while the toolkit
// starts, searching it for photos, clearing what a killed run left behind.
// One thread a job; the job keeps its result, or the error it met, for
// whoever takes it, and is waited for when it goes away (none of these jobs
// can be stopped half way, and each reads what its owner holds).
template <class Result>
class BackgroundJob {
 public:
  // Starts `work` at once. `finished`, when given, runs on the job's thread
  // after the result is in place, so a Take() it leads to never waits.
  explicit BackgroundJob(std::function<Result()> work, std::function<void()> finished = {})
      : thread_([this, work = std::move(work), finished = std::move(finished)] {
          try {
            result_.emplace(work());
          } catch (...) {
            error_ = std::current_exception();
          }
          finished_.store(true, std::memory_order_release);
          if (finished) finished();
        }) {}
  ~BackgroundJob() { Wait(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  bool Failed() const { return Finished() && error_ != nullptr; }
  // Until the work and its `finished` are over.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits, then gives the result, once; rethrows the error the work met.
  Result Take() {
    Wait();
    if (error_) std::rethrow_exception(error_);
    return std::move(*result_);
  }

 private:
  std::optional<Result> result_;
  std::exception_ptr error_;
  std::atomic<bool> finished_ = false;
  // Last: the thread starts once everything it writes exists.
  std::thread thread_;
};

}  // namespace zubrelt
