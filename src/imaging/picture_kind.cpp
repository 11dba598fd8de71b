#include "imaging/picture_kind.h"

#include <QString>

#include "platform/error.h"
#include "platform/gbk.h"

namespace zubrelt {
namespace {

// The text after the last point that follows the last folder separator. The
// second byte of a GBK character may be 0x5c, the code of "\": such a byte is
// part of a Chinese character and separates nothing.
QByteArray ExtensionOf(const QByteArray& fileName) {
  qsizetype dot = -1;
  const qsizetype n = fileName.size();
  for (qsizetype i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(fileName[i]);
    if (IsGbkLeadByte(b) && i + 1 < n &&
        IsGbkTrailByte(static_cast<unsigned char>(fileName[i + 1]))) {
      ++i;
    } else if (b == '/' || b == '\\') {
      dot = -1;
    } else if (b == '.') {
      dot = i;
    }
  }
  return dot < 0 ? QByteArray() : fileName.mid(dot + 1);
}

}  // namespace

PictureKind PictureKindOf(const QByteArray& fileName) {
  const QByteArray extension = ExtensionOf(fileName);
  const QByteArray lower = extension.toLower();  // ASCII letters only
  if (lower == "jpg" || lower == "jpeg") return PictureKind::Jpeg;
  if (lower == "bmp") return PictureKind::Bitmap;
  if (lower == "ico") return PictureKind::Icon;
  if (lower == "wmf" || lower == "emf") return PictureKind::Metafile;
  throw Error::Format(QStringLiteral("未知的图象文件扩展名 (.%s)"), FromGbk(extension));
}

}  // namespace zubrelt
