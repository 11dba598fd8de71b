#pragma once

#include <QByteArray>
#include <QImage>

#include "imaging/turned_cut.h"
#include "session/photo_rules.h"

namespace zubrelt {

// The photo file a found photo becomes when the clerk takes it (Ctrl+N) and
// saves it, byte for byte, from the cut PlacedCutOfFoundPhoto gives it:
// that cut of the sheet without quarter turns, scaled to the rules' size
// when they set one, encoded at `quality` with the rules' resolution. Empty
// when the cut is.
QByteArray FoundPhotoJpeg(const QImage& sheet, const TurnedCut& placed, int quality,
                          const PhotoRules& rules);

// Writes a photo file as a save writes one: whole or not at all, flushed to
// the disk. `gbkPath` in the settings' encoding. Throws the save's Error.
void WritePhotoFile(const QByteArray& jpeg, const QByteArray& gbkPath);

}  // namespace zubrelt
