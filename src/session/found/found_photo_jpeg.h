#pragma once

#include <QByteArray>
#include <QImage>

#include "imaging/turned_cut.h"
#include "session/rules/photo_rules.h"

namespace zubrelt {

// The photo file a found photo becomes when the clerk takes it (Ctrl+N) and
// saves it, byte for byte, from the cut PlacedCutOfFoundPhoto gives it:
// that cut of the sheet without quarter turns, scaled to the rules' size
// when they set one, encoded at `quality` with the rules' resolution. Empty
// when the cut is.
QByteArray FoundPhotoJpeg(const QImage& sheet, const TurnedCut& placed, int quality,
                          const PhotoRules& rules);

}  // namespace zubrelt
