#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>

#include "platform/background_job.h"

namespace zubrelt {

// A save of the board once every question of it is answered: the files it
// writes, in reading order, each with the bytes and the path a single save
// would write. It holds copies, so its writing shares nothing with the board
// the window shows meanwhile.
struct BoardSavePlan {
  struct File {
    std::size_t photo = 0;  // on the board
    QByteArray number;      // the student's (GBK)
    QByteArray jpeg;
    QByteArray path;  // GBK
  };
  std::vector<File> files;
};

// How the writing of a plan ended: its first `written` files are on the
// disk, the others are not, because the clerk stopped it or a write failed.
struct BoardWritten {
  std::size_t written = 0;
  bool stopped = false;
  std::exception_ptr error;  // the failed write's
};

struct BoardWriteProgress {
  int done = 0;
  int total = 0;
};

// Writes the plan's files in order, each as a save writes it. `stop` is
// looked at before each file: once it is set, the rest are left, and the
// file being written is finished first. `progress(done, total)`, when given,
// is called before each write and after the last. A failed write ends it,
// its error kept in what it returns.
BoardWritten WriteBoardPlan(const BoardSavePlan& plan, const std::atomic<bool>& stop,
                            const std::function<void(int, int)>& progress);

// A plan written off the event loop, so the window paints and sees the
// clerk's Esc while a flush to the disk takes its time. One writing at a
// time; the clerk may stop it, and it stops after the file it is writing.
class BoardWriting {
 public:
  BoardWriting() = default;
  // Stops a writing under way and waits for its file to be written.
  ~BoardWriting();
  BoardWriting(const BoardWriting&) = delete;
  BoardWriting& operator=(const BoardWriting&) = delete;

  // Starts writing; `finished`, when given, runs on the writing's thread
  // once it is over, stopped or not. Nothing while one is under way.
  void Start(BoardSavePlan plan, std::function<void()> finished);
  // From Start until Take.
  bool Underway() const noexcept { return job_ != nullptr; }
  void Stop() noexcept;
  BoardWriteProgress Progress() const noexcept;
  // Waits for the writing to end: how far it came, and the plan it wrote.
  BoardWritten Take(BoardSavePlan& plan);

 private:
  // Between the writing's thread and the event loop.
  struct Shared {
    BoardSavePlan plan;
    std::atomic<bool> stop = false;
    std::atomic<int> done = 0;
  };
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<BackgroundJob<BoardWritten>> job_;
};

}  // namespace zubrelt
