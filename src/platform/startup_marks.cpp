/*
 * Appends one line of timings and peak memory per mark to a file named by the environment. The
 * first mark opens the file, and its descriptor, or -1 when there is none, serves the later marks.
 */
#include "platform/startup_marks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace zubrelt {

namespace {

int MarksFile() {
  static const int fd = [] {
    const char* path = std::getenv("ZUBRELT_STARTUP_MARKS");
    if (path == nullptr || *path == '\0') return -1;
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }();
  return fd;
}

// VmHWM of /proc/self/status, or 0 when it cannot be read.
long PeakResidentKib() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* found = std::strstr(text, "VmHWM:");
  // strtol passes over the blanks after the label and stops at the unit.
  return found == nullptr ? 0 : std::strtol(found + 6, nullptr, 10);
}

}  // namespace

void MarkStartup(const char* name) {
  const int fd = MarksFile();
  if (fd < 0) return;
  timespec now{};
  // Both clocks are read before PeakResidentKib, so its reading of /proc does not count in this
  // mark.
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%s %lld %ld %lld\n", name,
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                   PeakResidentKib(),
                                   static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
  // snprintf gives the length the whole line needs: at 150 the buffer holds 127 characters and the
  // terminator, so 127 are written.
  if (length > 0) {
    // One write a line, so the lines of the threads never mix.
    [[maybe_unused]] const ssize_t written =
        write(fd, line, static_cast<std::size_t>(length < 128 ? length : 127));
  }
}

}  // namespace zubrelt
