#pragma once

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

}  // namespace zubrelt
