#pragma once

#include <chrono>
#include <string>

namespace zubrelt {

// An exclusive lock on the folder of a file, held for one read-edit-replace
// of it, so two copies of the tool writing at once do not undo each other's
// keys. Without the folder (the write then fails anyway) or without lock
// support it holds nothing, and counts as taken. It is never waited for
// without a limit: another copy on a slow disk holds it across its flushes,
// and a window must never hang on that.
class FolderLock {
 public:
  // How long a writer waits for another copy to let the folder go before it
  // tells the clerk. A healthy copy holds it for one replacement of a small
  // file, a few milliseconds; a slow disk (a USB stick, a network share)
  // takes up to some hundreds of milliseconds a flush, and a burst of edits
  // may keep a few replacements in a row. Three seconds covers that with
  // room, and is still short enough that the clerk hears of a copy that
  // holds it for good before thinking the edit is in.
  static constexpr std::chrono::milliseconds kPatience{3000};
  // Between two tries: short beside a replacement, long beside a try.
  static constexpr std::chrono::milliseconds kRetryPause{10};

  // Tries once, without waiting; Taken() says whether it got it.
  explicit FolderLock(const std::string& fileFsPath);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Taken() const { return taken_; }
  // One more try, without waiting; true once taken.
  bool TryAgain();
  // Tries every kRetryPause until taken or `patience` has passed; for a
  // writer that has nothing else to do meanwhile.
  bool TryFor(std::chrono::milliseconds patience);

 private:
  int fd_ = -1;
  bool taken_ = false;
};

}  // namespace zubrelt
