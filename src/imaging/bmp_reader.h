#pragma once

#include <memory>
#include <string>

#include <QByteArray>
#include <QImage>

namespace zubrelt {

// Decodes BMP bytes into an RGB888 picture, or a Grayscale8 one for an 8-bit
// bitmap whose palette is the 256 greys in order (entry i is (i, i, i)):
// its indexes are its greys. Empty input gives a null picture
// (the empty picture), without error. Throws Error("位图图象无效") for an
// invalid bitmap and Error("读流发生错误") for one shorter than its headers say.
QImage DecodeBmp(const QByteArray& bytes);

// Opens and decodes a BMP file: Error("不能打开文件 %s") when it cannot be
// opened, else as DecodeBmp. displayName goes into the message.
QImage LoadBmpFile(const std::string& fsPath, const QString& displayName);

// A bitmap decoded in two steps, for a start-up whose first frame needs only
// a few rows of the sheet: Open reads and checks the headers and takes the
// picture's memory without writing it (fresh memory is most of what decoding
// a sheet costs); ReadRow meanwhile gives any row from the file; DecodeAll
// then writes every pixel. The pixels are DecodeBmp's, row for row.
class BmpFile {
 public:
  // Throws as LoadBmpFile does when the file cannot be opened or its headers
  // are refused.
  static BmpFile Open(const std::string& fsPath, const QString& displayName);
  static BmpFile FromBytes(const QByteArray& bytes);
  ~BmpFile();
  BmpFile(BmpFile&&) noexcept;
  BmpFile& operator=(BmpFile&&) = delete;

  // RGB888, or Grayscale8 for the grey ramp; size and density set. Its
  // pixels are written by DecodeAll, and by nothing before it. Null for an
  // empty bitmap.
  const QImage& Picture() const;
  // Whether ReadRow can be used: a bitmap with pixels, not run-length coded.
  bool ReadsRows() const;
  // Row y of the picture (0 at the top), as DecodeAll writes it, into `out`
  // (Picture().width() pixels of its format). Throws Error("读流发生错误")
  // when the file has become shorter.
  void ReadRow(int y, uchar* out);
  // The `count` pixels of row y from column `first` on (inside the picture),
  // into `out`; only their bytes are read where the depth allows.
  void ReadRow(int y, int first, int count, uchar* out);
  // Writes every pixel of Picture(); the second call does nothing. Throws as
  // ReadRow; the picture is then white.
  void DecodeAll();

 private:
  struct State;
  explicit BmpFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zubrelt
