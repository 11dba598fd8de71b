/*
 * Loads the JPEG bytes into a JpegPicture and saves it, giving the path both for the file system
 * and as text.
 */
#include "session/saving/photo_file.h"

#include "imaging/jpeg_picture.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace zubrelt {

void WritePhotoFile(const QByteArray& jpeg, const QByteArray& gbkPath) {
  JpegPicture picture;
  picture.LoadFromBytes(jpeg);
  picture.SaveToFile(ToFsPath(gbkPath), FromGbk(gbkPath));
}

}  // namespace zubrelt
