#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>

#include "imaging/found_photo.h"
#include "imaging/head_measure.h"
#include "session/cut_steps.h"
#include "session/photo_rules.h"

namespace zubrelt {

// The photo file a found photo becomes when the clerk takes it (Ctrl+N) and
// saves it, byte for byte: the same cut of the sheet (turned level when the
// photo lies turned, placed by the head measured in its print frame when
// one face was), without quarter turns, scaled to the
// rules' size when they set one, encoded at `quality` with the rules'
// resolution. Empty when the photo leaves no cut.
QByteArray FoundPhotoJpeg(const QImage& sheet, const FoundPhoto& photo,
                          std::optional<LockRatio> ratio, int quality, const PhotoRules& rules,
                          const std::optional<HeadMeasure>& head = std::nullopt);

// Writes a photo file as a save writes one: whole or not at all, flushed to
// the disk. `gbkPath` in the settings' encoding. Throws the save's Error.
void WritePhotoFile(const QByteArray& jpeg, const QByteArray& gbkPath);

}  // namespace zubrelt
