#include "imaging/jpeg_picture.h"

#include <cerrno>
#include <optional>

#include <QString>

#include "imaging/jpeg_codec.h"
#include "platform/error.h"
#include "platform/files.h"

namespace zubrelt {

namespace {

Error CannotCreate(const QString& displayName) {
  return Error::Format(QStringLiteral("不能创建文件 %s"), displayName);
}

// The same text whatever the cause; a full disk is only told apart by type.
[[noreturn]] void ThrowCannotCreate(const QString& displayName, const WriteFailure& failure) {
  if (failure.error() == ENOSPC || failure.error() == EDQUOT) {
    throw DiskFullError(CannotCreate(displayName).text());
  }
  throw CannotCreate(displayName);
}

}  // namespace

void JpegPicture::Assign(const QImage& picture) {
  // QImage detaches on the caller's next write, so sharing the pixels keeps
  // this copy independent without paying for a deep copy now.
  picture_ = picture;
  data_.clear();
  width_ = picture.width();
  height_ = picture.height();
}

void JpegPicture::LoadFromFile(const std::string& fsPath, const QString& displayName) {
  QByteArray bytes;
  if (!ReadWholeFile(fsPath, bytes)) {
    throw Error::Format(QStringLiteral("不能打开文件 %s"), displayName);
  }
  LoadFromBytes(bytes);
}

void JpegPicture::LoadFromBytes(const QByteArray& data) {
  // The header is checked before anything is replaced, so a file that is no
  // JPEG leaves the object as it was.
  const JpegHeader header = ReadJpegHeader(data);
  data_ = data;
  picture_ = QImage();
  width_ = header.width;
  height_ = header.height;
}

void JpegPicture::Compress() {
  if (data_.isEmpty()) data_ = EncodeJpeg(picture_, quality_, dotsPerInch_);
}

void JpegPicture::SaveToFile(const std::string& fsPath, const QString& displayName,
                             Durability durability) {
  std::optional<AtomicFileWriter> writer;
  try {
    writer.emplace(fsPath, durability);
  } catch (const WriteFailure& failure) {
    ThrowCannotCreate(displayName, failure);
  }
  // An encoding failure leaves through here; the writer then drops its
  // temporary file and the old file stays whole.
  Compress();
  try {
    writer->Write(data_);
    writer->Commit();
  } catch (const WriteFailure& failure) {
    ThrowCannotCreate(displayName, failure);
  }
}

const QImage& JpegPicture::Picture() {
  // A picture given to encode is drawn as given; data without a picture is
  // decoded once and the result kept. A failed decode keeps nothing, so the
  // next call tries again.
  if (picture_.isNull() && !data_.isEmpty()) {
    picture_ = DecodeJpeg(data_);
  }
  return picture_;
}

}  // namespace zubrelt
