/*
 * Holds an exclusive flock on a file's folder from construction to destruction, blocking while
 * another holder has it.
 */
#include "settings/folder_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"

namespace zubrelt {

FolderLock::FolderLock(const std::string& fileFsPath) {
  std::string folder = FolderOf(fileFsPath);
  if (folder.empty()) folder = ".";
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    // Retried only when a signal interrupts the wait.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace zubrelt
