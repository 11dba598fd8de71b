/*
 * Builds a photo's JPEG bytes in memory and, as a separate step, writes such bytes out through a
 * JpegPicture.
 */
#include "session/found_photo_jpeg.h"

#include <cstdint>

#include "imaging/area_scale.h"
#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_picture.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace zubrelt {

QByteArray FoundPhotoJpeg(const QImage& sheet, const TurnedCut& placed, int quality,
                          const PhotoRules& rules) {
  if (placed.rect.IsEmpty()) return {};
  const QImage cut = CutTurnedRect(sheet, placed);
  const QImage pixels =
      rules.size ? ScaleToCover(cut, rules.size->width(), rules.size->height()) : cut;
  // The cast keeps the low eight bits, so callers must pass a quality from 0 to 255; 256 would
  // become 0.
  return EncodeJpeg(pixels, static_cast<std::uint8_t>(quality), rules.dotsPerInch);
}

void WritePhotoFile(const QByteArray& jpeg, const QByteArray& gbkPath) {
  JpegPicture picture;
  picture.LoadFromBytes(jpeg);
  picture.SaveToFile(ToFsPath(gbkPath), FromGbk(gbkPath));
}

}  // namespace zubrelt
