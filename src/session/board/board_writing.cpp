/*
 * Writes the planned photo files one after another, on the calling thread or on a background job.
 * The job and the event loop share one block holding the plan, the stop flag and the count of
 * files done. Start fills that block, Stop and Progress touch only its atomics and the plan's
 * size, and Take ends the job before it hands the plan back.
 */
#include "session/board/board_writing.h"

#include <utility>

#include "session/saving/photo_file.h"

namespace zubrelt {

BoardWritten WriteBoardPlan(const BoardSavePlan& plan, const std::atomic<bool>& stop,
                            const std::function<void(int, int)>& progress) {
  BoardWritten written;
  const int total = static_cast<int>(plan.files.size());
  for (const BoardSavePlan::File& file : plan.files) {
    if (stop.load()) {
      written.stopped = true;
      return written;
    }
    // Told before the write, so the count covers finished files only: three files give 0, 1, 2,
    // then 3 after the loop.
    if (progress) progress(static_cast<int>(written.written), total);
    try {
      WritePhotoFile(file.jpeg, file.path);
    } catch (...) {
      written.error = std::current_exception();
      return written;
    }
    ++written.written;
  }
  if (progress) progress(total, total);
  return written;
}

BoardWriting::~BoardWriting() { Stop(); }

void BoardWriting::Start(BoardSavePlan plan, std::function<void()> finished) {
  if (job_) return;
  shared_ = std::make_shared<Shared>();
  shared_->plan = std::move(plan);
  job_ = std::make_unique<BackgroundJob<BoardWritten>>(
      [shared = shared_] {
        return WriteBoardPlan(shared->plan, shared->stop,
                              [&](int done, int) { shared->done.store(done); });
      },
      std::move(finished));
}

void BoardWriting::Stop() noexcept {
  if (shared_) shared_->stop.store(true);
}

BoardWriteProgress BoardWriting::Progress() const noexcept {
  if (!shared_) return {};
  return {shared_->done.load(), static_cast<int>(shared_->plan.files.size())};
}

BoardWritten BoardWriting::Take(BoardSavePlan& plan) {
  if (!job_) return {};
  // Ended first, so that a Stop meanwhile still reaches it.
  BoardWritten written = job_->Take();
  job_.reset();
  // The plan may be moved out only now, as the writing thread reads it until the job has ended.
  plan = std::move(shared_->plan);
  shared_.reset();
  return written;
}

}  // namespace zubrelt
