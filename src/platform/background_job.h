#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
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
  // after the result is in place, so a Take() it leads to never waits. It
  // runs inside the same catch as the work: an error it throws is kept, and
  // Take() throws it when the work itself did not fail, so it reaches the
  // error box through whoever takes the result, never the end of a thread.
  explicit BackgroundJob(std::function<Result()> work, std::function<void()> finished = {})
      : thread_([this, work = std::move(work), finished = std::move(finished)] {
          try {
            result_.emplace(work());
          } catch (...) {
            error_ = std::current_exception();
          }
          finished_.store(true, std::memory_order_release);
          if (!finished) return;
          try {
            finished();
          } catch (...) {
            finishedError_ = std::current_exception();
          }
        }) {}
  ~BackgroundJob() { Wait(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Whether the work failed (its `finished` may still be running).
  bool Failed() const { return Finished() && error_ != nullptr; }
  // Until the work and its `finished` are over.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits, then gives the result; rethrows the error the work met, or else
  // the one its `finished` met. Once only: a second Take() has no result to
  // give and throws std::logic_error. That is a fault of the caller's, not
  // of the disk or the sheet, so it is no Error with a text for the clerk;
  // and it throws rather than asserts, so that it holds in a release build
  // too, where the guard still turns it into a box rather than a crash.
  Result Take() {
    Wait();
    if (taken_) throw std::logic_error("BackgroundJob::Take() called twice");
    taken_ = true;
    if (error_) std::rethrow_exception(error_);
    if (finishedError_) std::rethrow_exception(finishedError_);
    Result result = std::move(*result_);
    result_.reset();
    return result;
  }

 private:
  std::optional<Result> result_;
  std::exception_ptr error_;
  // Read only once the thread is joined.
  std::exception_ptr finishedError_;
  bool taken_ = false;
  std::atomic<bool> finished_ = false;
  // Last: the thread starts once everything it writes exists.
  std::thread thread_;
};

}  // namespace zubrelt
