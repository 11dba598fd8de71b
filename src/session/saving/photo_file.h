#pragma once

#include <QByteArray>

namespace zubrelt {

// Writes a photo file as a save writes one: whole or not at all, flushed to
// the disk. `gbkPath` in the settings' encoding. Throws the save's Error.
void WritePhotoFile(const QByteArray& jpeg, const QByteArray& gbkPath);

}  // namespace zubrelt
