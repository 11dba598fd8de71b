/*
 * Holds an exclusive flock on a file's folder from construction until the descriptor closes.
 */
#include "platform/folder_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zubrelt {

FolderLock::FolderLock(const std::string& fileFsPath) {
  const std::string::size_type slash = fileFsPath.rfind('/');
  // "a/b.ini" locks "a/"; a bare "b.ini" locks the working directory.
  const std::string folder = slash == std::string::npos ? "." : fileFsPath.substr(0, slash + 1);
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    // A signal can interrupt the wait, so it starts again.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace zubrelt
