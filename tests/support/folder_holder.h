#pragma once

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

namespace zubrelt::test {

// Another copy of the tool that holds the lock on a settings folder, as one
// on a slow disk does across its flushes: a process of its own, which takes
// the lock before the constructor returns and keeps it until LetGo() (or, if
// a test never gets that far, for a minute at most).
class FolderHolder {
 public:
  explicit FolderHolder(const QString& folder) {
    const std::string path = folder.toStdString();
    int ready[2];
    int release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    child_ = fork();
    if (child_ == 0) Hold(path.c_str(), ready[1], release[0]);
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 0;
    holding_ = child_ > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~FolderHolder() { LetGo(); }
  FolderHolder(const FolderHolder&) = delete;
  FolderHolder& operator=(const FolderHolder&) = delete;

  // Whether the lock was taken and is still held.
  bool Holding() const { return holding_ && child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0; }
  // Lets the folder go and waits until the other copy has ended.
  void LetGo() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (child_ > 0) waitpid(child_, nullptr, 0);
    child_ = -1;
    holding_ = false;
  }

 private:
  // In the child: only calls that are safe after a fork of a process with
  // threads. Descriptors it inherited are closed, so that no lock of the
  // parent's stays held through a copy of its descriptor.
  [[noreturn]] static void Hold(const char* folder, int ready, int release) {
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ready && fd != release) close(fd);
    }
    alarm(60);
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char answer = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready, &answer, 1) != 1) _exit(2);
    char ignored = 0;
    while (read(release, &ignored, 1) > 0) {
    }
    _exit(0);
  }

  pid_t child_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

}  // namespace zubrelt::test
