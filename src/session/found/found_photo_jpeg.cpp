/*
 * Makes a JPEG from a placed cut of a sheet: cut first, then scaled, then encoded.
 */
#include "session/found/found_photo_jpeg.h"

#include <cstdint>

#include "imaging/area_scale.h"
#include "imaging/cut_and_turn.h"
#include "imaging/jpeg_codec.h"

namespace zubrelt {

QByteArray FoundPhotoJpeg(const QImage& sheet, const TurnedCut& placed, int quality,
                          const PhotoRules& rules) {
  if (placed.rect.IsEmpty()) return {};
  const QImage cut = CutTurnedRect(sheet, placed);
  // Scaling comes after the turn is taken out; without a set size the cut's own pixels are
  // encoded.
  const QImage pixels =
      rules.size ? ScaleToCover(cut, rules.size->width(), rules.size->height()) : cut;
  return EncodeJpeg(pixels, static_cast<std::uint8_t>(quality), rules.dotsPerInch);
}

}  // namespace zubrelt
