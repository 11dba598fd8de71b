#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Where the bytes of a bitmap come from: memory, or a file read as needed.

namespace zubrelt::bmp {

// Where the bytes of a bitmap come from.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::int64_t Size() const = 0;
  // How many bytes one Read should fetch at most, when the reader can choose.
  virtual std::int64_t ReadSize() const = 0;
  // Bytes [offset, offset + length), which lie inside Size(); good until the
  // next Read.
  virtual const uchar* Read(std::int64_t offset, std::int64_t length) = 0;
  // The bytes from `offset` on, laid into the spans of `into` in order, each
  // filled whole; they lie inside Size().
  virtual void ReadInto(std::int64_t offset, std::span<const iovec> into) {
    std::int64_t length = 0;
    for (const iovec& span : into) length += static_cast<std::int64_t>(span.iov_len);
    const uchar* from = Read(offset, length);
    for (const iovec& span : into) {
      std::memcpy(span.iov_base, from, span.iov_len);
      from += span.iov_len;
    }
  }
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(const QByteArray& bytes)
      : data_(reinterpret_cast<const uchar*>(bytes.constData())), size_(bytes.size()) {}
  std::int64_t Size() const override { return size_; }
  std::int64_t ReadSize() const override { return std::numeric_limits<std::int64_t>::max(); }
  const uchar* Read(std::int64_t offset, std::int64_t) override { return data_ + offset; }

 private:
  const uchar* data_;
  std::int64_t size_;
};

// A regular file read a block of rows at a time: an A4 sheet is never held
// in memory a second time beside its decoded picture.
class FileSource final : public Source {
 public:
  FileSource(const std::string& fsPath, const QString& displayName);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool Opened() const { return fd_ >= 0; }
  bool Regular() const { return size_ >= 0; }
  std::int64_t Size() const override { return size_; }
  std::int64_t ReadSize() const override { return std::int64_t{1} << 20; }
  const uchar* Read(std::int64_t offset, std::int64_t length) override;
  // Straight from the file into the spans: the bytes are copied once, not
  // into a buffer first and from there again.
  void ReadInto(std::int64_t offset, std::span<const iovec> into) override;

 private:
  QString displayName_;
  int fd_ = -1;
  std::int64_t size_ = -1;
  std::vector<uchar> buffer_;
};

}  // namespace zubrelt::bmp
