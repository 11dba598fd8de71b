#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>

namespace zubrelt {

// Whether a student number can name a photo file in the photo folder: not
// empty, "." or "..", and holding no "/", "\", ":" or control character, so
// the file it names can only lie in the folder itself. Judged on the name as
// the file system gets it, so a GBK character whose second byte is 0x5C is
// that character and no separator.
bool UsableAsPhotoName(const QByteArray& gbkNumber);

// The photo file of a list entry: the photo folder, the entry's number and
// ".jpg", GBK bytes.
QByteArray PhotoPathOf(const QByteArray& photoFolder, const QByteArray& entry,
                       std::int32_t numberLength);

// The first entry after `current` in list order, going round to the top,
// that has no photo; `current` itself (-1 for none) comes last. Nothing when
// every entry has one.
std::optional<qsizetype> NextWithoutPhoto(const QList<QByteArray>& students, qsizetype current,
                                          const std::function<bool(const QByteArray&)>& hasPhoto);

}  // namespace zubrelt
