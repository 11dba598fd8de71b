/*
 * Reads a bitmap's bytes from a file by absolute offset, so reads may come in any order. The
 * constructor throws nothing when opening fails; it leaves fd_ or size_ at -1, to be checked
 * before reading. Both reads loop, since the system may return fewer bytes than asked or be
 * interrupted by a signal.
 */
#include "imaging/bmp_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "imaging/bmp_format.h"

namespace zubrelt::bmp {

FileSource::FileSource(const std::string& fsPath, const QString& displayName)
    : displayName_(displayName) {
  fd_ = open(fsPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  // size_ stays -1 for a folder, a pipe or a failed fstat, which makes Regular false.
  if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = info.st_size;
}

FileSource::~FileSource() {
  if (fd_ >= 0) close(fd_);
}

const uchar* FileSource::Read(std::int64_t offset, std::int64_t length) {
  buffer_.resize(static_cast<std::size_t>(length));
  std::int64_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd_, buffer_.data() + got, static_cast<std::size_t>(length - got),
                            static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CannotOpen(displayName_);
    }
    // The file became shorter than it was when opened.
    if (n == 0) Truncated();
    got += n;
  }
  return buffer_.data();
}

void FileSource::ReadInto(std::int64_t offset, std::span<const iovec> into) {
  std::vector<iovec> left(into.begin(), into.end());
  std::size_t first = 0;
  while (first < left.size()) {
    // preadv refuses more than IOV_MAX spans in one call, so a longer list takes several.
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    const ssize_t n = preadv(fd_, left.data() + first, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CannotOpen(displayName_);
    }
    if (n == 0) Truncated();
    offset += n;
    // Past the spans the read filled, into the one it stopped inside.
    auto done = static_cast<std::size_t>(n);
    while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
    // With spans of 100 and 50 bytes and n = 120, done is 20 here: the second span moves on 20
    // bytes and keeps 30 to fill.
    if (done > 0) {
      left[first].iov_base = static_cast<uchar*>(left[first].iov_base) + done;
      left[first].iov_len -= done;
    }
  }
}

}  // namespace zubrelt::bmp
