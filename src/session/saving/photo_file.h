#pragma once

#include <QByteArray>

namespace zubrelt {

// Writes a photo file as a save writes one: whole or not at all, flushed to
// the disk. `gbkPath` in the settings' encoding. Throws the save's Error, a
// DiskFullError (the same text) when the disk or the quota is full.
void WritePhotoFile(const QByteArray& jpeg, const QByteArray& gbkPath);

}  // namespace zubrelt
