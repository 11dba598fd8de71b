/*
 * Locks a file's folder through flock on an open descriptor, so the lock stays in force when the
 * file inside is replaced. Each try is non-blocking; waiting is a loop of tries with pauses
 * between them.
 */
#include "settings/folder_lock.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"

namespace zubrelt {

FolderLock::FolderLock(const std::string& fileFsPath) {
  std::string folder = FolderOf(fileFsPath);
  if (folder.empty()) folder = ".";
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  TryAgain();
}

FolderLock::~FolderLock() {
  // Closing the descriptor also releases the lock.
  if (fd_ >= 0) close(fd_);
}

bool FolderLock::TryAgain() {
  if (taken_) return true;
  if (fd_ < 0) {
    taken_ = true;
    return true;
  }
  int result = 0;
  do {
    result = flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  // Only another holder keeps it; a file system without locks holds nothing.
  taken_ = result == 0 || errno != EWOULDBLOCK;
  return taken_;
}

bool FolderLock::TryFor(std::chrono::milliseconds patience) {
  const auto giveUpAt = std::chrono::steady_clock::now() + patience;
  while (!TryAgain()) {
    // Checked after a failed try, so zero patience still tries once.
    if (std::chrono::steady_clock::now() >= giveUpAt) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
  return true;
}

}  // namespace zubrelt
