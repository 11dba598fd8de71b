#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace zubrelt {

namespace {

// The seam is asked from the settings writer's thread as well as from the
// event loop's.
std::mutex& InjectorMutex() {
  static std::mutex mutex;
  return mutex;
}

WriteFaultInjector& Injector() {
  static WriteFaultInjector injector;
  return injector;
}

int InjectedFault(WriteStage stage, const std::string& target) {
  WriteFaultInjector injector;
  {
    const std::lock_guard<std::mutex> hold(InjectorMutex());
    injector = Injector();
  }
  return injector ? injector(stage, target) : 0;
}

// mkostemp fills the last six characters with letters and digits.
bool IsTemporaryName(const std::string& name, std::string& target) {
  constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
  if (name.size() < 2 + kSuffix || name[0] != '.' || name[name.size() - kSuffix] != '.') {
    return false;
  }
  for (std::size_t i = name.size() - kSuffix + 1; i < name.size(); ++i) {
    const char c = name[i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  target = name.substr(1, name.size() - 1 - kSuffix);
  return true;
}

// Long target names would push the temporary name over the file system's
// limit of one path component.
constexpr std::size_t kTempStemLimit = 200;

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a new file gets from open(..., 0666): the process's umask taken
// off. Read without changing it where the system allows.
mode_t NewFileMode() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned int mask = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(0666 & ~mask);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

const char* WriteFailure::what() const noexcept {
  switch (stage_) {
    case WriteStage::Create:
      return "cannot create the temporary file";
    case WriteStage::Write:
      return "cannot write the temporary file";
    case WriteStage::Flush:
      return "cannot flush the temporary file";
    case WriteStage::Rename:
      return "cannot rename the temporary file over the target";
  }
  return "cannot replace the file";
}

AtomicFileWriter::AtomicFileWriter(std::string fsPath, Durability durability)
    : target_(std::move(fsPath)), durability_(durability) {
  if (const int fault = InjectedFault(WriteStage::Create, target_)) {
    throw WriteFailure(WriteStage::Create, fault);
  }
  // A settings file or photo reached through a symbolic link is replaced
  // where it really lives, so the link stays a link.
  struct stat link;
  if (lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(target_.c_str(), resolved) != nullptr) target_ = resolved;
  }
  std::string stem = BaseNameOf(target_);
  if (stem.size() > kTempStemLimit) stem.resize(kTempStemLimit);
  std::string pattern = FolderOf(target_) + "." + stem + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) throw WriteFailure(WriteStage::Create, errno);
  temp_.assign(name.data());
  // Held through the rename, on a descriptor of its own (the one written
  // through is closed before the rename), so that the clean-up of a later
  // start can tell a file being written from one a killed process left behind.
  lockFd_ = open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (lockFd_ >= 0) flock(lockFd_, LOCK_EX | LOCK_NB);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
  if (lockFd_ >= 0) close(lockFd_);
}

void AtomicFileWriter::Fail(WriteStage stage, int error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  throw WriteFailure(stage, error);
}

void AtomicFileWriter::Write(const QByteArray& bytes) {
  if (fd_ < 0) Fail(WriteStage::Write, EBADF);
  if (const int fault = InjectedFault(WriteStage::Write, target_)) Fail(WriteStage::Write, fault);
  WriteAll(bytes);
}

void AtomicFileWriter::Rewrite(const QByteArray& bytes) {
  if (fd_ < 0) Fail(WriteStage::Write, EBADF);
  for (const WriteStage stage : {WriteStage::Create, WriteStage::Write}) {
    if (const int fault = InjectedFault(stage, target_)) throw WriteFailure(stage, fault);
  }
  if (lseek(fd_, 0, SEEK_SET) != 0 || ftruncate(fd_, 0) != 0) Fail(WriteStage::Write, errno);
  WriteAll(bytes);
}

void AtomicFileWriter::WriteAll(const QByteArray& bytes) {
  const char* data = bytes.constData();
  std::size_t left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(WriteStage::Write, errno);
    }
    // A write that takes nothing without an error would loop for ever.
    if (written == 0) Fail(WriteStage::Write, ENOSPC);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void AtomicFileWriter::Commit() {
  const auto fail = [this](WriteStage stage, int error) { Fail(stage, error); };
  if (fd_ < 0) fail(WriteStage::Flush, EBADF);

  if (const int fault = InjectedFault(WriteStage::Flush, target_)) fail(WriteStage::Flush, fault);
  if (durability_ == Durability::Durable && fsync(fd_) != 0) fail(WriteStage::Flush, errno);
  struct stat current;
  const mode_t mode =
      stat(target_.c_str(), &current) == 0 ? (current.st_mode & 07777) : NewFileMode();
  if (fchmod(fd_, mode) != 0) fail(WriteStage::Flush, errno);
  const int closing = fd_;
  fd_ = -1;
  if (close(closing) != 0) fail(WriteStage::Flush, errno);

  if (const int fault = InjectedFault(WriteStage::Rename, target_)) fail(WriteStage::Rename, fault);
  // A rename over an existing file makes ext4 start writing the new file's
  // data out at once (its guard for programs that never flush), which a
  // scratch file rewritten at every step of the slider need not pay for: the
  // old one goes first. A crash in between leaves no scratch file, which is
  // as good as an old one.
  if (durability_ == Durability::Scratch) unlink(target_.c_str());
  if (rename(temp_.c_str(), target_.c_str()) != 0) fail(WriteStage::Rename, errno);
  committed_ = true;
  if (durability_ == Durability::Scratch) return;

  // Make the new name itself durable; the data already is, so a failure here
  // loses nothing that the caller could act on.
  const std::string folder = FolderOf(target_);
  const int dirFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
}

void WriteFileAtomic(const std::string& fsPath, const QByteArray& bytes, Durability durability) {
  AtomicFileWriter writer(fsPath, durability);
  writer.Write(bytes);
  writer.Commit();
}

bool ReadWholeFile(const std::string& fsPath, QByteArray& out) {
  const int fd = open(fsPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  QByteArray bytes;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<qsizetype>(info.st_size));
  }
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<qsizetype>(got));
  }
  close(fd);
  out = std::move(bytes);
  return true;
}

void SetWriteFaultInjector(WriteFaultInjector injector) {
  const std::lock_guard<std::mutex> hold(InjectorMutex());
  Injector() = std::move(injector);
}

int RemoveStaleTemporaryFiles(const std::string& folder,
                              const std::function<bool(const std::string&)>& isOurs,
                              const timespec& before) {
  const std::string path = folder.empty() ? std::string(".") : folder;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    std::string target;
    const std::string name = entry->d_name;
    if (!IsTemporaryName(name, target) || !isOurs(target)) continue;
    const std::string full =
        (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
    const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A writer holds its temporary file locked for as long as it lives; a
    // file nobody holds was left by a process that ended before its rename.
    // A file written since `before` is left alone: its writer may not have
    // taken the lock yet.
    struct stat info;
    const bool older =
        fstat(fd, &info) == 0 &&
        (info.st_mtim.tv_sec < before.tv_sec ||
         (info.st_mtim.tv_sec == before.tv_sec && info.st_mtim.tv_nsec < before.tv_nsec));
    if (older && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (unlink(full.c_str()) == 0) ++removed;
    }
    close(fd);
  }
  closedir(dir);
  return removed;
}

}  // namespace zubrelt
