#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <QByteArray>
#include <QImage>

#include "platform/files.h"

namespace zubrelt {

// A JPEG picture: the quality to encode at, the JPEG bytes exactly as read or
// made (a saved photo is these bytes, unchanged), and the picture, kept after
// its first decode so a repaint never decodes again.
class JpegPicture {
 public:
  // Taken as it comes, 0 included (libjpeg treats 0 as 1).
  void SetQuality(std::uint8_t quality) { quality_ = quality; }
  std::uint8_t Quality() const { return quality_; }
  // The resolution an encode writes into the JFIF header; 0 for none.
  void SetDotsPerInch(std::uint16_t dotsPerInch) { dotsPerInch_ = dotsPerInch; }

  // Keeps a copy of the picture and forgets any JPEG data held.
  void Assign(const QImage& picture);

  // Reads the whole file as the JPEG data and only its header. Throws
  // Error("不能打开文件 %s") or Error("JPEG error #%d"); the object is
  // unchanged on failure.
  void LoadFromFile(const std::string& fsPath, const QString& displayName);
  // The same from bytes already in memory.
  void LoadFromBytes(const QByteArray& data);

  // Encodes the assigned picture when no JPEG data is held.
  void Compress();

  // Writes the held JPEG data unchanged (encoding first when there is none),
  // replacing the file atomically. Throws Error("不能创建文件 %s") with
  // displayName when it cannot be created or written, a DiskFullError with
  // the same text when the disk or the quota is full. The preview passes
  // Durability::Scratch; a photo keeps the default.
  void SaveToFile(const std::string& fsPath, const QString& displayName,
                  Durability durability = Durability::Durable);

  const QByteArray& Data() const { return data_; }
  bool Empty() const { return data_.isEmpty() && picture_.isNull(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The decoded picture; decodes on first use and keeps it. Throws
  // Error("JPEG error #%d").
  const QImage& Picture();
  // What a photo box shows of the held bytes (DecodeJpegIntoBox at the
  // box's size), drawn ahead of time elsewhere, so the box needs no decode.
  void AdoptPreviewBox(QImage box) { previewBox_ = std::move(box); }
  // That drawing; null when none was adopted.
  const QImage& PreviewBox() const { return previewBox_; }

 private:
  std::uint8_t quality_ = 0;
  std::uint16_t dotsPerInch_ = 0;
  QByteArray data_;
  QImage picture_;
  QImage previewBox_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace zubrelt
