#pragma once

#include <QByteArray>

namespace zubrelt {

enum class PictureKind { Jpeg, Bitmap, Icon, Metafile };

// The kind of a picture file by the text after the last point of its name
// (after the last folder separator), without regard to letter case: "jpg" and
// "jpeg" JPEG, "bmp" bitmap, "ico" and "wmf"/"emf" known. Anything else throws
// Error("未知的图象文件扩展名 (.%s)") with the extension as written (empty when
// there is no point), before any file is opened.
PictureKind PictureKindOf(const QByteArray& fileName);

}  // namespace zubrelt
